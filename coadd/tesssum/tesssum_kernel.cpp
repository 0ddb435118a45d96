// The co-addition kernel: accumulation over frame windows and the products.
#include "coadd/tesssum/tesssum_kernel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "support/polygon/nanvalue.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A sum that is not kept is left empty, and that emptiness is what the accumulation and the
// products test later.
void fill(std::vector<double>* v, bool keep, std::size_t n) {
  if (keep) {
    v->assign(n, 0.0);
  } else {
    v->clear();
  }
}

}  // namespace

void CoaddTile::reset(int nx, int ny, const CoaddSettings& settings) {
  nx_ = nx;
  ny_ = ny;
  set_ = settings;
  // Widening before the multiplication avoids int overflow: 50000 x 50000 is 2.5e9, more than a
  // 32-bit int holds.
  const std::size_t n = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
  used_.assign(n, 0);
  fill(&signal_, true, n);
  fill(&weight_, set_.use_unc || set_.unc_given, n);
  fill(&cov_, true, n);
  fill(&exposure_, set_.time_weight, n);
  fill(&squares_, set_.std_unc, n);
  // Without USE_UNC, signal_ already holds sum(v c t), so a separate moment is needed just when
  // signal_ carries inverse-variance weights.
  fill(&moment_, set_.std_unc && set_.use_unc, n);
}

template <bool kUnc, bool kCov, bool kStd>
long CoaddTile::add_rows(const CoaddWindow& w, const TileImageOverlap& o) {
  // Overlap bounds are inclusive: columns 3 to 7 give a width of 5, and the row loop uses <= for
  // the same reason.
  const int width = o.tile_col1 - o.tile_col0 + 1;
  const bool use_unc = set_.use_unc, keep_weight = !weight_.empty();
  const bool time = set_.time_weight, keep_moment = !moment_.empty();
  const double t = w.integ_time;
  long used = 0;
  for (int r = 0; r <= o.tile_row1 - o.tile_row0; ++r) {
    const float* v = w.values + static_cast<std::size_t>(r) * w.stride;
    const float* s = kUnc ? w.uncs + static_cast<std::size_t>(r) * w.stride : nullptr;
    const float* c = kCov ? w.covs + static_cast<std::size_t>(r) * w.stride : nullptr;
    // Index of the row's first pixel in the tile. With nx_ = 100, tile_row0 = 2, tile_col0 = 5 and
    // r = 1 it is 3 * 100 + 5 = 305.
    const std::size_t row = static_cast<std::size_t>(o.tile_row0 + r) * nx_ + o.tile_col0;
    for (int x = 0; x < width; ++x) {
      const float value = v[x];
      const float sigma = kUnc ? s[x] : 1.0f;
      // The test comes before any sum is touched, so a rejected sample leaves no trace, and it
      // keeps a zero sigma out of the division below.
      if (iznanf(value) || iznanf(sigma) || sigma == 0.0f) continue;
      const double ct = (kCov ? static_cast<double>(c[x]) : 1.0) * t;
      // With c = 2, t = 30 and sigma = 0.5, ct is 60 and ct_inv is 60 / 0.25 = 240. Without
      // uncertainties sigma is 1 and the two are equal.
      const double ct_inv = ct / (static_cast<double>(sigma) * sigma);
      const std::size_t j = row + static_cast<std::size_t>(x);
      used_[j] = 1;
      signal_[j] += value * (use_unc ? ct_inv : ct);
      if (keep_weight) weight_[j] += ct_inv;
      cov_[j] += kCov ? static_cast<double>(c[x]) : 1.0;
      if (time) exposure_[j] += ct;
      if (kStd) {
        squares_[j] += static_cast<double>(value) * value * ct;
        if (keep_moment) moment_[j] += value * ct;
      }
      // Counts samples, not pixels: two frames that reach the same pixel count twice.
      ++used;
    }
  }
  return used;
}

// Turns the run-time choices into template arguments, so the inner loop carries no test for which
// inputs are present.
long CoaddTile::add(const CoaddWindow& w, const TileImageOverlap& o) {
  const bool unc = w.uncs != nullptr, cov = w.covs != nullptr, std_unc = set_.std_unc;
  if (std_unc) {
    if (unc) return cov ? add_rows<true, true, true>(w, o) : add_rows<true, false, true>(w, o);
    return cov ? add_rows<false, true, true>(w, o) : add_rows<false, false, true>(w, o);
  }
  if (unc) return cov ? add_rows<true, true, false>(w, o) : add_rows<true, false, false>(w, o);
  return cov ? add_rows<false, true, false>(w, o) : add_rows<false, false, false>(w, o);
}

// The divisor must be the sum of the same weights that went into signal_. With USE_UNC, values 10
// and 20 with sigmas 1 and 2 weigh 1 and 0.25, giving 15 / 1.25 = 12.
float CoaddTile::image_at(std::size_t i) const {
  if (set_.use_unc) return static_cast<float>(signal_[i] / weight_[i]);
  if (set_.time_weight) return static_cast<float>(signal_[i] / exposure_[i]);
  return static_cast<float>(signal_[i] / cov_[i]);
}

float CoaddTile::uncertainty_at(std::size_t i) const {
  if (set_.time_weight) {
    // The first factor, the root of the mean time, cancels the time inside weight_: two samples
    // with t = 4, c = 1 and s = 1 give sqrt(8 / 2) / sqrt(8) = 0.707, the same as 1 / sqrt(2).
    return static_cast<float>(std::sqrt(exposure_[i] / cov_[i]) / std::sqrt(weight_[i]));
  }
  return static_cast<float>(1.0 / std::sqrt(weight_[i]));
}

float CoaddTile::std_uncertainty_at(std::size_t i) const {
  const double n = set_.time_weight ? exposure_[i] : cov_[i];  // sum(c t)
  // Written as a negation so that a NaN n is caught too.
  if (!(n > 1.0)) return kNaN;
  const double m = (moment_.empty() ? signal_[i] : moment_[i]) / n;
  // Values 1 and 3 with unit weights give n = 2, m = 2, x = 10 - 8 = 2 and d = 2, so the result is
  // 1. For nearly equal values rounding can push x slightly below zero.
  const double x = squares_[i] - m * m * n;
  const double d = (n - 1.0) * n;
  if (x > 0.0) return static_cast<float>(std::sqrt(x / d));
  if (x < 0.0) return static_cast<float>(-std::sqrt(-x / d));
  return 0.0f;
}

void CoaddTile::product(CoaddProduct which, std::vector<float>* out) const {
  const std::size_t n = used_.size();
  out->resize(n);
  float* o = out->data();
  // Guards the loop below against indexing a sum that reset() left empty; the image and coverage
  // sums are kept in every run.
  const bool kept = (which != CoaddProduct::kUncertainty || !weight_.empty()) &&
                    (which != CoaddProduct::kStdUncertainty || !squares_.empty()) &&
                    (which != CoaddProduct::kExpCoverage || !exposure_.empty());
  if (!kept) {  // a product of sums this run does not keep
    std::fill(out->begin(), out->end(), which == CoaddProduct::kExpCoverage ? 0.0f : kNaN);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const bool reached = used_[i] != 0;
    switch (which) {
      case CoaddProduct::kImage: o[i] = reached ? image_at(i) : kNaN; break;
      case CoaddProduct::kUncertainty: o[i] = reached ? uncertainty_at(i) : kNaN; break;
      case CoaddProduct::kStdUncertainty: o[i] = reached ? std_uncertainty_at(i) : kNaN; break;
      // No test of `reached` is needed here or below, because untouched pixels still hold the 0
      // set by reset().
      case CoaddProduct::kCoverage: o[i] = static_cast<float>(cov_[i]); break;
      case CoaddProduct::kExpCoverage: o[i] = static_cast<float>(exposure_[i]); break;
    }
  }
}

CoverageStats CoaddTile::coverage_stats(std::vector<float>* scratch) const {
  scratch->clear();
  CoverageStats st;
  for (double c : cov_) {
    // Narrowing first makes the statistics see the same floats as the coverage product, including
    // tiny sums that become 0.
    const float v = static_cast<float>(c);
    if (v == 0.0f || iznanf(v)) continue;
    scratch->push_back(v);
    st.min = std::min(st.min, v);
    st.max = std::max(st.max, v);
  }
  const std::size_t n = scratch->size();
  if (n == 0) return st;
  auto mid = scratch->begin() + static_cast<long>(n / 2);
  std::nth_element(scratch->begin(), mid, scratch->end());
  if (n % 2 == 1) {
    st.median = *mid;
  } else {
    // After nth_element nothing before `mid` exceeds it, so the largest of that part is the lower
    // middle value. For 5, 1, 3, 2 `mid` is 3 and `lower` is 2, giving 2.5.
    const float lower = *std::max_element(scratch->begin(), mid);
    st.median = static_cast<float>(0.5 * (static_cast<double>(lower) + *mid));
  }
  return st;
}
