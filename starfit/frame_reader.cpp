// Read_Input: one frame with its uncertainty image, as the image cache
// loads every frame.
#include "pixcore/status.h"
#include "pixcore/utilities.h"
#include "starfit/input_files.h"
#include "starfit/run_state.h"
#include "starfit/status_codes.h"

namespace starfit {

using pixcore::object;

namespace {

// The uncertainty image of the frame, or unit weights of the frame's size.
void read_uncertainties(pixcore::FitsInputImage& frame, pixcore::SigmaMask& sigma,
                        int sigma_list_open) {
  if (sigma_list_open && sigma.Open("r") == 0) {
    sigma.ReadImage();
    if (sigma.getX() != frame.getX() || sigma.getY() != frame.getY()) {
      object::Stat.PrintErrorMessage(&sigma, "input image and Sigma are of different sizes",
                                     code::kSizeMismatch);
      return;
    }
    sigma.Close();
    sigma.OverlayImage(sigma);  // NaN uncertainties: -1
    return;
  }
  sigma.Allocate(frame.getX(), frame.getY());
  float one = 1.0f;
  sigma.SetData(&one);
}

}  // namespace

void Read_Input(pixcore::FitsInputImage& frame, pixcore::SigmaMask& sigma,
                pixcore::InputMask& pmask, int sigma_list_open, int pmask_has_data) {
  frame.ReadImage();
  frame.Close();
  if (pmask_has_data && !frame.SameSize(pmask)) {
    object::Stat.PrintErrorMessage(&frame, "input image and PMask are of different sizes",
                                   code::kSizeMismatch);
    return;
  }
  read_uncertainties(frame, sigma, sigma_list_open);
  if (pmask_has_data) sigma.OverlayMask(pmask);
  sigma.OverlayImage(frame);
  pixcore::FitsInputImage* gain = Gain_Correction_Image;
  if (gain == nullptr || !gain->haveData()) return;
  if (gain->getX() != frame.getX() || gain->getY() != frame.getY()) {
    object::Stat.PrintErrorMessage(&frame, "input image and gain correction image are of different sizes",
                                   code::kSizeMismatch);
    return;
  }
  // The gain image scales the frame by the square root of its pixels.
  pixcore::CoverageAttenuate(frame.fdata, gain->fdata, frame.getX() * frame.getY());
}

}  // namespace starfit
