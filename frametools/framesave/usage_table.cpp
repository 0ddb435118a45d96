// framesave's command-line table: its usage text and the options it knows.
#include "frametools/framesave/framesave.h"
#include "pixcore/tool_usage.h"

namespace framesave {

const pixcore::ToolUsage& usage_table() {
  using namespace pixcore::usage;
  static const pixcore::ToolUsage table(join({
      {
          namelist_flag(),
          parameter(kInput, kRequired),
          parameter(kMode, kRequired),
          parameter(kOutput, kRequired),
          parameter(kPixelValue, kRequired),
          parameter(kLog, kOptional),
          parameter(kAncillary, kOptional),
      },
      closing_flags(),
  }));
  return table;
}

}  // namespace framesave
