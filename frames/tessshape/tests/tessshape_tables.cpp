#include "frames/tessshape/tests/tessshape_tables.h"

#include <cstdio>
#include <stdexcept>

#include "support/table/tarn.h"
#include "tests/support/tarn_tables.h"

namespace tessshape_testing {

namespace {

std::string real_line(const char* name, double value) {
  char line[128];
  std::snprintf(line, sizeof line, "\\real %s = %.10g", name, value);
  return line;
}

std::string int_line(const char* name, int value) {
  return std::string("\\int  ") + name + " = " + std::to_string(value);
}

}  // namespace

GrfLines grf_lines(double ra, double dec, int nx, int ny, double scale_arcsec, double crota2) {
  return {
      {"CRVAL1", real_line("CRVAL1", ra)},
      {"CRVAL2", real_line("CRVAL2", dec)},
      {"CRPIX1", real_line("CRPIX1", nx / 2 + 0.5)},
      {"CRPIX2", real_line("CRPIX2", ny / 2 + 0.5)},
      {"CROTA2", real_line("CROTA2", crota2)},
      {"CDELT1", real_line("CDELT1", -scale_arcsec / 3600.0)},
      {"CDELT2", real_line("CDELT2", scale_arcsec / 3600.0)},
      {"NAXIS1", int_line("NAXIS1", nx)},
      {"NAXIS2", int_line("NAXIS2", ny)},
  };
}

std::string write_grf_table(const skyweave::testing::TempDir& dir, const std::string& name,
                            const GrfLines& lines) {
  skyweave::testing::TarnTableSpec spec;
  for (const auto& kv : lines) spec.keyword_lines.push_back(kv.second);
  spec.header_rows = 0;
  return skyweave::testing::write_tarn_table(dir, name, spec);
}

IntTable read_int_table(const std::string& path) {
  TblFileInfo* info = nullptr;
  const int h = tbl_open(path.c_str(), &info);
  if (h < 0) throw std::runtime_error("not a table: " + path);
  IntTable t;
  for (int k = 0; k < info->nkeys; ++k) {
    char name[kTblKeyTextSize] = "", value[kTblKeyTextSize] = "";
    tbl_keyinfo(h, k, name, value);
    t.keywords[name] = value;
  }
  for (int c = 0; c < info->ncols; ++c) {
    TblColInfo col{};
    tbl_colinfo(h, c, &col);
    t.columns.push_back(col.name);
  }
  if (info->ncols != 5) {
    tbl_close(h);
    throw std::runtime_error("not five columns: " + path);
  }
  for (int row = 0;; ++row) {
    std::array<int, 5> values{};
    int status = 0;
    for (int c = 0; c < 5 && status == 0; ++c) status = tbl_colval(h, row, c, 2, &values[c]);
    if (status == TBL_EOF) break;
    if (status != 0) {
      tbl_close(h);
      throw std::runtime_error("bad row in " + path);
    }
    t.rows.push_back(values);
  }
  tbl_close(h);
  return t;
}

}  // namespace tessshape_testing
