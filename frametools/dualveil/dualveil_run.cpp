// dualveil's driver: set-up, the names, the inputs, the replacement and the
// two outputs.
#include "frametools/dualveil/dualveil.h"
#include "pixcore/fits_output_image.h"
#include "pixcore/namelist.h"
#include "pixcore/pixel_buffer.h"
#include "pixcore/status.h"

namespace dualveil {

// The steps depend on each other: names are parsed after SetUp has the arguments, and pixels are
// replaced only after Read_Input has copied the long exposure into the repaired image.
int dualveil_main(int argc, char** argv) {
  using pixcore::kRequired;
  pixcore::FitsInputImage long_exposure(kLongInput, pixcore::kPixelFloat, kRequired);
  pixcore::FitsInputImage short_exposure(kShortInput, pixcore::kPixelFloat, kRequired);
  pixcore::FitsInputImage detect(kInputDetect, pixcore::kPixelInt, kRequired);
  pixcore::FitsInputImage diff_detect(kInputDiffDetect, pixcore::kPixelInt, kRequired);
  pixcore::FitsOutputImage repaired(kHdrFix, pixcore::kPixelFloat, kRequired);
  // Byte pixels in the file, but the replacement loop fills the mask through its array of shorts.
  pixcore::FitsOutputImage mask(kDualveil, pixcore::kPixelByte, kRequired);
  pixcore::NameList namelist;
  namelist.SetUp(argc, argv, "VLZPROC", "DUALVEIL", "MASK LONG WITH SHORT", "VLZ", 1.0, kLog,
                 kAncillary);
  Parse_Input(long_exposure, short_exposure, detect, diff_detect, repaired, mask);
  Read_Input(long_exposure, short_exposure, detect, diff_detect, repaired, mask);
  // The count joins the echo list here, so this call must precede Output for VLZNDEPI to reach
  // both headers.
  ReplaceBadPixels(long_exposure, short_exposure, detect, diff_detect, repaired, mask);
  Output(long_exposure, repaired, mask);
  pixcore::object::Stat.Exit();
  return 0;
}

}  // namespace dualveil
