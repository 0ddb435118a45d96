// Excess-linkage processing (three or more bands): every group of sources
// connected by links in which some band has two or more sources loses its
// weakest link until each band has at most one source in it.
#pragma once

#include <vector>

#include "merge/colorlink/colorlink_candidates.h"
#include "merge/colorlink/colorlink_files.h"
#include "merge/colorlink/colorlink_sources.h"

// One link of a group, the lower band first, with the first-choice
// pseudo-chi-square of the cell it was read from; `far_end` (1 or 2) is the
// end the walk reached through it (the end its trace line names).
struct ExcessLink {
  int band1 = 0, source1 = 0, band2 = 0, source2 = 0;
  float pschisq = kNoChiSquare;
  int far_end = 2;
};

// excess_linkage_proc: every source with a link is the seed of its group,
// examined until it has no excess.
//   Result: 1, or 0 when breaking a link fails
int excess_linkage_proc(const ColorlinkSources& sources, const ColorlinkTraceIds& trace,
                        MergeCandidateArray* cells);

// find_max_count: the largest number of distinct sources one band has in
// the links (-1 for no band). The band tables grow with the group.
int find_max_count(int nbands, const std::vector<ExcessLink>& links);

// colorlink_srcid: the srcid (IDNum for survey lists) of source k of band b.
inline int colorlink_srcid(const ColorlinkSources& s, int b, int k) {
  return s.quarn.empty() ? s.orlix_at(k, b).srcid : s.quarn_at(k, b).IDNum;
}
