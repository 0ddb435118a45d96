// The file-name step that the frame tools with one input frame and one
// output share: both names read from the namelist section and the command
// line, before anything is opened.
#pragma once

#include "pixcore/fits_image.h"
#include "pixcore/fits_output_image.h"

namespace frametools {

// Reads the input's file name, then the output's (the command line wins
// over the namelist); a given name joins the parameter echo. A name missing
// from an object of level 2 or 3 ends the run ("missing input filename",
// 0x250057). Nothing is opened or read.
void Parse_Input(pixcore::FitsInputImage& input, pixcore::FitsOutputImage& output);

}  // namespace frametools
