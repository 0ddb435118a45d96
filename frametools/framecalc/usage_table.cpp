// framecalc's command-line table: its usage text and the options it knows.
// The usage text shows no -vv, so the unknown-argument check warns about
// it (the flag still works).
#include "frametools/framecalc/framecalc.h"
#include "pixcore/tool_usage.h"

namespace framecalc {

const pixcore::ToolUsage& usage_table() {
  using namespace pixcore::usage;
  // The notes as the tool has always printed them.
  static const char* const kListNote = "Namelist or requried";
  static const pixcore::ToolUsage table(join({
      {
          namelist_flag(),
          parameter(kImageList, kListNote),
          parameter(kSecondList, kOptional),
          parameter(kSecondImage, kOptional),
          parameter(kOutputList, kListNote),
          parameter(kOperation, kRequired),
          parameter(kConstant, "Required if doing a constant op"),
          parameter(kLog, kOptional),
          parameter(kAncillary, kOptional),
      },
      closing_flags(false),
  }));
  return table;
}

}  // namespace framecalc
