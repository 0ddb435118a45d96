// hitflag's command-line table: its usage text and the options it knows.
#include "frametools/hitflag/hitflag.h"
#include "pixcore/tool_usage.h"

namespace hitflag {

const pixcore::ToolUsage& usage_table() {
  using namespace pixcore::usage;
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
          frametools::neighbor_usage(kNeighborType),
      },
      closing_flags(),
  }));
  return table;
}

}  // namespace hitflag
