// reachfind's command-line table: its usage text and the options it knows.
#include "pixcore/tool_usage.h"
#include "pointsource/reachfind/reachfind.h"

namespace reachfind {

// Describes reachfind's parameters in one shared table, which the class-library hooks take through
// this function by reference.
const pixcore::ToolUsage& usage_table() {
  using namespace pixcore::usage;
  // The static local is built when control first gets here and lives until the program ends, so
  // the returned reference stays valid. The mask entries take wording from kNMasks[0] and
  // kMask[0], so their text follows those constants.
  static const pixcore::ToolUsage table(join({
      {
          namelist_flag(),
          parameter(kInputImage, "Namelist or required "),
          parameter(kSigmaImage, "Namelist or required "),
          parameter(kCoverageMap, kOptional),
          parameter(kInputTable, "Namelist or required "),
          parameter(kOutputTable, kRequired),
          with_default(kMaxRatio, "Optional, default is %f", kDefaultMaxRatio),
          parameter(kMean, "Optional, default is don't do mean subraction"),
          parameter(kAncillary, kOptional),
          parameter(kLog, kOptional),
          parameter(kNMasks, kOptional),
          numbered(kMask, format("# runs from 1 to %s", kNMasks[0])),
          numbered(kMaskValue, format("Required for each %s#", kMask[0])),
      },
      closing_flags(),
  }));
  return table;
}

}  // namespace reachfind
