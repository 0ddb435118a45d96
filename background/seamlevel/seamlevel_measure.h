// The background difference of one overlapping pair, measured from the
// pixels both regridded frames hold in their overlap: the sum of pixel
// weights and the weighted difference (mean mode) or the difference of the
// two medians (median mode).
#pragma once

#include <cstddef>
#include <vector>

#include "background/seamlevel/seamlevel_overlap.h"

// A regridded frame in memory: nx x ny floats, row-major, and its
// uncertainties (empty without an uncertainty list).
struct FrameData {
  int nx = 0, ny = 0;
  std::vector<float> values, uncs;
};

enum class PairMode { kMean, kMedian };

// How pixels are chosen and what a zero variance prints.
struct PairRules {
  PairMode mode = PairMode::kMean;
  // Sparse mean mode: a pixel with one NaN uncertainty u is used with
  // variance 2u^2.
  bool one_unc_enough = false;
  bool sparse_warning = false;  // the sparse form's warning before the v = 0 lines
  int verbose = 0;
  int first_index = 0, second_index = 0;  // 0-based frame numbers, for the messages
};

// What one pair adds to the normal equations, seen from its first frame.
struct PairMeasure {
  double weight = 0.0;  // W: sum of the used pixels' weights 1/v
  double rhs = 0.0;     // added to b of the first frame; the second gets -rhs
  double diff = 0.0;    // median mode: median(first) - median(second)
  long long used = 0;   // pixels used
};

// Scratch arrays of the median mode, kept between pairs.
struct MedianScratch {
  std::vector<float> first, second;
};

// measure_pair: walks the overlap box row by row, column by column in both
// frames at once.
PairMeasure measure_pair(const FrameData& a, const FrameData& b, const OverlapBox& box,
                         const PairRules& rules, MedianScratch* scratch);

// median_of: the median of values (sorted in place by selection): the
// middle value, or the mean of the two middle ones in single precision.
// Given: values not empty.
float median_of(std::vector<float>* values);

// first_valid_pixel: true when the box holds a pixel whose two values are
// not NaN and, with uncertainties, whose uncertainties are not NaN and not
// both 0.
bool first_valid_pixel(const FrameData& a, const FrameData& b, const OverlapBox& box);
