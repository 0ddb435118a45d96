// flat's command-line table: its usage text and the options it knows. The
// usage text shows no -vv, so the unknown-argument check warns about it
// (the flag still works).
#include "frametools/flat/flat.h"
#include "pixcore/tool_usage.h"

namespace flat {

const pixcore::ToolUsage& usage_table() {
  using namespace pixcore::usage;
  static const pixcore::ToolUsage table(join({
      {
          namelist_flag(),
          parameter(kImageList, kOptional),
          parameter(kMedianList, kOptional),
          parameter(kOutputList, kOptional),
          parameter(kPMask, kOptional),
          parameter(kFlatField, kOptional),
          parameter(kFlatFieldUnc, kOptional),
          parameter(kFlatFieldCov, kOptional),
          parameter(kPMaskValue, "Namelist or required if P-mask file is given"),
          parameter(kNMasks, "Optional, doesnot include PMask"),
          numbered(kMaskList, format("# runs from 1 to %s", kNMasks[0])),
          numbered(kMaskValue, format("Required for each %s#", kMaskList[0])),
          with_default(kCalibration, "Optional, the default is %s", kDefaultCalibration),
          with_default(kMode, "Optional, the default is %s", kDefaultMode),
          with_default(kTop, "Optional, the default is %f", kDefaultTop),
          with_default(kBottom, "Optional, the default is %f", kDefaultBottom),
          parameter(kLog, kOptional),
          parameter(kAncillary, kOptional),
          parameter(kGlazeset, kOptional),
          parameter(kGlazesetBit, kOptional),
      },
      closing_flags(false),
  }));
  return table;
}

}  // namespace flat
