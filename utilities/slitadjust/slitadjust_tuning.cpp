// The tuning table and the interpolation of the correction.
#include <cstdio>

#include "support/output/output_file.h"
#include "support/table/tarn.h"
#include "utilities/slitadjust/slitadjust.h"

namespace {

// Reads the (wavelength, correction) rows of table h. Result 0, 1 on failure.
int read_tunes(int h, const char* name, int wcol, int ccol, SlitTuning* tuning) {
  for (int row = 0; static_cast<int>(tuning->wavelength.size()) < kSlitMaxTunes; ++row) {
    double w = 0.0, c = 0.0;
    const int wstatus = tbl_colval(h, row, wcol, TBL_TYPE_DOUBLE, &w);
    if (wstatus == TBL_EOF) break;
    const int cstatus = tbl_colval(h, row, ccol, TBL_TYPE_DOUBLE, &c);
    // Both values are used: an unreadable wavelength must not read as 0.
    if (wstatus != TBL_OK || cstatus != TBL_OK) {
      std::printf("ERROR: unable to read retunes file: %s\n", name);
      return 1;
    }
    if (!tuning->wavelength.empty() && !(w > tuning->wavelength.back())) {
      std::printf("ERROR: retunes file %s must be ordered by wavelength %lf\n", name, w);
      return 1;
    }
    tuning->wavelength.push_back(w);
    tuning->correction.push_back(c);
  }
  return 0;
}

void print_tunes(const SlitTuning& tuning) {
  std::printf("\nTUNES\n");
  for (std::size_t i = 0; i < tuning.wavelength.size(); ++i) {
    std::printf("wavelength=%-g\n", tuning.wavelength[i]);
    std::printf("correction=%-g\n", tuning.correction[i]);
  }
  std::printf("\n");
}

}  // namespace

int tio_getind(int h, const char* name, int* index) {
  *index = tbl_column(h, name);
  if (*index < 0) {
    std::printf("ERROR: table file: missing column: %s\n", name);
    return -1;
  }
  return 0;
}

int read_retune_file(const char* name, int verbosity, SlitTuning* tuning) {
  if (verbosity > 1) std::printf("reading %s ...\n", name);
  TblFileInfo* info = nullptr;
  const int h = tbl_open(name, &info);
  if (h < 0 || tbl_fileinfo(h, &info) != 0) {
    std::printf("ERROR: Unable to read file: %s\n", name);
    return 1;
  }
  skyweave::record_input_file(name);
  int wcol = -1, ccol = -1;
  int rc = 1;
  if (tio_getind(h, "wavelength", &wcol) == 0 && tio_getind(h, "correction", &ccol) == 0) {
    rc = read_tunes(h, name, wcol, ccol, tuning);
  }
  tbl_close(h);
  if (rc == 0 && verbosity > 3) print_tunes(*tuning);
  return rc;
}

std::size_t slit_first_greater(const std::vector<double>& w, double x) {
  if (w.empty()) return 0;
  // std::upper_bound's answer without its branches: the halving step is a
  // select, so lookups in a long table do not stall on mispredictions.
  const double* base = w.data();
  std::size_t n = w.size();
  while (n > 1) {
    const std::size_t half = n / 2;
    base = x < base[half] ? base : base + half;
    n -= half;
  }
  return static_cast<std::size_t>(base - w.data()) + (x < *base ? 0 : 1);
}

double interpolate_correction(const SlitTuning& tuning, double x) {
  const std::vector<double>& w = tuning.wavelength;
  // The first wavelength strictly greater than x; a NaN x finds none.
  const std::size_t i = slit_first_greater(w, x);
  if (i == 0 || i == w.size()) {
    std::printf("ERROR: wavelength %lf is outside the tuning table\n", x);
    return -1.0;
  }
  const double t = (x - w[i - 1]) / (w[i] - w[i - 1]);
  return tuning.correction[i - 1] + t * (tuning.correction[i] - tuning.correction[i - 1]);
}
