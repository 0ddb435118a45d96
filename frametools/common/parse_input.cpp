/*
 * Lets each image parse its own file name, input first.
 */
#include "frametools/common/parse_input.h"

namespace frametools {

void Parse_Input(pixcore::FitsInputImage& input, pixcore::FitsOutputImage& output) {
  input.Parse();
  output.Parse();
}

}  // namespace frametools
