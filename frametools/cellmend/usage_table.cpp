// cellmend's command-line table: its usage text and the options it knows.
#include "frametools/cellmend/cellmend.h"
#include "pixcore/tool_usage.h"

namespace cellmend {

// The table is built on the first call and then shared by reference, so callers must not expect a
// fresh copy.
const pixcore::ToolUsage& usage_table() {
  using namespace pixcore::usage;
  // The groups are joined in the order given. The default of 8 is a literal in this text while the
  // mode's comes from a constant, so changing the pixel default means editing here too.
  static const pixcore::ToolUsage table(join({
      {
          namelist_flag(),
          parameter(kInput, kRequired),
          parameter(kOutput, kOptional),
          parameter(kBadMask, kOptional),
          parameter(kBadMaskValue, kOptional),
          parameter(kLog, kOptional),
          parameter(kAncillary, kOptional),
          parameter(kNMasks, kOptional),
          with_default(kMinNumberPixels, "Optional, the default is %d", 8),
          with_default(kReplacementMode, "Optional, the default is %s", kRandomReplacement),
          numbered(kMask, format("# runs from 1 to %s", kNMasks[0])),
          numbered(kMaskValue, format("Required for each %s#", kMask[0])),
      },
      closing_flags(),
  }));
  return table;
}

}  // namespace cellmend
