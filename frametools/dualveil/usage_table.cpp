// dualveil's command-line table: its usage text and the options it knows.
// Every image name is required, though the text calls five "Optional".
#include "frametools/dualveil/dualveil.h"
#include "pixcore/tool_usage.h"

namespace dualveil {

const pixcore::ToolUsage& usage_table() {
  using namespace pixcore::usage;
  static const pixcore::ToolUsage table(join({
      {
          namelist_flag(),
          parameter(kLongInput, kRequired),
          parameter(kShortInput, kOptional),
          parameter(kInputDetect, kOptional),
          parameter(kInputDiffDetect, kOptional),
          parameter(kHdrFix, kOptional),
          parameter(kDualveil, kOptional),
          parameter(kLog, kOptional),
          parameter(kAncillary, kOptional),
      },
      closing_flags(),
  }));
  return table;
}

}  // namespace dualveil
