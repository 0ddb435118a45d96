/*
 * Runs the merge steps in a fixed order over one shared set of cells: linkage fills them, and the
 * later steps edit them in place, each relying on what the one before left. A step that returns 0
 * ends the run at once, with the cells as they stood. Each step's result is tested only after its
 * completion time is logged, so that line appears for a failed step too.
 */
#include "merge/colorlink/colorlink_merge.h"

#include <cstdio>

#include "merge/colorlink/colorlink_chains.h"
#include "merge/colorlink/colorlink_dump.h"
#include "merge/colorlink/colorlink_excess.h"
#include "merge/colorlink/colorlink_linkage.h"
#include "merge/colorlink/colorlink_messages.h"
#include "merge/colorlink/colorlink_rejection.h"

namespace {

// Excess linkage, then linkage rejection (three or more bands).
int link_groups(const ColorlinkSources& sources, const ColorlinkBpru& bpru,
                const ColorlinkTraceIds& trace, MergeCandidateArray* cells) {
  colorlink_timing("Excess-linkage proc. started");
  const int excess = excess_linkage_proc(sources, trace, cells);
  colorlink_timing("Excess-linkage proc. completed");
  if (excess == 0) return 0;
  colorlink_timing("Linkage-rejection proc. started");
  const int rejected = linkage_rejection_proc(sources, bpru, trace, cells);
  colorlink_timing("Linkage-rejection proc. completed");
  return rejected;
}

}  // namespace

int do_colorlink_proc(const std::string& dump_base, const ColorlinkSources& sources,
                      const ColorlinkBpru& bpru, const ColorlinkTraceIds& trace,
                      MergeCandidateArray* cells, int* warning) {
  if (verbose_mode > 0) std::printf("\nPerform COLORLINK processing.\n");
  if (!cells->allocate(sources.nbands, sources.maxsrc)) return 0;
  colorlink_timing("Cross-band linkage started");
  const int linked = cross_band_linkage(sources, &bpru, trace, cells);
  colorlink_timing("Cross-band linkage completed");
  if (linked == 0) return 0;
  // Must stay ahead of the chain step, which may already change the cells.
  if (dump_option != 0 && generate_dump_output(dump_base, sources, *cells) == 0) return 0;
  colorlink_timing("Inconsistent-chain proc. started");
  const int chained = inconsistent_chain_proc(sources, trace, cells);
  colorlink_timing("Inconsistent-chain proc. completed");
  if (chained == 0) return 0;
  // With two bands, reciprocal first choices already pair one source with one, so no group can
  // hold excess.
  if (sources.nbands > 2 && link_groups(sources, bpru, trace, cells) == 0) return 0;
  // A value of 1 leaves *warning alone, so a warning the caller already holds survives; the
  // failure returns above never reach this.
  if (warning_flag_proc != 1) *warning = warning_flag_proc;
  return 1;
}
