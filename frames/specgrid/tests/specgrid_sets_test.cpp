// specgrid's work step in-process over written exposures: the worked slit
// geometries, the sizes both tables share, the sets written, the degenerate
// sets (one slit position, coincident positions, the pole, RA 0) and the
// tables read back with the suite's table reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frames/specgrid/specgrid.h"
#include "frames/specgrid/specgrid_geometry.h"
#include "support/table/tarn.h"
#include "synth/slit_exposures.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

using skyweave::synth::read_text_file;
using skyweave::synth::TempDir;
using Exposure = skyweave::synth::SlitExposure;
using skyweave::synth::write_exposure_set;

namespace {

struct SetsRun {
  SpecgridResults results;
  ModuleStatus status;
};

// get_flist and compute_results as the chain runs them; "" names no list.
SetsRun run_sets(const std::string& on_list, const std::string& off_list, double edge,
                 const std::string& prefix) {
  SpecgridFiles files;
  SpecgridOptions opts;
  SpecgridLists lists;
  SetsRun run;
  specgrid_init_const(&files, &opts, &lists, &run.status);
  std::snprintf(files.on_list, sizeof files.on_list, "%s", on_list.c_str());
  std::snprintf(files.off_list, sizeof files.off_list, "%s", off_list.c_str());
  std::snprintf(files.out_prefix, sizeof files.out_prefix, "%s", prefix.c_str());
  opts.edge = edge;
  specgrid_get_flist(&files, &lists, &run.status);
  specgrid_compute_results(&files, &opts, &lists, &run.results, &run.status);
  return run;
}

bool exists(const std::string& path) { return std::ifstream(path).good(); }

// A written table: its keyword lines and its data rows cut into words.
struct TableText {
  std::string text;
  std::vector<std::vector<std::string>> rows;
  bool has_line(const std::string& line) const {
    return text.find(line + "\n") != std::string::npos;
  }
};

TableText read_table(const std::string& path) {
  TableText t;
  t.text = read_text_file(path);
  std::istringstream in(t.text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] != ' ') continue;
    std::istringstream words(line);
    std::vector<std::string> row;
    std::string w;
    while (words >> w) row.push_back(w);
    t.rows.push_back(row);
  }
  return t;
}

// The table read with the TARN reader: row count, the crval1 column and
// INPUT_N agree with the exposures and with the written offsets.
void expect_reads_back(const std::string& path, const TableText& text, int input_n) {
  TblFileInfo* info = nullptr;
  const int h = tbl_open(path.c_str(), &info);
  ASSERT_GE(h, 0) << path;
  int rows = -1;
  const int counted = tbl_numcheck(h, &rows);
  EXPECT_TRUE(counted == TBL_OK || counted == TBL_EOF) << counted;
  EXPECT_EQ(rows, input_n);
  char value[kTblKeyTextSize];
  int k = 0;
  ASSERT_EQ(tbl_keyval(h, "INPUT_N", value, &k), 0);
  EXPECT_EQ(std::stoi(value), input_n);
  const int col = tbl_column(h, "crval1");
  ASSERT_GE(col, 0);
  EXPECT_GE(tbl_column(h, "input_id"), 0);
  EXPECT_GE(tbl_column(h, "delta"), 0);
  for (int r = 0; r < input_n && r < static_cast<int>(text.rows.size()); ++r) {
    double crval1 = NAN;
    ASSERT_EQ(tbl_colval(h, r, col, TBL_TYPE_DOUBLE, &crval1), 0) << "row " << r;
    EXPECT_DOUBLE_EQ(crval1, std::stod(text.rows[r][1])) << "row " << r;
  }
  tbl_close(h);
}

std::string keyword_line(const char* form, double value) {
  char line[128];
  std::snprintf(line, sizeof line, form, value);
  return line;
}

// Slit centres on a line through (10.0, 0.0) and (10.003, 0.0102), and on
// one through (10.0, 5.0) and (10.0102, 5.003); the third exposure of each
// lies at the centre of the line.
const std::vector<std::pair<double, double>> kNorthward = {
    {10.0, 0.0}, {10.003, 0.0102}, {10.0015, 0.0051}};
const std::vector<std::pair<double, double>> kEastward = {
    {10.0, 5.0}, {10.0102, 5.003}, {10.0051, 5.0015}};

std::vector<Exposure> exposures(const std::vector<std::pair<double, double>>& centres, double pa) {
  std::vector<Exposure> out;
  for (const auto& c : centres) out.push_back(Exposure{c.first, c.second, pa});
  return out;
}

struct Example {
  const char* what;
  std::vector<std::pair<double, double>> centres;
  double pa;
  double edge;
  double span, rot;
  const char* ra;  // centre as written
  const char* dec;
  std::vector<std::string> offsets;  // crval1 cells as written
  int naxis1;
};

// Each example is the on-source set; the off-source set is a shorter line
// (NAXIS1 118 or 119) of the same position angle, so both tables take the
// on-source set's NAXIS1.
const std::vector<Example> kExamples = {
    {"PA 0.05: l the southern end",
     kNorthward,
     0.05,
     0.0,
     0.010632,
     -16.3895,
     "10.001500",
     "0.005100",
     {"-0.005316", "0.005316", "0.000000"},
     121},
    {"PA 0.05, EDGE 3 arcsec",
     kNorthward,
     0.05,
     3.0,
     0.010632,
     -16.3895,
     "10.001500",
     "0.005100",
     {"-0.005316", "0.005316", "0.000000"},
     122},
    {"PA 179.95: l the northern end",
     kNorthward,
     179.95,
     0.0,
     0.010632,
     -163.6105,
     "10.001500",
     "0.005100",
     {"0.005316", "-0.005316", "0.000000"},
     121},
    {"PA -80: l the larger RA",
     kEastward,
     -80.0,
     0.0,
     0.010595,
     106.4488,
     "10.005100",
     "5.001500",
     {"0.005297", "-0.005297", "0.000000"},
     121},
    {"PA 80: l the smaller RA",
     kEastward,
     80.0,
     0.0,
     0.010595,
     -73.5512,
     "10.005100",
     "5.001500",
     {"-0.005297", "0.005297", "0.000000"},
     121},
};

TEST(SpecgridSets, WorkedSlitGeometries) {
  for (const Example& ex : kExamples) {
    SCOPED_TRACE(ex.what);
    TempDir dir;
    const double dec0 = ex.centres[0].second;
    const std::string on = write_exposure_set(dir, "on", exposures(ex.centres, ex.pa));
    const std::string off = write_exposure_set(
        dir, "off", {Exposure{10.0, dec0, ex.pa}, Exposure{10.0, dec0 + 0.0091, ex.pa}});
    const std::string prefix = dir.file("GRF");
    SetsRun run = run_sets(on, off, ex.edge, prefix);
    ASSERT_EQ(run.status.code, 0);
    EXPECT_NEAR(run.results.on.span, ex.span, 5e-7);
    EXPECT_NEAR(run.results.on.rot_slt, ex.rot, 5e-5);
    EXPECT_LT(run.results.off.span, run.results.on.span);

    const TableText table = read_table(prefix + "_on.tbl");
    EXPECT_TRUE(table.has_line(std::string("\\real  RA_SLT = ") + ex.ra));
    EXPECT_TRUE(table.has_line(std::string("\\real  DEC_SLT = ") + ex.dec));
    EXPECT_TRUE(table.has_line(keyword_line("\\real  ROT_SLT = %f", run.results.on.rot_slt)));
    EXPECT_TRUE(table.has_line("\\real  CRPIX1 = 61.500000"));
    EXPECT_TRUE(table.has_line("\\int   NAXIS1 = " + std::to_string(ex.naxis1)));
    EXPECT_TRUE(table.has_line("\\int   INPUT_N = 3 "));
    ASSERT_EQ(table.rows.size(), 3u);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(table.rows[k][0], std::to_string(k + 1));
      EXPECT_EQ(table.rows[k][1], ex.offsets[k]) << "exposure " << k + 1;
      EXPECT_LT(std::fabs(std::stod(table.rows[k][2])), 1e-6) << "on the line: cross value ~0";
    }
    expect_reads_back(prefix + "_on.tbl", table, 3);

    const TableText off_table = read_table(prefix + "_off.tbl");
    EXPECT_TRUE(off_table.has_line("\\int   NAXIS1 = " + std::to_string(ex.naxis1)));
    EXPECT_TRUE(off_table.has_line("\\real  CRPIX1 = 61.500000"));
    expect_reads_back(prefix + "_off.tbl", off_table, 2);
  }
}

TEST(SpecgridSets, FixedTableLayout) {
  TempDir dir;
  const std::string on = write_exposure_set(dir, "on", exposures(kNorthward, 0.05));
  SetsRun run = run_sets(on, "", 0.0, dir.file("GRF"));
  ASSERT_EQ(run.status.code, 0);
  std::string text = read_text_file(dir.file("GRF_on.tbl"));
  // The date line changes from run to run.
  const std::size_t date = text.find("\\char Date-Time = ");
  ASSERT_NE(date, std::string::npos);
  text.erase(date, text.find('\n', date) + 1 - date);
  EXPECT_EQ(text,
            "\\char comment = Output from SPECGRID Version 1.4\n"
            "\\real  CRVAL1 = 0.000000\n"
            "\\real  CRVAL2 = 7.500000\n"
            "\\real  CRPIX1 = 61.500000\n"
            "\\real  CRPIX2 = 4.500000\n"
            "\\real  CROTA2 = 0.000000\n"
            "\\real  RA_SLT = 10.001500\n"
            "\\real  DEC_SLT = 0.005100\n"
            "\\real  ROT_SLT = -16.389540\n"
            "\\int   NAXIS1 = 121\n"
            "\\int   NAXIS2 = 8\n"
            "\\real  CDELT1 =  0.000500000\n"
            "\\real  CDELT2 =  0.020000000\n"
            "\\char  CTYPE1 = \"ANGLE\" \n"
            "\\char  CTYPE2 = \"WAVELEN\" \n"
            "\\int   INPUT_N = 3 \n"
            "|input_id  |crval1     |delta     |\n"
            "          1   -0.005316  -1.34e-17\n"
            "          2    0.005316  -7.82e-18\n"
            "          3    0.000000  -2.07e-13\n");
}

TEST(SpecgridSets, OffSourceOnlyWritesOnlyItsTable) {
  TempDir dir;
  const std::string off = write_exposure_set(dir, "off", exposures(kNorthward, 179.95));
  SetsRun run = run_sets("", off, 0.0, dir.file("GRF"));
  ASSERT_EQ(run.status.code, 0);
  EXPECT_TRUE(exists(dir.file("GRF_off.tbl")));
  EXPECT_FALSE(exists(dir.file("GRF_on.tbl")));
  const TableText table = read_table(dir.file("GRF_off.tbl"));
  ASSERT_EQ(table.rows.size(), 3u);
  // Signs from the off-source set's own slit kind (PA 179.95).
  EXPECT_EQ(table.rows[0][1], "0.005316");
  EXPECT_EQ(table.rows[1][1], "-0.005316");
  EXPECT_TRUE(table.has_line("\\int   NAXIS1 = 121"));
}

TEST(SpecgridSets, LongerOffSourceLineSizesBothTables) {
  TempDir dir;
  const std::string off = write_exposure_set(dir, "off", exposures(kNorthward, 0.05));
  const std::string on =
      write_exposure_set(dir, "on", {Exposure{10.0, 0.0, 0.05}, Exposure{10.0, 0.0091, 0.05}});
  SetsRun run = run_sets(on, off, 0.0, dir.file("GRF"));
  ASSERT_EQ(run.status.code, 0);
  EXPECT_EQ(run.results.on.naxis1, 121);
  for (const char* name : {"GRF_on.tbl", "GRF_off.tbl"}) {
    SCOPED_TRACE(name);
    const TableText table = read_table(dir.file(name));
    EXPECT_TRUE(table.has_line("\\int   NAXIS1 = 121"));
    EXPECT_TRUE(table.has_line("\\real  CRPIX1 = 61.500000"));
  }
}

struct Degenerate {
  const char* what;
  std::vector<Exposure> set;
  double ra, dec;  // expected centre; RA NaN: any (at a pole)
  double rot;      // expected ROT_SLT
  int naxis1;
  std::vector<double> offsets;  // expected crval1 [deg]
  bool magnitude_only = false;  // the sign rule has no side to tell
};

// Sets whose geometry the formulas alone leave undefined or wrong: no
// number may reach a table, and the centre must be the true one.
const std::vector<Degenerate> kDegenerate = {
    {"one exposure: span 0", {{150.25, -30.5, 12.0}}, 150.25, -30.5, 0.0, 100, {0.0}},
    {"coincident slit centres",
     {{33.0, 41.0, -80.0}, {33.0, 41.0, -80.0}, {33.0, 41.0, -80.0}},
     33.0,
     41.0,
     0.0,
     100,
     {0.0, 0.0, 0.0}},
    // Both ends lie equally far south of the centre, so the colatitude
    // rule gives both offsets one sign. NAXIS1 is truncated from 119.99999.
    {"line through the pole",
     {{0.0, 89.995, 0.05}, {180.0, 89.995, 0.05}},
     NAN,
     90.0,
     -90.0,
     119,
     {0.005, 0.005},
     true},
    // The program's degree factor is a little larger than pi/180, so RA
    // 359.99 lies 1e-5 of its degrees beyond -0.01: the line is 0.03999
    // long and its centre at 0.010005.
    {"line across RA 0, PA 80",
     {{359.99, 0.0, 80.0}, {0.03, 0.0, 80.0}, {0.01, 0.0, 80.0}},
     0.010005,
     0.0,
     -90.0,
     179,
     {-0.019995, 0.019995, -0.000005}},
    {"line across RA 0, PA -80",
     {{359.99, 0.0, -80.0}, {0.03, 0.0, -80.0}, {0.01, 0.0, -80.0}},
     0.010005,
     0.0,
     90.0,
     179,
     {0.019995, -0.019995, 0.000005}},
};

TEST(SpecgridSets, DegenerateSetsGiveDefinedTables) {
  for (const Degenerate& d : kDegenerate) {
    SCOPED_TRACE(d.what);
    TempDir dir;
    SetsRun run = run_sets(write_exposure_set(dir, "on", d.set), "", 0.0, dir.file("GRF"));
    ASSERT_EQ(run.status.code, 0);
    const SpecgridSet& s = run.results.on;
    EXPECT_TRUE(std::isfinite(s.span) && std::isfinite(s.rot_slt));
    if (!std::isnan(d.ra)) {
      EXPECT_NEAR(specgrid_ra_difference(s.ra_slt, d.ra), 0.0, 2e-6);
    }
    EXPECT_TRUE(s.ra_slt >= 0.0 && s.ra_slt < 360.0) << s.ra_slt;
    EXPECT_NEAR(s.dec_slt, d.dec, 2e-6);
    EXPECT_NEAR(s.rot_slt, d.rot, 1e-3);
    const TableText table = read_table(dir.file("GRF_on.tbl"));
    EXPECT_EQ(table.text.find("nan"), std::string::npos);
    EXPECT_EQ(table.text.find("inf"), std::string::npos);
    EXPECT_EQ(table.text.find("-0.000000"), std::string::npos);
    EXPECT_TRUE(table.has_line("\\int   NAXIS1 = " + std::to_string(d.naxis1))) << table.text;
    ASSERT_EQ(table.rows.size(), d.offsets.size());
    for (std::size_t k = 0; k < d.offsets.size(); ++k) {
      const double offset = std::stod(table.rows[k][1]);
      EXPECT_NEAR(d.magnitude_only ? std::fabs(offset) : offset, d.offsets[k], 2e-6)
          << "exposure " << k + 1;
      EXPECT_TRUE(std::isfinite(std::stod(table.rows[k][2])));
    }
  }
}

}  // namespace
