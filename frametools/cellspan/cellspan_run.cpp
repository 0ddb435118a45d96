// cellspan's driver: set-up, the names, the frame (or the table that is
// not implemented), the two maps and their output.
#include "frametools/cellspan/cellspan.h"
#include "pixcore/fits_output_image.h"
#include "pixcore/namelist.h"
#include "pixcore/pixel_buffer.h"
#include "pixcore/status.h"
#include "pixcore/table_input.h"

namespace cellspan {

using pixcore::object;

int cellspan_main(int argc, char** argv) {
  pixcore::FitsInputImage frame(kInput, pixcore::kPixelFloat, pixcore::kOptionalQuiet);
  pixcore::FitsOutputImage area(kOutput, pixcore::kPixelFloat, pixcore::kRequired);
  pixcore::FitsOutputImage relative(kRelativeOutput, pixcore::kPixelFloat, pixcore::kOptionalQuiet);
  pixcore::TableInputList table(kInputTable, pixcore::kOptionalQuiet);
  pixcore::NameList namelist;
  namelist.SetUp(argc, argv, "CZSPROC", "CELLSPAN", "COMPUTE THE AREA OF DISTORTED PIXELS", "CZN",
                 1.0, kLog, kAncillary);
  int kind = kNoInput;
  Parse_Input(frame, table, area, relative, &kind);
  DistCoeff coeff{};
  double cd[4] = {0.0, 0.0, 0.0, 0.0};
  LinearWcs wcs;
  // Stays 0 unless a reader succeeds, which keeps the maps from being computed or written without
  // sizes and a CD matrix.
  int read = 0;
  if (kind == kFrameInput) {
    read = Read_Input(frame, area, relative, &coeff, cd, &wcs);
  } else if (kind == kTableInput) {
    // With both inputs named, Parse_Input leaves the kind at table, so this branch runs and the
    // frame is not read.
    read = Read_Input(table, area, relative, &coeff, cd, &wcs);
  } else {
    object::Stat.PrintErrorMessage(
        pixcore::kRequired, "Either input fitsfile or table should be given", code::kMissing);
  }
  if (read == 1 && ComputeCellspan(area, coeff, cd) == 0) {
    // Needs the finished area map, which it divides by the nominal area. Its result is not
    // checked: a nominal area of 0 gives a relative map of zeros, and the output still goes ahead.
    ComputeRelativeCellspan(area, relative, cd);
    Output(area, relative, coeff, cd, wcs);
  }
  object::Stat.Exit();
  return 0;
}

}  // namespace cellspan
