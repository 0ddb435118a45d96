// tilelink's command-line table: its usage text and the options it knows.
#include "pixcore/tool_usage.h"
#include "pointsource/tilelink/tilelink.h"

namespace tilelink {

const pixcore::ToolUsage& usage_table() {
  using namespace pixcore::usage;
  // Built on the first call and kept for the rest of the run, so the returned reference stays
  // valid. The entries repeat the order of USAGE; a new option needs a line here, one there and a
  // name in kKnown.
  static const pixcore::ToolUsage table(join({
      {
          namelist_flag(),
          parameter(kImageList, kRequired),
          parameter(kDetectList, kRequired),
          parameter(kMapName, kRequired),
          parameter(kGrf, "Required if "),
          parameter(kUserInput, "Required if user input table "),
          with_default(kEdge, "Optional, default is %d", 0),
          parameter(kRefined, kOptional),
          parameter(kLog, kOptional),
          parameter(kAncillary, kOptional),
      },
      closing_flags(),
  }));
  return table;
}

}  // namespace tilelink
