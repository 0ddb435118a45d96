// The PRF grids: each usable stamp sized and placed on a lattice of
// samples centred on its star, filled by separable cubic convolution of
// its pixels, and written with -d.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "pixcore/fits_output_image.h"
#include "pixcore/status.h"
#include "pointsource/respbuild/grid_walk.h"
#include "pointsource/respbuild/respbuild.h"
#include "pointsource/respbuild/stack_memory.h"

namespace respbuild {

namespace {

// One axis of a grid.
struct AxisGrid {
  int odd = 0;       // the stamp's size used, made odd
  int size = 0;      // samples
  int offset = 0;    // pixel offset of the first sample
  double shift = 0;  // sub-pixel part of the first sample
};

// The grid reaches from the centre towards the nearer of 1.5 and
// odd - 1.5, whole samples only, so the kernel stays inside the stamp.
// False for a centre that is not finite or leaves fewer than 3 samples.
bool place_axis(int image, float centre, int factor, AxisGrid* g) {
  g->odd = image % 2 != 0 ? image : image - 1;
  const double c = centre;
  if (!std::isfinite(c)) return false;
  const double reach = c - g->odd * 0.5 <= 0.0 ? c - 1.5 : g->odd - c - 1.5;
  const double half = std::trunc(factor * reach);
  if (half < 1.0 || half > 1e8) return false;
  g->size = 2 * static_cast<int>(half) + 1;
  const double first = c - (g->size - 1) * 0.5 / factor - 1.5;
  g->offset = c - g->odd * 0.5 <= 0.0 ? 0 : static_cast<int>(std::trunc(first));
  g->shift = first - g->offset;
  return true;
}

// The cubic-convolution kernel with parameter a.
double cubic(double u, double a) {
  u = std::fabs(u);
  if (u <= 1.0) return ((a + 2.0) * u - (a + 3.0)) * u * u + 1.0;
  if (u <= 2.0) return ((a * u - 5.0 * a) * u + 8.0 * a) * u - 4.0 * a;
  return 0.0;
}

double cube_plus(double t) { return t > 0.0 ? t * t * t : 0.0; }

// The cubic B-spline.
double bspline(double u) {
  return (cube_plus(u + 2.0) - 4.0 * cube_plus(u + 1.0) + 6.0 * cube_plus(u) -
          4.0 * cube_plus(u - 1.0)) /
         6.0;
}

// The four tap weights (pixels -1 .. 2 about the sample's pixel) of every
// sub-step of one axis, computed once per stamp.
template <class Kernel>
std::vector<double> tap_weights(double shift, int factor, Kernel& weight) {
  std::vector<double> w(static_cast<size_t>(factor) * 4);
  for (int t = 0; t < factor; ++t) {
    const double v = shift + static_cast<double>(t) / factor;
    for (int q = -1; q <= 2; ++q) w[static_cast<size_t>(t * 4 + q + 1)] = weight(v - q);
  }
  return w;
}

template <class T>
void write_grid(const std::string& name, int type, const std::vector<T>& values, int nx, int ny,
                T* (*buffer)(pixcore::FitsOutputImage&)) {
  pixcore::FitsOutputImage image(name.c_str(), type, pixcore::kRequired);
  image.Allocate(nx, ny);
  std::memcpy(buffer(image), values.data(), values.size() * sizeof(T));
  image.Open("w");
  image.WriteAll();
  image.Close();
}

}  // namespace

bool ImageStack::PlaceGrid(int n) {
  const size_t i = static_cast<size_t>(n);
  AxisGrid gx, gy;
  if (!place_axis(ImageX[i], X_Center[i], resample_x, &gx) ||
      !place_axis(ImageY[i], Y_Center[i], resample_y, &gy)) {
    return false;
  }
  prf_x[i] = gx.size;
  image_prf_offset_x[i] = gx.offset;
  shift_x[i] = static_cast<float>(gx.shift);
  prf_y[i] = gy.size;
  image_prf_offset_y[i] = gy.offset;
  shift_y[i] = static_cast<float>(gy.shift);
  if (shift_x[i] < 0) std::printf("oops, shift_x[%d] = %f\n", n, shift_x[i]);
  if (shift_y[i] < 0) std::printf("oops, shift_y[%d] = %f\n", n, shift_y[i]);
  if (Stat.very_verbose) {
    std::printf(
        "image_n=%d,ImageY=%d,image_Y=%d,Y_Center=%f,prf_y=%d,image_prf_offset_y=%d,shift_y=%f\n",
        n, ImageY[i], gy.odd, Y_Center[i], prf_y[i], image_prf_offset_y[i], shift_y[i]);
  }
  return true;
}

void ImageStack::AllocatePRFMemory(int factor) {
  resample_x = factor != 0 ? factor : PRF_ResampleX_Factor.value;
  resample_y = factor != 0 ? factor : PRF_ResampleY_Factor.value;
  for (int n = 0; n < image_count; ++n) {
    const size_t i = static_cast<size_t>(n);
    prf[i].clear();
    prf[i].shrink_to_fit();
    prf_cov[i].clear();
    prf_cov[i].shrink_to_fit();
    if (bad_image_index[i] != 0) continue;
    if (!PlaceGrid(n)) {
      Stat.PrintMessage(this, "no PRF grid fits about the star of image", n);
      bad_image_index[i] = flag::kUnusableStar;
      continue;
    }
    const size_t samples = static_cast<size_t>(prf_x[i]) * static_cast<size_t>(prf_y[i]);
    allocate_or_fail(this, prf[i], samples, 0.0, "ImageStack.prf");
    allocate_or_fail(this, prf_cov[i], samples, static_cast<short>(1), "ImageStack.prf_cov");
    out_prf_x = std::max(out_prf_x, prf_x[i]);
    out_prf_y = std::max(out_prf_y, prf_y[i]);
    min_prf_x = std::min(min_prf_x, prf_x[i]);
    min_prf_y = std::min(min_prf_y, prf_y[i]);
  }
}

template <class Kernel>
void ImageStack::Resample(int n, bool reduce_shifts, bool use_masks, Kernel&& weight) {
  const size_t i = static_cast<size_t>(n);
  int ex = 0, ey = 0;
  if (reduce_shifts) {
    // The first sample keeps its place: the walk skips the first sub-steps.
    ex = static_cast<int>(std::trunc(resample_x * shift_x[i]));
    ey = static_cast<int>(std::trunc(resample_y * shift_y[i]));
    if (ex > 0) shift_x[i] -= static_cast<float>(ex * (1.0 / resample_x));
    if (ey > 0) shift_y[i] -= static_cast<float>(ey * (1.0 / resample_y));
  }
  const std::vector<double> wx = tap_weights(shift_x[i], resample_x, weight);
  const std::vector<double> wy = tap_weights(shift_y[i], resample_y, weight);
  const int width = ImageX[i], height = ImageY[i];
  const float* data = Data[i].data();
  const unsigned char* mask = Mask[i].data();
  // Most stamps have no rejected pixel: their samples are all covered.
  const bool masked = use_masks && std::find(Mask[i].begin(), Mask[i].end(), 0) != Mask[i].end();
  double* grid = prf[i].data();
  short* cover = prf_cov[i].data();
  WalkGrid(n, ex, ey, [&](int l, int j, int m, int k, int t, int s) {
    // Every tap lies within 2 of the sample; only the farthest tap of the
    // far edge's sub-step 0 lies outside the stamp, with weight 0, and is
    // not read.
    const double* row_w = &wy[static_cast<size_t>(s * 4)];
    const double* col_w = &wx[static_cast<size_t>(t * 4)];
    const int r_end = k + 2 < height ? 2 : height - 1 - k;
    const int q_end = m + 2 < width ? 2 : width - 1 - m;
    assert(k >= 1 && m >= 1 && r_end >= 1 && q_end >= 1);
    assert(r_end == 2 || std::fabs(row_w[3]) < 1e-12);
    assert(q_end == 2 || std::fabs(col_w[3]) < 1e-12);
    double sum = 0.0;
    bool covered = true;
    for (int r = -1; r <= r_end; ++r) {
      const size_t row = static_cast<size_t>(k + r) * static_cast<size_t>(width) + m;
      const float* pixels = data + row;
      double row_sum = 0.0;
      for (int q = -1; q <= q_end; ++q) row_sum += pixels[q] * col_w[q + 1];
      sum += row_sum * row_w[r + 1];
      if (masked) {
        for (int q = -1; q <= q_end; ++q) covered = covered && mask[row + q] != 0;
      }
    }
    const size_t at = static_cast<size_t>(j) * prf_x[i] + l;
    grid[at] = sum;
    if (!covered) cover[at] = 0;
  });
}

void ImageStack::BicubicPRF() {
  const double a = Alpha.value;
  for (int n = 0; n < image_count; ++n) {
    if (bad_image_index[static_cast<size_t>(n)] != 0 || prf[static_cast<size_t>(n)].empty())
      continue;
    Resample(n, true, true, [a](double u) { return cubic(u, a); });
    std::printf("image %d is done\n", n);
  }
}

void ImageStack::BicubicSplinePRF() {
  for (int n = 0; n < image_count; ++n) {
    if (bad_image_index[static_cast<size_t>(n)] != 0 || prf[static_cast<size_t>(n)].empty())
      continue;
    Resample(n, false, false, [](double u) { return bspline(u); });
    std::printf("image %d is done\n", n);
  }
}

void ImageStack::WriteIndividualPRF(int selector) {
  if (!Stat.debug) return;
  for (int n = 0; n < image_count; ++n) {
    const size_t i = static_cast<size_t>(n);
    const std::string number = std::to_string(n + 1) + ".fits";
    if ((selector & 1) && !prf[i].empty()) {
      write_grid<double>("prf_" + number, pixcore::kPixelDouble, prf[i], prf_x[i], prf_y[i],
                         [](pixcore::FitsOutputImage& image) { return image.ddata; });
    }
    if ((selector & 2) && !prf_cov[i].empty()) {
      write_grid<short>("prf_cov_" + number, pixcore::kPixelShort, prf_cov[i], prf_x[i], prf_y[i],
                        [](pixcore::FitsOutputImage& image) { return image.sdata; });
    }
  }
}

}  // namespace respbuild
