// The kernel of the run's mode, made from the input PRF image.
#include "pixcore/image_dispatch.h"
#include "pointsource/starodds/starodds.h"

namespace starodds {

// The caller owns *kernel, allocated here with new; starodds_main hands it to a unique_ptr.
void Read_PRF(pixcore::InputImage& prf_input, pixcore::OutputImage** kernel, Process& process) {
  prf_input.Open("r");
  prf_input.ReadImage();
  const int nx = prf_input.getX(), ny = prf_input.getY();
  if (!process.PsfMode()) {
    auto* prf = new PRF(kPrfOutput, kPrfXsize, kPrfYsize, kPrfXFactor, kPrfYFactor,
                        pixcore::kOptionalFatal);
    *kernel = prf;
    prf->Parse();
    prf->AddParameterToOutputList();
    prf->Allocate(nx, ny);
    prf->InputData(prf_input.fdata, nx, ny);
    // Resampling comes before the cut because the sizes count resampled samples: 125 at factor 5
    // becomes 25, then a size of 11 keeps the central 11.
    prf->Resample();
    prf->ResizeImage();
    return;
  }
  auto* psf = new OutputPSF(kPrfOutput, kPrfXsize, kPrfYsize, kPrfXFactor, kPrfYFactor,
                            pixcore::kOptionalFatal);
  *kernel = psf;
  psf->Parse();
  psf->Allocate(nx, ny);
  psf->InputData(prf_input.fdata, nx, ny);
  psf->AddParameterToOutputList();
  psf->Resample();
  psf->ResizeImage();
  // Comes last so that the pixels left after the cut sum to 1.
  psf->Normalize();
}

}  // namespace starodds
