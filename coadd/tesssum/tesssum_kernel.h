// The weighted co-addition of one tile: every usable sample of every frame
// that overlaps the tile is added into per-pixel sums, and the sums are
// turned into the tile's products. All sums are kept in double precision;
// the products are single-precision floats.
//
// For the samples used at one pixel (value v, uncertainty s, coverage c,
// integration time t; a sample is used when v and s are not NaN and s is
// not 0):
//   image        USE_UNC: sum(v c t / s^2) / sum(c t / s^2); otherwise with
//                time weighting sum(v c t) / sum(c t), else sum(v c) / sum(c)
//   uncertainty  1 / sqrt(sum(c t / s^2)); with time weighting
//                sqrt(sum(c t) / sum(c)) / sqrt(sum(c t / s^2))
//   coverage     sum(c); exposure coverage sum(c t)
//   standard uncertainty, with N = sum(c t) taken as frequency weights, m
//                the (c t)-weighted mean and Q = sum(v^2 c t):
//                sqrt((Q - N m^2) / (N (N - 1))); a negative variance gives
//                the negative root of its magnitude, a zero one 0; NaN when
//                N <= 1 (no spread can be estimated)
// A pixel no sample reached is NaN in the image and both uncertainties and
// 0 in both coverages. Frames are added in list order, so a pixel's sums do
// not depend on how the grid is cut into tiles.
#pragma once

#include <cstdint>
#include <vector>

#include "outliers/common/tile_overlap.h"

struct CoaddSettings {
  bool use_unc = false;      // inverse-variance weights
  bool time_weight = false;  // integration-time weights, exposure sum
  bool std_unc = false;      // standard uncertainty
  bool unc_given = false;    // an uncertainty list: the uncertainty product is made
};

// One frame's pixels over its overlap with the tile: pointers to the
// overlap's first pixel, `stride` floats from one row to the next.
struct CoaddWindow {
  const float* values = nullptr;
  const float* uncs = nullptr;  // null: every uncertainty is 1
  const float* covs = nullptr;  // null: every coverage is 1
  int stride = 0;
  double integ_time = 1.0;
};

// The coverage statistics of a tile: the least, greatest and median of its
// nonzero, non-NaN coverage values (1e20, -1e20 and 0 when there is none).
struct CoverageStats {
  float min = 1e20f, max = -1e20f, median = 0.0f;
};

enum class CoaddProduct { kImage, kUncertainty, kStdUncertainty, kCoverage, kExpCoverage };

class CoaddTile {
 public:
  // reset: an empty tile of nx x ny pixels (throws std::bad_alloc).
  void reset(int nx, int ny, const CoaddSettings& settings);

  // add: the used samples of one frame over overlap `o` (the tile-relative
  // bounds place them). Result: the number of samples used.
  long add(const CoaddWindow& w, const TileImageOverlap& o);

  // product: the pixels of one product, nx * ny floats, x fastest.
  void product(CoaddProduct which, std::vector<float>* out) const;

  // coverage_stats: over the coverage product's values; `scratch` is
  // reused working memory.
  CoverageStats coverage_stats(std::vector<float>* scratch) const;

  int nx() const { return nx_; }
  int ny() const { return ny_; }

 private:
  template <bool kUnc, bool kCov, bool kStd>
  long add_rows(const CoaddWindow& w, const TileImageOverlap& o);
  float image_at(std::size_t i) const;
  float uncertainty_at(std::size_t i) const;
  float std_uncertainty_at(std::size_t i) const;

  int nx_ = 0, ny_ = 0;
  CoaddSettings set_;
  std::vector<std::uint8_t> used_;        // a sample reached the pixel
  std::vector<double> signal_;            // sum(v w), w = c t / s^2 or c t
  std::vector<double> weight_;            // sum(c t / s^2)
  std::vector<double> cov_;               // sum(c)
  std::vector<double> exposure_;          // sum(c t), with time weighting
  std::vector<double> squares_;           // sum(v^2 c t), standard uncertainty
  std::vector<double> moment_;            // sum(v c t), standard uncertainty with USE_UNC
};
