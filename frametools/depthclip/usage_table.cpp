// depthclip's command-line table: its usage text and the options it knows.
#include "frametools/depthclip/depthclip.h"
#include "pixcore/tool_usage.h"

namespace depthclip {

const pixcore::ToolUsage& usage_table() {
  using namespace pixcore::usage;
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // and later calls reuse the same table. The threshold entries pass their default constants
  // beside the %f text.
  static const pixcore::ToolUsage table(join({
      {
          namelist_flag(),
          parameter(kInput, kRequired),
          parameter(kOutput, kRequired),
          with_default(kSinglePixelThreshold, "Optional, the default is %f", kDefaultSingle),
          with_default(kBlockPixelThreshold, "Optional, the default is %f", kDefaultBlock),
          parameter(kLog, kOptional),
          parameter(kAncillary, kOptional),
      },
      closing_flags(),
  }));
  return table;
}

}  // namespace depthclip
