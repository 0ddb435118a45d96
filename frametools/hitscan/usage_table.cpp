// hitscan's command-line table: its usage text and the options it knows.
#include "frametools/hitscan/hitscan.h"
#include "pixcore/tool_usage.h"

namespace hitscan {

// Hands out one shared table, so the text that USAGE prints and the names that
// CheckForUnknownArguments accepts come from the same entries. That lookup passes the argument
// without its leading dash. The reference stays valid until static objects are destroyed at exit,
// and callers do not own the table.
const pixcore::ToolUsage& usage_table() {
  using namespace pixcore::usage;
  // Built on the first call and reused afterwards. Each default's type goes with its conversion: 3
  // with %d, 1.5 and 4.0 with %f, a string with %s. Streakness is formatted by hand because its
  // text takes three numbers, the default 1.0 and the range 0.0 to 2.0.
  static const pixcore::ToolUsage table(join({
      {
          namelist_flag(),
          parameter(kImage, kRequired),
          parameter(kStatusMask, kOptional),
          parameter(kRadHitMask, kRequired),
          parameter(kRadHitBit, kRequired),
          with_default(kMaxArea, "Optional, default is %d", 3),
          with_default(kMinArea, "Optional, default is %d", 5),
          with_default(kDetectSmall, "Optional, default is %d", 1),
          with_default(kDetectStreak1, "Optional, default is %d", 0),
          with_default(kDetectStreak2, "Optional, default is %d", 0),
          with_default(kStreakThickness, "Optional, default is %f", 1.5),
          with_default(kStreakRectangle, "Optional, default is %f", 4.0),
          line(kStreakness, format("       -%s %s (Optional, default is %f,\n"
                                   "              the range is from %f to %f)\n",
                                   kStreakness[1], kStreakness[0], 1.0, 0.0, 2.0)),
          with_default(kSegmentationThreshold, "Optional, default is %f", 3.0),
          with_default(kRadhitThreshold, "Optional, default is %f", 6.0),
          with_default(kInputType, "Optional, the choices are %s (default) and snr_input",
                       kImageInput),
          parameter(kLog, kOptional),
          parameter(kAncillary, kOptional),
          parameter(kNMasks, kOptional),
          numbered(kMask, format("# runs from 1 to %s", kNMasks[0])),
          numbered(kMaskValue, format("Required for each %s#", kMask[0])),
          with_default(kNeighborType, "Optional, the choices are %s (default) and sides_and_corners",
                       frametools::kSidesOnly),
      },
      closing_flags(),
  }));
  return table;
}

}  // namespace hitscan
