/*
 * Samples a Gaussian star image integrated over detector pixels, and writes the table that assigns
 * PRF images to detector regions. The Gaussian splits into an x and a y factor, so each axis is
 * computed once and the image is their product. The map table is independent of the images: it
 * takes its numbers from the caller's rows as they are.
 */
#include "synth/prf_maps.h"

#include <algorithm>
#include <cmath>

#include "synth/regridded_frames.h"
#include "synth/tarn_tables.h"

namespace skyweave::synth {

namespace {

// The flux share of a unit Gaussian of width sigma in the pixel whose
// centre lies d pixels from it.
double pixel_share(double d, double sigma) {
  // The error function wants distances in units of sqrt(2) sigma, so sigma must be above zero. A
  // star centred on a pixel with sigma 1 leaves 0.383 of its flux there along one axis.
  const double w = std::sqrt(2.0) * sigma;
  return 0.5 * (std::erf((d + 0.5) / w) - std::erf((d - 0.5) / w));
}

std::vector<double> prf_axis(int n, int factor, double sigma) {
  std::vector<double> axis(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    // Samples are 1 / factor pixels apart, yet each is the share of a whole pixel. With n = 101
    // and factor 5, sample 50 lies at 0 and sample 51 at 0.2. An image wide enough to hold the
    // star therefore sums to about factor² times scale.
    axis[static_cast<size_t>(i)] = pixel_share((i + 0.5 - n / 2.0) / factor, sigma);
  }
  return axis;
}

}  // namespace

std::vector<float> gaussian_prf_samples(const GaussianPrf& prf) {
  const std::vector<double> ax = prf_axis(prf.px, prf.factor, prf.sigma_x);
  const std::vector<double> ay = prf_axis(prf.py, prf.factor, prf.sigma_y);
  std::vector<float> samples(static_cast<size_t>(prf.px) * static_cast<size_t>(prf.py));
  for (size_t j = 0; j < ay.size(); ++j) {
    for (size_t i = 0; i < ax.size(); ++i) {
      samples[j * ax.size() + i] = static_cast<float>(prf.scale * ax[i] * ay[j]);
    }
  }
  return samples;
}

std::string write_gaussian_prf(const std::string& path, const GaussianPrf& prf) {
  FrameDescription image;
  image.nx = prf.px;
  image.ny = prf.py;
  write_float_image(path, image, gaussian_prf_samples(prf));
  return path;
}

std::string write_prf_map(const synth::TempDir& dir, const std::string& name,
                          const std::vector<std::string>& keyword_lines,
                          const std::vector<PrfMapRow>& rows) {
  synth::TarnTableSpec spec;
  spec.keyword_lines = keyword_lines;
  for (const PrfMapRow& r : rows) {
    // The cells follow the order of the names below.
    spec.rows.emplace_back(std::vector<std::string>{
        std::to_string(r.prf), std::to_string(r.width), std::to_string(r.height),
        std::to_string(r.first_column), std::to_string(r.first_row)});
  }
  // Columns of 8 characters, wider where a value needs it.
  const char* names[] = {"PRFNum", "NAXIS1", "NAXIS2", "PRFPos1", "PRFPos2"};
  for (std::size_t c = 0; c < 5; ++c) {
    std::size_t width = 8;
    // One character more than the longest value keeps neighbouring numbers apart: an 8-digit value
    // widens its column to 9.
    for (const auto& row : spec.rows) width = std::max(width, row.cells[c].size() + 1);
    spec.columns.emplace_back(names[c], static_cast<int>(width), "int");
  }
  return synth::write_tarn_table(dir, name, spec);
}

}  // namespace skyweave::synth
