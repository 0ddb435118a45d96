// Writing the repaired image and the mask, each with the long exposure's
// header.
#include "frametools/dualveil/dualveil.h"
#include "pixcore/fits_output_image.h"

namespace dualveil {

void Output(pixcore::FitsInputImage& long_exposure, pixcore::FitsOutputImage& repaired,
            pixcore::FitsOutputImage& mask) {
  for (pixcore::FitsOutputImage* output : {&repaired, &mask}) {
    output->Open("w");
    output->CopyHeader(long_exposure);
    output->WriteAll();
  }
}

}  // namespace dualveil
