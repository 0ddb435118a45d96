/*
 * Builds the text of a small GRF table and reads back the integer tables a run produces. The
 * keyword lines are kept by name until they are written, so a test can erase some of them in
 * between to get an incomplete table.
 */
#include "frames/tessshape/tests/tessshape_tables.h"

#include <cstdio>
#include <stdexcept>

#include "synth/tarn_tables.h"

namespace tessshape_testing {

namespace {

// Ten significant digits keep a one-arcsecond pixel as 0.0002777777778.
std::string real_line(const char* name, double value) {
  char line[128];
  std::snprintf(line, sizeof line, "\\real %s = %.10g", name, value);
  return line;
}

std::string int_line(const char* name, int value) {
  return std::string("\\int  ") + name + " = " + std::to_string(value);
}

}  // namespace

// The halves are integer divisions: 60 columns give 30.5, midway between pixels 1 and 60. CDELT1
// is negative, so right ascension grows towards lower x.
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

std::string write_grf_table(const skyweave::synth::TempDir& dir, const std::string& name,
                            const GrfLines& lines) {
  return skyweave::synth::write_tarn_table(dir, name, skyweave::synth::tarn_keyword_table(lines));
}

IntTable read_int_table(const std::string& path) {
  IntTable t = skyweave::testing::read_int_rows(path);
  if (t.columns.size() != 5) throw std::runtime_error("not five columns: " + path);
  return t;
}

}  // namespace tessshape_testing
