// The output step of the frame tools that write a float frame of their
// input's size: the input's whole header, then the frame and the echo.
#pragma once

#include "pixcore/fits_image.h"
#include "pixcore/fits_output_image.h"

namespace frametools {

// Creates the output (refused when it would replace an input of the run),
// copies the open input's header into it, writes the standard and program
// keywords, the pixels and the parameter echo, and closes it.
void Output(pixcore::FitsInputImage& input, pixcore::FitsOutputImage& output);

}  // namespace frametools
