// The merge statistics: for every unconfused merged source and every pair
// of its members, the offset between the two bands, summed per band pair
// and SNR slot, and the statistics file of their means, deviations and
// normalised chi-squares.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "merge/colorlink/colorlink_candidates.h"
#include "merge/colorlink/colorlink_refine.h"
#include "merge/colorlink/colorlink_sources.h"

struct StatisticsCell {
  double sum_dx = 0, sum_dy = 0, sum_dx2 = 0, sum_dy2 = 0;
  double var_dx = 0, var_dy = 0;
  double sum_cx = 0, sum_cy = 0, sum_chisq = 0;
  int nsum = 0;
};

// The cells of every band pair and slot, in one block: slots 0 .. E-1 by
// SNR, slot E the highest, slot E + 1 the Total.
struct StatisticsArray {
  std::size_t rows = 0, slots = 0;
  std::vector<StatisticsCell> cells;
  StatisticsCell& at(std::size_t row, std::size_t slot) { return cells[row * slots + slot]; }
};

// The row of band pair (b1, b2), b1 < b2: 1-2, 1-3, .., 2-3, ...
int statistics_row(int nbands, int b1, int b2);

// find_snr_bin: the slot of an SNR value among the E edges in use.
int find_snr_bin(int edges, float snr);

// The slot labels: "%d-%d", ">=%d" and "Total", blank-padded to 11
// characters or to the longest of them.
std::vector<std::string> statistics_labels(int edges);

// compute_statistics: the statistics file of the merged sources.
//   Result: 1, -1 (written; a warning was printed) or 0 (message printed)
int compute_statistics(const std::string& stat_name, const std::string& output_name,
                       const ColorlinkSources& sources, const ColorlinkBpru& bpru,
                       const MergeCandidateArray& cells, const ColorlinkMerged& merged);
