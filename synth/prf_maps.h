// PRF map tables for tests and benchmarks: the TARN table that names the
// PRF (or PSF) images of a PRF table and the detector regions where each
// applies (integer columns PRFNum, NAXIS1, NAXIS2, PRFPos1, PRFPos2).
#pragma once

#include <string>
#include <vector>

#include "synth/temp_dir.h"

namespace skyweave::synth {

// One row: PRF number, region width and height, first column and row
// (1-based, as the table holds them).
struct PrfMapRow {
  int prf, width, height, first_column, first_row;
};

// A PRF image of a pixel-integrated elliptical Gaussian: px x py samples,
// `factor` per detector pixel on both axes, sample (i, j) centred
// ((i + 0.5 - px / 2) / factor, (j + 0.5 - py / 2) / factor) pixels from the
// star (so sample (px/2, py/2) sits on it), every value times `scale`.
struct GaussianPrf {
  int px = 101, py = 101, factor = 5;
  double sigma_x = 1.0, sigma_y = 1.0;  // [detector px]
  double scale = 1.0;
};

// The samples (row-major, x fastest) in single precision, as written.
std::vector<float> gaussian_prf_samples(const GaussianPrf& prf);
// Writes them to `path` as a BITPIX -32 image; returns the path.
std::string write_gaussian_prf(const std::string& path, const GaussianPrf& prf);

// Writes dir/name with the given keyword lines (whole lines, e.g.
// "\\int Number_PRF = 1") and rows; returns its path.
std::string write_prf_map(const synth::TempDir& dir, const std::string& name,
                          const std::vector<std::string>& keyword_lines,
                          const std::vector<PrfMapRow>& rows);

}  // namespace skyweave::synth
