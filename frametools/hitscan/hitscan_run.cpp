// hitscan's run: the image and its masks, the segmentation and the tests,
// and the output mask over the status mask's pixels and header.
#include "frametools/hitscan/hitscan.h"
#include "pixcore/fits_image.h"
#include "pixcore/masks.h"
#include "pixcore/namelist.h"
#include "pixcore/status.h"

namespace hitscan {

namespace {

using pixcore::object;

// Bits from 16 on do not fit the 16-bit mask, and from 32 on they would
// set a lower bit, maybe one the status mask uses.
void take_hit_bit(pixcore::OutputMask& mask) {
  const short bit = mask.mask_value;
  if (bit > 15) {
    object::Stat.PrintErrorMessage(&mask, "RadHit_Bit should be from 0 to 15", code::kOutOfRange);
    return;
  }
  mask.mask_value = static_cast<short>(1 << bit);
  mask.mask_value_cell->set_value(mask.mask_value);
}

// The world-coordinate keywords of the image, floats in single precision.
void copy_world_keys(pixcore::OutputMask& mask, pixcore::FitsInputImage& image) {
  for (const char* key : {"CDELT1", "CDELT2", "CROTA2", "CD1_1", "CD1_2", "CD2_1", "CD2_2",
                          "CRPIX1", "CRPIX2"}) {
    mask.CopyKey(image, key, TFLOAT);
  }
  mask.CopyKey(image, "CTYPE1", TSTRING);
  mask.CopyKey(image, "CTYPE2", TSTRING);
  mask.CopyKey(image, "CRVAL1", TFLOAT);
  mask.CopyKey(image, "CRVAL2", TFLOAT);
}

}  // namespace

// A named status mask is essential: a mask that cannot be read would
// otherwise start the output from zeros and lose every upstream bit.
void Parse_Input(pixcore::FitsInputImage& image, pixcore::OutputMask& mask,
                 pixcore::FitsInputImage& status_mask) {
  image.Parse();
  mask.Parse();
  status_mask.Parse();
  if (status_mask.filename->have_value) status_mask.MakeEssential();
}

void Read_Input(pixcore::FitsInputImage& image, pixcore::OutputMask& mask,
                pixcore::FitsInputImage& status_mask) {
  image.Open("r");
  image.ReadImage();
  image.OverlayMask(kMask, kMaskValue, kNMasks);
  mask.Allocate(image.getX(), image.getY());
  take_hit_bit(mask);
  if (status_mask.Open("r") != 0) return;  // not named: the mask starts from zeros
  status_mask.ReadImage();
  if (!status_mask.SameSize(image)) {
    object::Stat.PrintErrorMessage(&status_mask, "input image and StatusMask are of different sizes",
                                   code::kSizeMismatch);
    return;
  }
  mask.CopyData(status_mask.sdata, status_mask.getNumPixels());
}

// After the status mask's header the standard keywords are written again:
// a byte status mask's BITPIX 8 cannot hold a hit bit of 8 or more.
void Output(pixcore::OutputMask& mask, pixcore::FitsInputImage& image,
            pixcore::FitsInputImage& status_mask) {
  if (mask.Open("w") != 0) return;
  if (status_mask.fptr != nullptr) {
    mask.CopyHeader(status_mask);
    mask.WriteStdKeywords();
  } else {
    mask.WriteStdKeywords();
  }
  copy_world_keys(mask, image);
  mask.WriteGeneral();
  mask.WriteImage();
  mask.WriteParameterList();
  mask.Close();
}

int hitscan_main(int argc, char** argv) {
  pixcore::FitsInputImage image(kImage, pixcore::kPixelFloat, pixcore::kRequired);
  pixcore::OutputMask mask(kRadHitMask, kRadHitBit, pixcore::kRequired);
  pixcore::FitsInputImage status_mask(kStatusMask, pixcore::kPixelShort, pixcore::kOptionalQuiet);
  pixcore::NameList namelist;
  namelist.SetUp(argc, argv, "ZKTPROC", "HITSCAN", "DETECT RADHITS", "ZKW", 1.2, kLog, kAncillary);
  Parse_Input(image, mask, status_mask);
  Read_Input(image, mask, status_mask);
  Hitscans(image, mask);
  Output(mask, image, status_mask);
  status_mask.Close();
  image.Close();
  object::Stat.Exit();
  return 0;
}

}  // namespace hitscan
