// hitflag's run: the mask and image, the grouping pass, and the two
// tables, both kept open until both are written so that a failed run
// leaves neither.
#include "frametools/hitflag/hitflag.h"
#include "pixcore/fits_image.h"
#include "pixcore/masks.h"
#include "pixcore/namelist.h"
#include "pixcore/status.h"
#include "pixcore/table_output.h"

namespace hitflag {

namespace {

using pixcore::object;

char const* kDetectionColumns[] = {"srcid", "x", "y", "flux"};
char const* kCompleteColumns[] = {"pixid", "srcid", "x", "y", "flux"};

}  // namespace

// The image is read as float whatever its BITPIX: the brightest-pixel
// search reads floats.
int hitflag_main(int argc, char** argv) {
  pixcore::InputMask mask(kMask, kBitPattern, pixcore::kRequired);
  pixcore::FitsInputImage image(kImage, pixcore::kPixelFloat, pixcore::kRequired);
  pixcore::TableOutputList table(kTable, pixcore::kOptionalQuiet, 4, kDetectionColumns, "irrr", 0);
  pixcore::TableOutputList complete_table(kCompleteTable, pixcore::kOptionalQuiet, 5,
                                          kCompleteColumns, "iiiii", 0);
  pixcore::NameList namelist;
  namelist.SetUp(argc, argv, "HJQPROC", "HITFLAG", "DETECT RADHITS", "HJQ", 1.2, kLog, kAncillary);
  mask.Parse();
  mask.Open("r");
  mask.ReadImage();
  image.Parse();
  image.Open("r");
  image.ReadImage();
  if (!image.SameSize(mask)) {
    object::Stat.PrintErrorMessage(&image, "input image and input mask are of different sizes",
                                   code::kSizeMismatch);
  }
  node detections;
  table.Parse();
  Hitscans(mask, image, detections, complete_table);
  detections.CreateDetectionTable(table);
  if (complete_table.Open("w") == 0) complete_table.WriteAll();
  if (table.Open("w") == 0) table.WriteAll();
  table.Close();
  complete_table.Close();
  image.Close();
  mask.Close();
  object::Stat.Exit();
  return 0;
}

}  // namespace hitflag
