// glitchscan's command-line table: its usage text and the options it knows.
#include "frametools/glitchscan/glitchscan.h"
#include "pixcore/tool_usage.h"

namespace glitchscan {

namespace {

// Builds the condition text for two parameters that can stand in for each other. The table calls
// it crosswise: kMaxBleedMinLinePortion is shown with the name of kMinFlux and the reverse, so a
// renamed descriptor changes its partner's text too.
std::string alternative(char const* other) {
  return pixcore::usage::format("Namelist or required if %s is not given", other);
}

}  // namespace

// The table is a function-local static: it is built on the first call, and later calls return a
// reference to the same object. Lines that spell out a parameter take index 1 of its descriptor
// after the dash and index 0 as its name.
const pixcore::ToolUsage& usage_table() {
  using namespace pixcore::usage;
  // -nmask is shown but is not among the options the warning check knows.
  static const pixcore::ToolUsage table({
      namelist_flag(),
      parameter(kInput, kRequired),
      parameter(kOutputMask, kRequired),
      with_default(kMuxBleedBit, "Optional, default is %d", 1),
      with_default(kColumnPullupBit, "Optional, default is %d", 0),
      parameter(kColumnPullupThreshold, kRequired),
      parameter(kMinLinePortion, kRequired),
      parameter(kMaxBleedMinLinePortion, alternative(kMinFlux[0])),
      parameter(kMinFlux, alternative(kMaxBleedMinLinePortion[0])),
      parameter(kBottomMuxBleedThreshold, kRequired),
      parameter(kTopMuxBleedThreshold, kRequired),
      parameter(kDoColumnPullup, kOptional),
      parameter(kDoMuxBleed, kOptional),
      parameter(kLog, kOptional),
      parameter(kAncillary, kOptional),
      line(format("       -%s %s (Optional)\n", kNMasks[1], kNMasks[0])),
      numbered(kMask, format("# runs from 1 to %s", kNMasks[0])),
      numbered(kMaskValue, format("Required for each %s#", kMask[0])),
      debug_flag(),
      verbose_flag(),
      superverbose_flag(),
  });
  return table;
}

}  // namespace glitchscan
