// PRF map tables for tests and benchmarks: the TARN table that names the
// PRF (or PSF) images of a PRF table and the detector regions where each
// applies (integer columns PRFNum, NAXIS1, NAXIS2, PRFPos1, PRFPos2).
#pragma once

#include <string>
#include <vector>

#include "tests/synth/temp_dir.h"

namespace skyweave::synth {

// One row: PRF number, region width and height, first column and row
// (1-based, as the table holds them).
struct PrfMapRow {
  int prf, width, height, first_column, first_row;
};

// Writes dir/name with the given keyword lines (whole lines, e.g.
// "\\int Number_PRF = 1") and rows; returns its path.
std::string write_prf_map(const synth::TempDir& dir, const std::string& name,
                          const std::vector<std::string>& keyword_lines,
                          const std::vector<PrfMapRow>& rows);

}  // namespace skyweave::synth
