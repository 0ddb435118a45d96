/*
 * Runs the output steps in order, and stops early when Open returns nonzero.
 */
#include "frametools/common/frame_output.h"

namespace frametools {

void Output(pixcore::FitsInputImage& input, pixcore::FitsOutputImage& output) {
  if (output.Open("w") != 0) return;
  output.CopyHeader(input);
  output.WriteAll();
  output.Close();
}

}  // namespace frametools
