// Position refinement: the final links turned into merged sources, each
// position the inverse-covariance weighted mean of its members, with the
// confusion characters of merged and single sources, sorted on the long
// axis.
#pragma once

#include <vector>

#include "merge/colorlink/colorlink_candidates.h"
#include "merge/colorlink/colorlink_files.h"
#include "merge/colorlink/colorlink_sources.h"

constexpr int kNoMember = -999;

struct MergedSource {
  double x = 0.0, y = 0.0;
  double sigma_x = 0.0, sigma_y = 0.0;
  double sigma_xy = 0.0;  // signed square root of the covariance
  char cnf[43] = "000000000000000000000000000000000000000000";
  int member[kColorlinkMaxBands] = {kNoMember, kNoMember, kNoMember, kNoMember,
                                    kNoMember, kNoMember, kNoMember};
};

// The merged sources of a run. The list grows with the sources built: a
// run can make up to half the sum of all band counts of them.
struct ColorlinkMerged {
  std::vector<MergedSource> list;
  int absorbed = 0;  // sources that joined a merged source beyond its first
};

// A position and its covariance: the running estimate of a merged source.
struct PositionEstimate {
  double x = 0.0, y = 0.0, vxx = 0.0, vyy = 0.0, vxy = 0.0;
};

// calc_inv: the inverse of (vxx, vyy, vxy). Result 0, with the counted
// error printed, when the determinant is at most Epsilon (signed: a
// negative determinant fails too).
int calc_inv(double vxx, double vyy, double vxy, double* ixx, double* iyy, double* ixy);

// do_pairwise_refinement: `est` becomes the inverse-covariance weighted
// mean of itself and `other`, with the covariance of that mean. Result 0
// when an inverse fails.
int do_pairwise_refinement(PositionEstimate* est, const PositionEstimate& other);

// confusion_char: '0'..'9' for counts 0..9, 'X' for 10 or more.
char confusion_char(int count);

// position_refinement: every source with a link into a later band seeds a
// merged source that its linked sources join; the sources that stay
// single get their confusion characters; the merged sources end sorted.
//   Result: 1, or 0 when a refinement failed (message printed)
int position_refinement(const ColorlinkTraceIds& trace, ColorlinkSources* sources,
                        MergeCandidateArray* cells, ColorlinkMerged* merged);

// sort_merged_sources: ascending on the long-axis coordinate; equal
// coordinates keep their order.
void sort_merged_sources(std::vector<MergedSource>* list);
