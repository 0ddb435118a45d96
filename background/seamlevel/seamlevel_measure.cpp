/*
 * Reduces the overlap of two frames to one weight and one right-hand side for the normal
 * equations. measure_pair walks both halves of the box in step, drops pixels with a NaN value or
 * an unusable variance, and sums the weights 1/v. Mean mode adds each weighted difference as it
 * goes; median mode collects the values in the caller's scratch arrays and takes both medians at
 * the end. first_valid_pixel asks only whether one usable pixel exists and stops at the first.
 */
#include "background/seamlevel/seamlevel_measure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kDefaultVariance = 2.0;

std::size_t at(const FrameData& f, int x, int y) {
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(f.nx) +
         static_cast<std::size_t>(x);
}

// The variance of a pixel pair with uncertainties ua, ub; NaN when the
// pixel is not used.
double pixel_variance(float ua, float ub, bool one_enough) {
  const bool na = std::isnan(ua), nb = std::isnan(ub);
  // Uncertainties 3 and 4 give 9 + 16 = 25; a NaN beside a 3 gives 18 if one is enough, else NaN.
  if (!na && !nb) return static_cast<double>(ua) * ua + static_cast<double>(ub) * ub;
  if (!one_enough || (na && nb)) return std::nan("");
  const double u = na ? ub : ua;
  return 2.0 * u * u;
}

void print_zero_variance(const PairRules& r, std::size_t ia, std::size_t ib, float xa, float xb,
                         float ua, float ub) {
  if (r.mode != PairMode::kMean) return;
  if (r.sparse_warning) std::printf("WARNING: Unc's = 0 in overlap area, not an allowed value. \n");
  std::printf("img %d ovlp %d indxi %d indxo %d\n", r.first_index, r.second_index,
              static_cast<int>(ia), static_cast<int>(ib));
  std::printf("img %f ovlp %f unc %f ovlpu %f\n", xa, xb, ua, ub);
}

}  // namespace

float median_of(std::vector<float>* values) {
  std::vector<float>& v = *values;
  const std::size_t n = v.size(), mid = n / 2;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
  const float upper = v[mid];
  if (n % 2 == 1) return upper;
  // nth_element leaves nothing larger than upper before mid, so the lower middle value is the
  // maximum of that half: 4, 1, 3, 2 gives upper 3, lower 2 and the median 2.5.
  const float lower = *std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid));
  return (lower + upper) / 2.0f;
}

PairMeasure measure_pair(const FrameData& a, const FrameData& b, const OverlapBox& box,
                         const PairRules& r, MedianScratch* scratch) {
  PairMeasure m;
  // Only the first frame is asked, so both frames must hold uncertainties or neither.
  const bool with_unc = !a.uncs.empty();
  const bool median = r.mode == PairMode::kMedian;
  if (median) {
    scratch->first.clear();
    scratch->second.clear();
  }
  const int w = box.first.width(), h = box.first.height();
  for (int dy = 0; dy < h; ++dy) {
    for (int dx = 0; dx < w; ++dx) {
      const std::size_t ia = at(a, box.first.x0 + dx, box.first.y0 + dy);
      const std::size_t ib = at(b, box.second.x0 + dx, box.second.y0 + dy);
      const float xa = a.values[ia], xb = b.values[ib];
      if (std::isnan(xa) || std::isnan(xb)) continue;
      double v = kDefaultVariance;
      if (with_unc) {
        v = pixel_variance(a.uncs[ia], b.uncs[ib], r.one_unc_enough && !median);
        if (std::isnan(v)) continue;
        // A zero variance would make the weight infinite and spoil both sums for the whole pair.
        if (v == 0.0) {
          print_zero_variance(r, ia, ib, xa, xb, a.uncs[ia], b.uncs[ib]);
          continue;
        }
      }
      const double weight = 1.0 / v;
      m.weight += weight;
      ++m.used;
      if (median) {
        scratch->first.push_back(xa);
        scratch->second.push_back(xb);
        continue;
      }
      // Values 5 and 3 with variance 2 add 0.5 to the weight and 0.5 * 2 = 1 to rhs.
      m.rhs += weight * (static_cast<double>(xa) - static_cast<double>(xb));
      if (r.verbose) {
        std::printf("indxi %d indxo %d %f %f \n", static_cast<int>(ia), static_cast<int>(ib), xa,
                    xb);
        if (with_unc) std::printf("unc i o %f %f\n", a.uncs[ia], b.uncs[ib]);
      }
    }
  }
  // With no pixel used, median_of would read from an empty vector. Multiplying by the summed
  // weight gives rhs the same form as mean mode's sum.
  if (median && m.used > 0) {
    m.diff = static_cast<double>(median_of(&scratch->first)) -
             static_cast<double>(median_of(&scratch->second));
    m.rhs = m.weight * m.diff;
  }
  return m;
}

bool first_valid_pixel(const FrameData& a, const FrameData& b, const OverlapBox& box) {
  const bool with_unc = !a.uncs.empty();
  const int w = box.first.width(), h = box.first.height();
  for (int dy = 0; dy < h; ++dy) {
    for (int dx = 0; dx < w; ++dx) {
      const std::size_t ia = at(a, box.first.x0 + dx, box.first.y0 + dy);
      const std::size_t ib = at(b, box.second.x0 + dx, box.second.y0 + dy);
      if (std::isnan(a.values[ia]) || std::isnan(b.values[ib])) continue;
      if (!with_unc) return true;
      const float ua = a.uncs[ia], ub = b.uncs[ib];
      if (std::isnan(ua) || std::isnan(ub)) continue;
      if (static_cast<double>(ua) * ua + static_cast<double>(ub) * ub != 0.0) return true;
    }
  }
  return false;
}
