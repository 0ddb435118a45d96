// The names of the run: a frame or a table to read, and the two maps.
#include <cstdio>

#include "frametools/cellspan/cellspan.h"
#include "pixcore/fits_output_image.h"
#include "pixcore/list_element.h"
#include "pixcore/table_input.h"

namespace cellspan {

namespace {

bool named(const pixcore::object& o) { return o.filename != nullptr && o.filename->have_value; }

}  // namespace

void Parse_Input(pixcore::FitsInputImage& frame, pixcore::TableInputList& table,
                 pixcore::FitsOutputImage& area, pixcore::FitsOutputImage& relative, int* kind) {
  frame.Parse();
  table.Parse();
  if (named(frame)) {
    *kind = kFrameInput;
    frame.MakeEssential();
  }
  if (named(table)) {
    if (*kind == kFrameInput) {
      std::printf("Warning: both input fitsfile and table are given!\n");
      std::printf("The fitsfile will be ignored!\n");
    }
    *kind = kTableInput;
    table.MakeEssential();
  }
  area.Parse();
  relative.Parse();
  if (named(relative)) relative.MakeEssential();
}

}  // namespace cellspan
