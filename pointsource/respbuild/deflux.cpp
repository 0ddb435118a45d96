// Division of the stamps, or of their grids, by their fluxes, and the
// pairwise grid sums that no step reads.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "pixcore/status.h"
#include "pointsource/respbuild/respbuild.h"

namespace respbuild {

namespace {

// The sum of a w x h array over the box of 2*(bw/2)+1 columns by
// 2*(bh/2)+1 rows about (cx, cy), cut to the array.
template <class T>
double central_sum(const std::vector<T>& values, int w, int h, int cx, int cy, int bw, int bh) {
  double sum = 0.0;
  const int y0 = std::max(0, cy - bh / 2), y1 = std::min(h - 1, cy + bh / 2);
  const int x0 = std::max(0, cx - bw / 2), x1 = std::min(w - 1, cx + bw / 2);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) sum += values[static_cast<size_t>(y) * w + x];
  }
  return sum;
}

bool usable_flux(double f) { return f > 0.0 && std::isfinite(f); }

}  // namespace

void ImageStack::Deflux() {
  for (int s = 0; s < image_count; ++s) {
    const size_t n = static_cast<size_t>(s);
    if (bad_image_index[n] != 0) continue;
    double f = fitted_flux[n];
    if (!have_flux) {
      f = central_sum(Data[n], ImageX[n], ImageY[n], ImageX[n] / 2, ImageY[n] / 2, Min_ImageX,
                      Min_ImageY);
      if (Stat.debug) std::printf("Image # %d has flux = %f\n", s, f);
    }
    // A zero or non-finite flux would turn the stamp into infinities.
    if (!usable_flux(f)) {
      bad_image_index[n] = flag::kUnusableStar;
      continue;
    }
    const float divisor = static_cast<float>(f);
    for (float& v : Data[n]) v /= divisor;
  }
}

void ImageStack::PRFDeflux() {
  for (int s = 0; s < image_count; ++s) {
    const size_t n = static_cast<size_t>(s);
    if (bad_image_index[n] != 0 || prf[n].empty()) continue;
    const double f = have_flux ? fitted_flux[n]
                               : central_sum(prf[n], prf_x[n], prf_y[n], prf_x[n] / 2, prf_y[n] / 2,
                                             min_prf_x, min_prf_y);
    if (!usable_flux(f)) continue;
    for (double& v : prf[n]) v /= f;
  }
}

void ImageStack::FluxFit() {
  for (int a = 0; a < image_count; ++a) {
    for (int b = 0; b < image_count; ++b) {
      const size_t i = static_cast<size_t>(a), k = static_cast<size_t>(b);
      if (a == b || bad_image_index[i] != 0 || bad_image_index[k] != 0) continue;
      if (prf[i].empty() || prf[k].empty()) continue;
      const int hx = std::min(prf_x[i], prf_x[k]) / 2, hy = std::min(prf_y[i], prf_y[k]) / 2;
      double squares = 0.0, products = 0.0;
      for (int dy = -hy; dy <= hy; ++dy) {
        for (int dx = -hx; dx <= hx; ++dx) {
          const double u =
              prf[i][static_cast<size_t>(dy + prf_y[i] / 2) * prf_x[i] + dx + prf_x[i] / 2];
          const double v =
              prf[k][static_cast<size_t>(dy + prf_y[k] / 2) * prf_x[k] + dx + prf_x[k] / 2];
          squares += u * u;
          products += u * v;
        }
      }
      // The sums are kept by no one.
      static_cast<void>(squares);
      static_cast<void>(products);
    }
  }
}

}  // namespace respbuild
