// cellspan's command-line table: its usage text and the options it knows.
#include "frametools/cellspan/cellspan.h"
#include "pixcore/tool_usage.h"

namespace cellspan {

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid and every call gives the same object.
const pixcore::ToolUsage& usage_table() {
  using namespace pixcore::usage;
  // The groups are joined in the order given here. The usage text that cellspan_errors_test.cpp
  // looks for has the same order and wording, blanks at line ends included, so a change here needs
  // the same change there.
  static const pixcore::ToolUsage table(join({
      {
          namelist_flag(),
          parameter(kInput, kRequired),
          parameter(kInputTable, kOptional),
          parameter(kOutput, kRequired),
          parameter(kRelativeOutput, kOptional),
          parameter(kLog, kOptional),
          parameter(kAncillary, kOptional),
      },
      closing_flags(),
      {
          line(" The program produces the area map corresponding to the input array\n"),
          line(" The area corrections are based on the CD matrix and the distortion "
               "coefficients\n"),
          line(" The units of the output image are arcsec^2\n"),
          line(" assuming that the CD matrix is in the units of degrees. \n"),
          line(" It also produces the relative area map of the ratio of input array pixel "
               "areas\n"),
          line(" to the area of the rectangular pixel with the CDELT1 and CDELT2 of the input "
               "array\n"),
      },
  }));
  return table;
}

}  // namespace cellspan
