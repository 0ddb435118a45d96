// Inconsistent-chain processing: every link (cand[0] of a cell) made
// reciprocal by following chains of first choices and breaking them.
#pragma once

#include "merge/colorlink/colorlink_candidates.h"
#include "merge/colorlink/colorlink_files.h"
#include "merge/colorlink/colorlink_sources.h"

// inconsistent_chain_proc: repeats whole passes until one changes nothing.
//   Result: 1, or 0 when a cell operation or an index conversion fails
int inconsistent_chain_proc(const ColorlinkSources& sources, const ColorlinkTraceIds& trace,
                            MergeCandidateArray* cells);

// calculate_indexes: from other-band index o of band b, the band c it
// names and the other-band index o2 of b seen from c. Result: 1, or 0 with
// the message printed when either lies outside the bands.
int calculate_indexes(int o, int b, int nother, int* o2, int* c);
