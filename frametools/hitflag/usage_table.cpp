// hitflag's command-line table: its usage text and the options it knows.
#include "frametools/hitflag/hitflag.h"
#include "pixcore/tool_usage.h"

namespace hitflag {

const pixcore::ToolUsage& usage_table() {
  using namespace pixcore::usage;
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // and later calls give the same table. hitflag's own entries are passed to join first and the
  // closing flags last.
  static const pixcore::ToolUsage table(join({
      {
          namelist_flag(),
          parameter(kMask, kRequired),
          parameter(kImage, kRequired),
          parameter(kTable, kRequired),
          parameter(kCompleteTable, kOptional),
          parameter(kBitPattern, kRequired),
          with_default(kMinArea, "Optional, default is %d", 5),
          parameter(kLog, kOptional),
          parameter(kAncillary, kOptional),
          with_default(kNeighborType, "Optional, the choices are %s (default) and sides_and_corners",
                       frametools::kSidesOnly),
      },
      closing_flags(),
  }));
  return table;
}

}  // namespace hitflag
