// flat's driver: the outputs named, both stacks read, the flat computed
// and written, then the image list corrected and written.
#include <initializer_list>

#include "frametools/flat/flat.h"
#include "pixcore/file.h"
#include "pixcore/fits_output_image.h"
#include "pixcore/masks.h"
#include "pixcore/namelist.h"
#include "pixcore/status.h"

namespace flat {

namespace {

using pixcore::object;

// An optional list, essential and open once named.
void open_if_given(pixcore::File& list) {
  list.Parse();
  if (!list.filename->have_value) return;
  list.MakeEssential();
  list.Open("r");
}

// The outputs take their size from the median list's frames: with any
// output asked for and no frame there, nothing could be written.
void require_median_frames(ImageStack& median,
                           std::initializer_list<pixcore::FitsOutputImage*> images) {
  if (median.n > 0) return;
  pixcore::StringCell output_list(kOutputList);  // looked at, not echoed
  output_list.Parse(&median);
  bool asked = output_list.have_value != 0;
  for (pixcore::FitsOutputImage* image : images) asked = asked || image->filename->have_value;
  if (asked) object::Stat.PrintErrorMessage(&median, "no frames in the median list", code::kMissing);
}

}  // namespace

int flat_main(int argc, char** argv) {
  pixcore::NameList namelist;
  namelist.SetUp(argc, argv, "FJLPROC", "FLAT", "Creat flat based on the current data", "FJL", 1.4,
                 kLog, kAncillary);
  pixcore::File image_list(kImageList, pixcore::kOptionalQuiet);
  pixcore::File median_list(kMedianList, pixcore::kOptionalQuiet);
  pixcore::File output_list(kOutputList, pixcore::kOptionalQuiet);
  // -ir and -ib are accepted and have no effect.
  pixcore::OutputMask glazeset(kGlazeset, kGlazesetBit, pixcore::kOptionalQuiet);
  pixcore::FitsOutputImage flat(kFlatField, pixcore::kPixelFloat, pixcore::kOptionalFatal);
  pixcore::FitsOutputImage uncertainty(kFlatFieldUnc, pixcore::kPixelFloat,
                                       pixcore::kOptionalFatal);
  pixcore::FitsOutputImage coverage(kFlatFieldCov, pixcore::kPixelInt, pixcore::kOptionalFatal);
  for (pixcore::FitsOutputImage* image : {&flat, &uncertainty, &coverage}) {
    image->Parse();
    if (image->filename->have_value) image->MakeEssential();
  }
  open_if_given(image_list);
  ImageStack images(image_list, kMode, kTop, kBottom, kCalibration);
  open_if_given(median_list);
  ImageStack median(median_list, kMaskList, kMaskValue, kNMasks, kPMask, kPMaskValue, kMode, kTop,
                    kBottom, kCalibration);
  require_median_frames(median, {&flat, &uncertainty, &coverage});
  median.Parse();
  median.AddParameterToOutputList();
  if (median.n > 0) median.ComputeFlatField(flat, uncertainty, coverage);
  open_if_given(output_list);
  if (output_list.filename->have_value) {
    images.ApplyFlatField(flat);
    images.WriteOutputStack(output_list, median);
  }
  object::Stat.Exit();
  return 0;
}

}  // namespace flat
