// The merge driver: the merge steps in order over the merge-candidate
// cells.
#pragma once

#include <string>

#include "merge/colorlink/colorlink_candidates.h"
#include "merge/colorlink/colorlink_files.h"
#include "merge/colorlink/colorlink_sources.h"

// do_colorlink_proc: allocates the cells, links the bands, writes the dump
// tables when a dump was asked for and makes every link reciprocal; with
// three or more bands it then removes excess links and rejects the groups
// that are not fully interlinked. The later steps follow as they are
// built. `cells` holds the cells afterwards (for the steps and tests that
// read them).
//   Returned: warning  -1 when a step printed a warning, else unchanged
//   Result:   1, or 0 when a step failed (message printed)
int do_colorlink_proc(const std::string& dump_base, const ColorlinkSources& sources,
                      const ColorlinkBpru& bpru, const ColorlinkTraceIds& trace,
                      MergeCandidateArray* cells, int* warning);
