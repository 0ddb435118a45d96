// The star fit of every stamp: the peak in the centre box, the fit box cut
// around it, the start values, the annealing fit, the fit-statistics row
// and the flags of stamps whose fit is out of line; then the stamps
// divided by their fluxes.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "pixcore/chains.h"
#include "pixcore/status.h"
#include "pixcore/table_output.h"
#include "pointsource/respbuild/respbuild.h"
#include "pointsource/respbuild/stack_memory.h"

namespace respbuild {

namespace {

// Columns of the fit-statistics table.
enum Column { kId, kSigma2, kChi2, kSigmaOutlier, kChi2Outlier, kX, kY };

constexpr float kNoValue = -9.99f;

// Whether the box of half-sizes (hx, hy) about (x, y) lies in a w x h stamp.
bool box_inside(int x, int y, int hx, int hy, int w, int h) {
  return x - hx >= 0 && x + hx < w && y - hy >= 0 && y + hy < h;
}

// The start variance from the centre pixel and its four neighbours: for a
// Gaussian of variance s2 their ratio m is exp(2 / s2).
float start_variance(const std::vector<float>& box, int w, int h) {
  const int c = (w * h) / 2;
  const float centre = box[static_cast<size_t>(c)];
  const float m = centre * centre * centre * centre /
                  (box[static_cast<size_t>(c - 1)] * box[static_cast<size_t>(c + 1)] *
                   box[static_cast<size_t>(c - w)] * box[static_cast<size_t>(c + w)]);
  return 2.0f / std::log(std::fabs(m));
}

}  // namespace

void ImageStack::WriteUnfittedRow(int r, pixcore::TableOutputList& table) const {
  for (int column : {kSigma2, kChi2, kX, kY}) table.fset(kNoValue, column, r);
  table.iset(0, kSigmaOutlier, r);
  table.iset(0, kChi2Outlier, r);
}

bool ImageStack::CutFitBox(int r, std::vector<float>& box, int* px, int* py) {
  const size_t n = static_cast<size_t>(r);
  const int width = ImageX[n], height = ImageY[n];
  const int cx = width / 2, cy = height / 2;
  const int bx = Default_BoxX / 2, by = Default_BoxY / 2;
  const int hx = Default_FitX / 2, hy = Default_FitY / 2;
  if (!box_inside(cx, cy, bx, by, width, height)) return false;
  const std::vector<float>& data = Data[n];
  float peak = data[static_cast<size_t>(width) * height / 2];
  *px = cx;
  *py = cy;
  // Strictly greater: the first maximum in row order wins.
  for (int y = cy - by; y <= cy + by; ++y) {
    for (int x = cx - bx; x <= cx + bx; ++x) {
      const float v = data[static_cast<size_t>(y) * width + x];
      if (v > peak) {
        peak = v;
        *px = x;
        *py = y;
      }
    }
  }
  if (*px != cx || *py != cy) std::printf("center old/new = (%d,%d) (%d,%d)\n", cx, cy, *px, *py);
  if (!box_inside(*px, *py, hx, hy, width, height)) return false;
  size_t k = 0;
  for (int y = *py - hy; y <= *py + hy; ++y) {
    for (int x = *px - hx; x <= *px + hx; ++x) box[k++] = data[static_cast<size_t>(y) * width + x];
  }
  return true;
}

bool ImageStack::FitStamp(int r, int fit_seed, std::vector<float>& box,
                          pixcore::TableOutputList& table, pixcore::pixel_chain& variances,
                          pixcore::pixel_chain& chi2s) {
  const size_t n = static_cast<size_t>(r);
  const int w = Default_FitX, h = Default_FitY;
  int px = 0, py = 0;
  if (!CutFitBox(r, box, &px, &py)) {
    // The centre box or the fit box would reach outside the stamp.
    bad_image_index[n] = flag::kUnusableStar;
    WriteUnfittedRow(r, table);
    return true;
  }
  float flux = 0.0f;
  for (float v : box) flux += v;
  if (have_flux) {
    flux = fitted_flux[n];
  } else {
    fitted_flux[n] = flux;
  }
  float x = w * 0.5f, y = h * 0.5f;
  const float start_s2 = start_variance(box, w, h);
  float s2 = start_s2;
  if (std::isnan(s2)) {
    std::printf("sigma2 in AnnealFit is equal to NaN for image #%d\n", r);
    return false;
  }
  if (!(s2 > 0.0f) || std::isinf(s2)) {
    std::printf("sigma2 in AnnealFit is not positive and finite for image #%d\n", r);
    return false;
  }
  float chi2 = 0.0f;
  AnnealFit(box.data(), w, h, &x, &y, &s2, &flux, fit_seed, &chi2);
  x += static_cast<float>((px - ImageX[n] / 2) + (ImageX[n] - w) / 2);
  y += static_cast<float>((py - ImageY[n] / 2) + (ImageY[n] - h) / 2);
  if (Stat.debug) {
    std::printf(" image # %d, in/out flux ratio = %f\n", r, fitted_flux[n] / flux);
    std::printf(" in x,y = %f,%f; out x,y = %f,%f \n", X_Center[n], Y_Center[n], x, y);
    std::printf(" image # %d, in/out sigma2 %f %f\n", r, start_s2, s2);
  }
  variances.AddPixel(s2, r);
  chi2s.AddPixel(chi2, r);
  table.fset(s2, kSigma2, r);
  table.fset(chi2, kChi2, r);
  table.fset(x, kX, r);
  table.fset(y, kY, r);
  fitted_flux[n] = flux;
  X_Center[n] = x;
  Y_Center[n] = y;
  return true;
}

bool ImageStack::FluxPositionFit(int fit_seed, pixcore::TableOutputList& table) {
  if (fit_seed < 0) return true;
  have_flux = 0;
  std::printf("fit_seed = %d\n", fit_seed);
  std::vector<float> box;
  allocate_or_fail(this, box, static_cast<size_t>(Default_FitX) * Default_FitY, 0.0f,
                   "FluxPositionFit.data");
  pixcore::pixel_chain variances(image_count), chi2s(image_count);
  table.Allocate(image_count);
  for (int r = 0; r < image_count; ++r) {
    table.iset(r + 1, kId, r);
    if (bad_image_index[static_cast<size_t>(r)] != 0) {
      WriteUnfittedRow(r, table);
      continue;
    }
    if (!FitStamp(r, fit_seed, box, table, variances, chi2s)) return false;
  }
  const float k = static_cast<float>(Outlier_Threshold.value);
  variances.ComputeMedian();
  variances.ComputeSigma();
  variances.MarkOutliers(bad_image_index.data(), k);
  chi2s.ComputeMedian();
  chi2s.MarkChiOutliers(bad_image_index.data(), k);
  for (int r = 0; r < image_count; ++r) {
    const int f = bad_image_index[static_cast<size_t>(r)];
    if (f == flag::kUnusableStar) continue;
    table.iset((f & flag::kSigmaOutlier) ? 1 : 0, kSigmaOutlier, r);
    table.iset((f & flag::kChi2Outlier) ? 1 : 0, kChi2Outlier, r);
  }
  have_flux = 1;
  return true;
}

}  // namespace respbuild
