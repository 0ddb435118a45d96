// starodds' command-line table: its usage text and the options it knows.
#include "pixcore/tool_usage.h"
#include "pointsource/starodds/starodds.h"

namespace starodds {

// Describes the command line once, for both the usage text and the check for unknown options,
// which usage.cpp hooks up through PIXCORE_USAGE_HOOKS. Entries are built from the option
// constants and default values of starodds.h, so a changed switch or default shows up in the text
// without an edit here. Where the helpers' wording does not fit, a line is formatted by hand, with
// element 1 of the option as the switch and element 0 as its name.
const pixcore::ToolUsage& usage_table() {
  using namespace pixcore::usage;
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // for callers that hold on to it.
  static const pixcore::ToolUsage table(join({
      {
          namelist_flag(),
          with_default(kMode, "Optional, the default is %s", kPrfMode),
          parameter(kNoiseType,
                    format("Options are %s (default)  and %s", kExternalNoise, kInternalNoise)),
          parameter(kInput, kRequired),
          with_default(kApriori, "Optional, the default is %g", kDefaultApriori),
          parameter(kZeroBack, "Optional,by default not set"),
          parameter(kMapOutput, kOptional),
          // The filtered image's line lacks its closing parenthesis.
          line(kFilteredOutput,
               format("       -%s %s (Optional\n", kFilteredOutput[1], kFilteredOutput[0])),
          parameter(kSigma, kRequired),
          parameter(kPrfInput, kRequired),
          line(kPrfOutput, format("       -%s %s  (Optional, *.fits will output FITS file, \n"
                                  "      *.tbl will output TARN table file,otherwise no output)\n",
                                  kPrfOutput[1], kPrfOutput[0])),
          with_default(kPrfXsize, "Optional, the default is %d", 0),
          with_default(kPrfYsize, "Optional, the default is %d", 0),
          with_default(kOption, "Optional, the choices are 1 or 2, the default is %d",
                       kDefaultOption),
          parameter(kPrfXFactor, kRequired),
          parameter(kPrfYFactor, kRequired),
          parameter(kNMasks, kOptional),
          numbered(kMask, format("# runs from 1 to %s", kNMasks[0])),
          numbered(kMaskValue, format("Required for each %s#", kMask[0])),
          parameter(kLog, kOptional),
          parameter(kAncillary, kOptional),
      },
      closing_flags(),
  }));
  return table;
}

}  // namespace starodds
