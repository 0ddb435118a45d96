#include "merge/colorlink/colorlink_merge.h"

#include <cstdio>

#include "merge/colorlink/colorlink_chains.h"
#include "merge/colorlink/colorlink_dump.h"
#include "merge/colorlink/colorlink_linkage.h"
#include "merge/colorlink/colorlink_messages.h"

int do_colorlink_proc(const std::string& dump_base, const ColorlinkSources& sources,
                      const ColorlinkBpru& bpru, const ColorlinkTraceIds& trace,
                      MergeCandidateArray* cells, int* warning) {
  if (verbose_mode > 0) std::printf("\nPerform COLORLINK processing.\n");
  if (!cells->allocate(sources.nbands, sources.maxsrc)) return 0;
  colorlink_timing("Cross-band linkage started");
  const int linked = cross_band_linkage(sources, &bpru, trace, cells);
  colorlink_timing("Cross-band linkage completed");
  if (linked == 0) return 0;
  if (dump_option != 0 && generate_dump_output(dump_base, sources, *cells) == 0) return 0;
  colorlink_timing("Inconsistent-chain proc. started");
  const int chained = inconsistent_chain_proc(sources, trace, cells);
  colorlink_timing("Inconsistent-chain proc. completed");
  if (chained == 0) return 0;
  if (warning_flag_proc != 1) *warning = warning_flag_proc;
  return 1;
}
