// The tests' own model of respbuild's grid steps, written from the
// formulas rather than the walk: the grid's size and place about a
// centre, the cubic-convolution value at each sample, the window
// estimator, the ring repair and the filling of a stack as the load
// leaves it.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "pointsource/respbuild/respbuild.h"

namespace respbuild_test {

struct Axis {
  int size = 0, offset = 0;
  double shift = 0.0;  // before the reduction
};

// The nearer of 1.5 and w' - 1.5 from the centre, in whole samples.
inline Axis grid_axis(int w, double c, int factor) {
  const int odd = w % 2 ? w : w - 1;
  Axis a;
  const bool left = c - odd * 0.5 <= 0.0;
  a.size = 2 * static_cast<int>(std::trunc(factor * (left ? c - 1.5 : odd - c - 1.5))) + 1;
  const double first = c - (a.size - 1) * 0.5 / factor - 1.5;
  a.offset = left ? 0 : static_cast<int>(std::trunc(first));
  a.shift = first - a.offset;
  return a;
}

inline double kernel(double u, double alpha) {
  u = std::fabs(u);
  if (u <= 1) return (alpha + 2) * u * u * u - (alpha + 3) * u * u + 1;
  if (u <= 2) return alpha * u * u * u - 5 * alpha * u * u + 8 * alpha * u - 4 * alpha;
  return 0.0;
}

// The value at (x, y) (stamp coordinates) of the separable convolution of
// every pixel within 2 of it.
inline double convolve(const std::vector<double>& pixels, int w, int h, double x, double y,
                       double alpha) {
  double sum = 0.0;
  for (int py = 0; py < h; ++py) {
    const double wy = kernel(y - (py + 0.5), alpha);
    if (wy == 0.0) continue;
    for (int px = 0; px < w; ++px) {
      sum += pixels[static_cast<size_t>(py * w + px)] * wy * kernel(x - (px + 0.5), alpha);
    }
  }
  return sum;
}

// The grid of nx x ny samples about (xc, yc) at (rx, ry) samples per pixel.
inline std::vector<double> reference_grid(const std::vector<double>& pixels, int w, int h,
                                          double xc, double yc, int rx, int ry, int nx, int ny,
                                          double alpha) {
  std::vector<double> grid;
  for (int j = 0; j < ny; ++j) {
    for (int l = 0; l < nx; ++l) {
      grid.push_back(convolve(
          pixels, w, h, xc - ((nx - 1) / 2) / static_cast<double>(rx) + l / static_cast<double>(rx),
          yc - ((ny - 1) / 2) / static_cast<double>(ry) + j / static_cast<double>(ry), alpha));
    }
  }
  return grid;
}

// The window estimator: the values outside the window marked in `marked`.
inline void reference_marks(const std::vector<double>& v, double x, double* mean,
                            std::vector<bool>* marked) {
  const int n = static_cast<int>(v.size());
  marked->assign(v.size(), false);
  if (n <= 1) {
    *mean = n == 1 ? v[0] : 0.0;
    return;
  }
  double a = 1e7;
  for (int gap = 1; gap <= 2; ++gap) {
    for (int i = gap; i < n; ++i) {
      const double d = std::fabs(v[i] - v[i - gap]);
      if (!std::isnan(d) && d > 0 && d < a) {
        a = d;
        *mean = (v[i] + v[i - gap]) / 2;
      }
    }
  }
  if (0.05 * std::fabs(*mean) > a) a = 0.05 * std::fabs(*mean);
  for (int attempt = 0; attempt < 10000; ++attempt, a *= 2) {
    const double lo = *mean - n * x * a, hi = *mean + n * x * a;
    int inside = 0;
    for (double value : v) inside += value >= lo && value <= hi;
    if (inside < n / 2) continue;
    double sum = 0;
    int kept = 0;
    for (int i = 0; i < n; ++i) {
      (*marked)[static_cast<size_t>(i)] = !(v[i] >= lo && v[i] <= hi);
      if (!(*marked)[static_cast<size_t>(i)]) {
        sum += v[i];
        ++kept;
      }
    }
    *mean = sum / kept;
    return;
  }
  marked->assign(v.size(), false);
}

// The ring repair of pixel (x, y) from the input pixels: rings of left,
// right, top and bottom pixels (corners twice), row 0, column 0 and NaNs
// not taken, until `minimum` are held; the upper middle value (NaN when
// none).
inline double ring_value(const std::vector<double>& in, int w, int h, int x, int y,
                         size_t minimum = 8) {
  std::vector<double> values;
  auto take = [&](int c, int r) {
    if (c > 0 && c < w && r > 0 && r < h && !std::isnan(in[static_cast<size_t>(r * w + c)]))
      values.push_back(in[static_cast<size_t>(r * w + c)]);
  };
  for (int m = 1; m < w / 3 && values.size() < minimum; ++m) {
    for (int r = y - m; r <= y + m; ++r) take(x - m, r);
    for (int r = y - m; r <= y + m; ++r) take(x + m, r);
    for (int c = x - m; c <= x + m; ++c) take(c, y - m);
    for (int c = x - m; c <= x + m; ++c) take(c, y + m);
  }
  if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A stack holding the given stamps as the load leaves them.
inline void fill_stack(respbuild::ImageStack& stack, const std::vector<std::vector<float>>& pixels,
                       const std::vector<std::pair<int, int>>& sizes) {
  const size_t n = pixels.size();
  stack.Data = pixels;
  stack.Mask.clear();
  for (const auto& p : pixels) stack.Mask.emplace_back(p.size(), 1);
  stack.prf.assign(n, {});
  stack.prf_cov.assign(n, {});
  stack.ImageX.clear();
  stack.ImageY.clear();
  for (const auto& [w, h] : sizes) {
    stack.ImageX.push_back(w);
    stack.ImageY.push_back(h);
    respbuild::ImageStack::Min_ImageX = std::min(respbuild::ImageStack::Min_ImageX, w);
    respbuild::ImageStack::Min_ImageY = std::min(respbuild::ImageStack::Min_ImageY, h);
  }
  for (auto* v : {&stack.prf_x, &stack.prf_y, &stack.image_prf_offset_x, &stack.image_prf_offset_y,
                  &stack.bad_image_index}) {
    v->assign(n, 0);
  }
  for (auto* v :
       {&stack.X_Center, &stack.Y_Center, &stack.shift_x, &stack.shift_y, &stack.fitted_flux}) {
    v->assign(n, 0.0f);
  }
  stack.image_count = static_cast<int>(n);
  stack.Outlier_Threshold.set_value(3.0);
  stack.Alpha.set_value(-0.5);
  stack.Max_Ratio_Outliers.set_value(0.1);
  stack.Max_Number_Outliers.set_value(0);
  stack.Min_Outlier_Overlap.set_value(0.5);
  stack.Zero_Edge.set_value(0);
}

}  // namespace respbuild_test
