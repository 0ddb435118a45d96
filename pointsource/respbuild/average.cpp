// The PRF average: the stamps' grids averaged offset by offset into the
// PRF, its uncertainty and its coverage.
#include <algorithm>
#include <cmath>

#include "pixcore/fits_output_image.h"
#include "pointsource/respbuild/respbuild.h"
#include "pointsource/respbuild/stack_memory.h"

namespace respbuild {

// Combines the stamps' grids into one PRF by matching samples at equal offsets from each grid's
// centre, so grids of different sizes can contribute to the same output pixel. Both averaging
// methods first size the three output images, then ask HoldsOffset at every offset which stamps
// take part. The plain average reads prf_cov to count coverage, while the outlier variant writes
// to it, clearing the samples it rejects, so that change outlasts the call.
int ImageStack::UsableCount() const {
  int usable = 0;
  for (size_t s = 0; s < static_cast<size_t>(image_count); ++s) {
    usable += bad_image_index[s] == 0 ? 1 : 0;
  }
  return usable;
}

void ImageStack::AllocateOutputs(pixcore::FitsOutputImage& prf_image,
                                 pixcore::FitsOutputImage& sigma_image,
                                 pixcore::FitsOutputImage& coverage_image) const {
  prf_image.Allocate(out_prf_x, out_prf_y);
  sigma_image.Allocate(out_prf_x, out_prf_y);
  coverage_image.Allocate(out_prf_x, out_prf_y);
  // AveragePRF only increments the coverage, so it must start at zero; the other two images are
  // assigned pixel by pixel.
  std::fill(coverage_image.idata, coverage_image.idata + coverage_image.getNumPixels(), 0);
}

// Writes *element only when it returns true. The index is row-major from the grid's corner: in a 5
// by 5 grid, dx = 2 and dy = -1 give (-1 + 2) * 5 + (2 + 2) = 9.
bool ImageStack::HoldsOffset(size_t s, int dx, int dy, size_t* element) const {
  if (bad_image_index[s] != 0 || prf[s].empty()) return false;
  if (std::abs(dx) > prf_x[s] / 2 || std::abs(dy) > prf_y[s] / 2) return false;
  *element = static_cast<size_t>(dy + prf_y[s] / 2) * static_cast<size_t>(prf_x[s]) +
             static_cast<size_t>(dx + prf_x[s] / 2);
  return true;
}

void ImageStack::AveragePRF(pixcore::FitsOutputImage& prf_image,
                            pixcore::FitsOutputImage& sigma_image,
                            pixcore::FitsOutputImage& coverage_image) {
  AllocateOutputs(prf_image, sigma_image, coverage_image);
  size_t i = 0;
  for (int dy = -(out_prf_y / 2); dy <= out_prf_y / 2; ++dy) {
    for (int dx = -(out_prf_x / 2); dx <= out_prf_x / 2; ++dx, ++i) {
      double sum = 0.0, squares = 0.0;
      int n = 0;
      for (size_t s = 0; s < static_cast<size_t>(image_count); ++s) {
        size_t e = 0;
        if (!HoldsOffset(s, dx, dy, &e)) continue;
        // Samples touched by a repaired pixel enter the mean; only the
        // coverage leaves them out.
        const double v = prf[s][e];
        sum += v;
        squares += v * v;
        ++n;
        if (prf_cov[s][e] != 0) ++coverage_image.idata[i];
      }
      const double mean = n > 0 ? sum / n : 0.0;
      // Mean square less squared mean: samples 1 and 3 give 10 / 2 - 4 = 1. Rounding can push this
      // just below zero for nearly equal samples, hence the test before the square root.
      const double variance = n > 0 ? squares / n - mean * mean : 0.0;
      prf_image.fdata[i] = static_cast<float>(mean);
      sigma_image.fdata[i] = variance > 0.0 ? static_cast<float>(std::sqrt(variance)) : 0.0f;
    }
  }
}

void ImageStack::AveragePRFWithOutliers(pixcore::FitsOutputImage& prf_image,
                                        pixcore::FitsOutputImage& sigma_image,
                                        pixcore::FitsOutputImage& coverage_image) {
  AllocateOutputs(prf_image, sigma_image, coverage_image);
  const size_t count = static_cast<size_t>(image_count);
  std::vector<double> values;
  std::vector<int> image_indices;
  std::vector<size_t> elements(count);
  allocate_or_fail(this, values, count, 0.0, "double ImageStack");
  allocate_or_fail(this, image_indices, count, 0, "image_indices ImageStack");
  const double x = Outlier_Threshold.value;
  double mean = 0.0, sigma = 0.0;
  size_t i = 0;
  for (int dy = -(out_prf_y / 2); dy <= out_prf_y / 2; ++dy) {
    for (int dx = -(out_prf_x / 2); dx <= out_prf_x / 2; ++dx, ++i) {
      int n = 0;
      for (size_t s = 0; s < count; ++s) {
        size_t e = 0;
        if (!HoldsOffset(s, dx, dy, &e)) continue;
        values[static_cast<size_t>(n)] = prf[s][e];
        // Stamp numbers start at one because a negative sign marks rejection, which stamp 0 could
        // not carry.
        image_indices[static_cast<size_t>(n)] = static_cast<int>(s) + 1;
        elements[static_cast<size_t>(n)] = e;
        ++n;
      }
      MeanSigmaSetwithOutlier(values.data(), n, x, &mean, &sigma, image_indices.data());
      int covered = 0;
      for (int k = 0; k < n; ++k) {
        const int index = image_indices[static_cast<size_t>(k)];
        if (index < 0) {
          // An index of -3 clears a sample of stamp 2. Entry k must still describe the k-th sample
          // gathered, since elements is matched by position.
          prf_cov[static_cast<size_t>(-index - 1)][elements[static_cast<size_t>(k)]] = 0;
        } else {
          ++covered;
        }
      }
      coverage_image.idata[i] = covered;
      prf_image.fdata[i] = n > 0 ? static_cast<float>(mean) : 0.0f;
      // The scatter is divided by the root of the number kept: sigma 0.2 over 4 samples gives 0.1.
      sigma_image.fdata[i] = covered > 0 ? static_cast<float>(sigma / std::sqrt(covered)) : 0.0f;
    }
  }
}

}  // namespace respbuild
