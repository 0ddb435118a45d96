// Cross-band linkage: for every source of every band, the sources of each
// other band inside its box window that pass the chi-square test, ranked
// into the merge-candidate cells.
#pragma once

#include "merge/colorlink/colorlink_candidates.h"
#include "merge/colorlink/colorlink_files.h"
#include "merge/colorlink/colorlink_sources.h"

// cross_band_linkage: fills every cell. The pairs examined, and their
// order, are those of a sweep along the long axis over each other band;
// the search itself looks only into the strips of the other axis beside
// the seed's.
//   Result: 1, or 0 when a status value is unknown or a cell operation fails
int cross_band_linkage(const ColorlinkSources& sources, const ColorlinkBpru* bpru,
                       const ColorlinkTraceIds& trace, MergeCandidateArray* cells);

// status_check: the status measure of a pair under status_check_flag, or
// -1 with the message printed.
int status_check(const OrlixRecord& seed, const OrlixRecord& cand);

// check_merge_threshold: ranks a candidate of chi-square `chisq` into
// `cell`; prints its trace texts while *trace_flag is 1 and leaves it at
// -1, -2 or -3 when candidates were demoted. Result: 1, or 0 when a cell
// operation fails.
int check_merge_threshold(int cand_index, float chisq, float pschisq, MergeCandidate* cell,
                          int* trace_flag);
