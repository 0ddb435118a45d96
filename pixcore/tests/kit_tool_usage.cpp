// kittool's table and the two set-up hooks over it.
#include "pixcore/namelist.h"
#include "pixcore/tests/kit_tool.h"
#include "pixcore/tool_usage.h"

namespace kittool {

// Builds the tool's usage table from groups of entries and hands it to the set-up hooks through
// the macro at the end. The entries take their names and defaults from the shared header.
const pixcore::ToolUsage& usage_table() {
  using namespace pixcore::usage;
  // Built on the first call only; being static, it outlives the call, so the returned reference
  // stays valid.
  static const pixcore::ToolUsage table(join({
      {
          namelist_flag(),
          parameter(kImageList, kRequired),
          with_default(kOutputName, "Optional, default is %s", kDefaultOutput),
          with_default(kWidth, "Optional, default is %d", kDefaultWidth),
          with_default(kScale, "Optional, default is %f", kDefaultScale),
      },
      masks(kPMask, kPMaskValue, kNMasks, kMask, kMaskValue),
      {
          line(kRandom, "       -random  (Optional: a random start) \n"),
          line("       The start is the same for every run without it\n"),
          hidden(kMode),
          parameter(kLog, kOptional),
          parameter(kAncillary, kOptional),
      },
      closing_flags(),
  }));
  return table;
}

}  // namespace kittool

PIXCORE_USAGE_HOOKS(kittool::usage_table())
