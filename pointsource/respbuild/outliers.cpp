// Outlying samples: the stamps' pixel-scale grids compared offset by
// offset with a robust mean, stamps with too many outlying samples
// rejected, and the pixels under the others rejected and repaired.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "pixcore/chains.h"
#include "pixcore/status.h"
#include "pointsource/respbuild/grid_walk.h"
#include "pointsource/respbuild/respbuild.h"
#include "pointsource/respbuild/stack_memory.h"

namespace respbuild {

namespace {

// Starting distance of the search for the closest pair: values lying this far apart or more never
// form a pair.
constexpr double kNoPair = 10000000.0;
constexpr int kMaxWindowTries = 10000;

// The midpoint of the closest pair of distinct non-NaN values `gap`
// apart in input order, when closer than *a.
void closest_pair(const double* v, int n, int gap, double* a, double* centre) {
  for (int i = gap; i < n; ++i) {
    if (std::isnan(v[i]) || std::isnan(v[i - gap])) continue;
    const double d = std::fabs(v[i] - v[i - gap]);
    // Equal values are passed over: a spacing of 0 would beat every other pair and give the window
    // no width.
    if (d > 0.0 && d < *a) {
      *a = d;
      *centre = 0.5 * (v[i] + v[i - gap]);
    }
  }
}

}  // namespace

// *mean is input as well as output: without a distinct pair the incoming value stays as the window
// centre. Entries of `indices` must be positive on entry, since a negative sign is the mark.
// Example with x = 1: 1, 5, 1.2, 9 has its closest pair at gap 2 (1 and 1.2), so the centre is
// 1.1, a is 0.2 and the window 0.3 to 1.9; 5 and 9 are marked and the mean of the rest is 1.1.
int MeanSigmaSetwithOutlier(const double* values, int n, double x, double* mean, double* sigma,
                            int* indices) {
  if (n <= 1) {
    *mean = *sigma = n == 1 ? values[0] : 0.0;
    return 0;
  }
  double a = kNoPair;
  closest_pair(values, n, 1, &a, mean);
  closest_pair(values, n, 2, &a, mean);
  // The half-width unit is at least 5% of the centre, so two nearly equal values cannot shrink the
  // window to almost nothing.
  a = std::max(a, 0.05 * std::fabs(*mean));
  double lo = 0.0, hi = 0.0;
  for (int attempt = 1;; ++attempt) {
    lo = *mean - n * x * a;
    hi = *mean + n * x * a;
    int inside = 0;
    for (int i = 0; i < n; ++i) inside += values[i] >= lo && values[i] <= hi ? 1 : 0;
    a *= 2.0;
    // The half is an integer division: of 5 values, 2 inside are enough. Otherwise the window is
    // retried at twice the width.
    if (inside >= n / 2) break;
    if (attempt == kMaxWindowTries) return 1;
  }
  double sum = 0.0, squares = 0.0;
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    const double v = values[i];
    // NaN fails both comparisons, so it needs its own test to be marked and kept out of the sums.
    if (std::isnan(v) || v < lo || v > hi) {
      indices[i] = -indices[i];
      continue;
    }
    sum += v;
    squares += v * v;
    ++kept;
  }
  *mean = kept > 0 ? sum / kept : 0.0;
  *sigma = kept > 0 ? std::sqrt(std::max(0.0, squares / kept - *mean * *mean)) : 0.0;
  if (pixcore::object::Stat.very_verbose) {
    // a was doubled once more after the accepted window was set; a / 2 is the value that window
    // used.
    std::printf("Mean/sigma = %f better_sigma/sigma = %f\n", *mean / *sigma, (n * a / 2) / *sigma);
    for (int i = 0; i < n; ++i) {
      if (indices[i] < 0) std::printf("Image %d has an outlier %f\n", i, values[i]);
    }
  }
  return 0;
}

// `mark` gets the samples that the usable stamps hold at one offset and reports outliers by
// negating their image numbers; it must keep their order, because index_image is read back by
// position.
template <class Mark>
void ImageStack::MarkOffsets(Mark&& mark) {
  const size_t n = static_cast<size_t>(image_count);
  std::vector<double> values;
  std::vector<int> image_indices, index_image;
  allocate_or_fail(this, values, n, 0.0, "double ImageStack");
  allocate_or_fail(this, image_indices, n, 0, "image_indices ImageStack");
  allocate_or_fail(this, index_image, n, 0, "index_image ImageStack");
  for (int dy = -(out_prf_y / 2); dy <= out_prf_y / 2; ++dy) {
    for (int dx = -(out_prf_x / 2); dx <= out_prf_x / 2; ++dx) {
      int count = 0;
      for (size_t s = 0; s < n; ++s) {
        if (bad_image_index[s] != 0 || prf[s].empty()) continue;
        if (std::abs(dx) > prf_x[s] / 2 || std::abs(dy) > prf_y[s] / 2) continue;
        // Offsets count from the grid centre. On a 5 x 3 grid, dx = -1, dy = 1 gives (1 + 1) * 5 -
        // 1 + 2 = 11.
        const int element = (dy + prf_y[s] / 2) * prf_x[s] + dx + prf_x[s] / 2;
        values[static_cast<size_t>(count)] = prf[s][static_cast<size_t>(element)];
        // Numbered from 1, so that the first stamp can carry a minus sign too.
        image_indices[static_cast<size_t>(count)] = static_cast<int>(s) + 1;
        index_image[static_cast<size_t>(count)] = element;
        ++count;
      }
      mark(values.data(), count, image_indices.data());
      for (int c = 0; c < count; ++c) {
        const int marked = image_indices[static_cast<size_t>(c)];
        if (marked < 0) {
          prf_cov[static_cast<size_t>(-marked - 1)]
                 [static_cast<size_t>(index_image[static_cast<size_t>(c)])] = 0;
        }
      }
    }
  }
  RejectStamps();
}

void ImageStack::RejectStamps() {
  const int floor = Max_Number_Outliers.value;
  const double ratio = Max_Ratio_Outliers.value;
  int rejected = 0;
  for (int s = 0; s < image_count; ++s) {
    const size_t i = static_cast<size_t>(s);
    if (bad_image_index[i] != 0 || prf_cov[i].empty()) continue;
    // The larger of the two limits holds: with a floor of 5 and a ratio of 0.1, a 15 x 15 grid may
    // have 22 zero samples and is rejected at 23.
    const int limit = std::max(floor, static_cast<int>(std::trunc(prf_x[i] * ratio * prf_y[i])));
    // Samples left uncovered by the resampling are 0 as well and count towards the limit.
    const int count =
        static_cast<int>(std::count(prf_cov[i].begin(), prf_cov[i].end(), static_cast<short>(0)));
    if (count > limit) {
      bad_image_index[i] = flag::kTooManyOutliers;
      std::printf("Image #%d is rejected because of %d outliers\n", s + 1, count);
      ++rejected;
    }
  }
  std::printf("The total of %d images rejected\n", rejected);
}

void ImageStack::DetectOutliers() {
  const double x = Outlier_Threshold.value;
  // The mean carried from offset to offset starts at 0.
  double mean = 0.0, sigma = 0.0;
  MarkOffsets([&](const double* values, int count, int* indices) {
    MeanSigmaSetwithOutlier(values, count, x, &mean, &sigma, indices);
  });
}

void ImageStack::DetectOutliersChain() {
  const float x = static_cast<float>(Outlier_Threshold.value);
  pixcore::pixel_chain chain(image_count);
  MarkOffsets([&](const double* values, int count, int* indices) {
    for (int c = 0; c < count; ++c) chain.AddPixel(static_cast<float>(values[c]), c);
    chain.ComputeMedian();
    chain.ComputeSigma();
    chain.MarkStackOutliers(indices, x);
    // One chain serves all offsets, so it is emptied before the next one.
    chain.Reset();
  });
}

int ImageStack::RejectPixels(int n) {
  const size_t i = static_cast<size_t>(n);
  const int width = ImageX[i], height = ImageY[i];
  std::vector<float> weight;
  allocate_or_fail(this, weight, static_cast<size_t>(width) * static_cast<size_t>(height), 0.0f,
                   "weight");
  const float sx = shift_x[i], sy = shift_y[i];
  WalkGrid(n, 0, 0, [&](int l, int j, int m, int k, int, int) {
    if (prf_cov[i][static_cast<size_t>(j) * prf_x[i] + l] != 0) return;
    const size_t p = static_cast<size_t>(k) * width + m;
    // Each outlying sample spreads a weight of 1 over the four pixels it straddles: shifts of 0.25
    // and 0.5 give 0.375, 0.375, 0.125 and 0.125. Neighbouring outliers add up on a shared pixel.
    weight[p] += (1 - sx) * (1 - sy);
    weight[p + static_cast<size_t>(width)] += (1 - sx) * sy;
    weight[p + 1] += sx * (1 - sy);
    weight[p + static_cast<size_t>(width) + 1] += sx * sy;
  });
  const double overlap = Min_Outlier_Overlap.value;
  const int edge = Zero_Edge.value;
  int rejected = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const size_t p = static_cast<size_t>(y) * width + x;
      if (weight[p] > overlap) {
        // NaN is what ReplaceNaNs looks for; the mask stays 0 after the repair, so a later masked
        // resampling still leaves samples touching this pixel uncovered.
        Data[i][p] = std::numeric_limits<float>::quiet_NaN();
        Mask[i][p] = 0;
        // Tested second, so a rejected edge pixel stays NaN for the repair. With a width of 20 and
        // an edge of 2, columns 17 to 19 are zeroed on the right.
        ++rejected;
      } else if (edge > 0 && (x < edge + image_prf_offset_x[i] || x > width - edge - 2 ||
                              y < edge + image_prf_offset_y[i] || y > height - edge - 2)) {
        Data[i][p] = 0.0f;
      }
    }
  }
  return rejected;
}

// Needs the grids and coverage that the outlier search marked, so it must run before new grids are
// placed.
void ImageStack::ProjectOutliers() {
  for (int n = 0; n < image_count; ++n) {
    const size_t i = static_cast<size_t>(n);
    if (bad_image_index[i] != 0 || prf_cov[i].empty()) continue;
    const int rejected = RejectPixels(n);
    // 0, 8 for a rejected pixel in the centre box, or -(i + 16).
    bad_image_index[i] = ReplaceNaNs(Data[i].data(), ImageX[i], ImageY[i], 0);
    std::printf("image %d has %d outliers\n", n, rejected);
  }
}

}  // namespace respbuild
