/*
 * Collects what the signal-to-noise estimate needs and hands it to the table's ComputeSNR
 * overloads, which do the computing. The noise model and its constants come from global run state,
 * so they must be set before the call. The coverage inputs are only probed here, and the result of
 * each probe picks the overload. The return value of the single-image call then decides whether
 * the tile list is tried at all.
 */
#include "starfit/signal_to_noise.h"

#include <memory>
#include <new>

#include "pixcore/float_input_image.h"
#include "pixcore/list_element.h"
#include "pixcore/status.h"
#include "starfit/descriptors.h"
#include "starfit/run_state.h"
#include "starfit/status_codes.h"

namespace starfit {

namespace {

// Fitting_Area_X and Fitting_Area_Y when both are given, else 0 and 0.
void fitting_area(Process& process, int* fit_x, int* fit_y) {
  pixcore::ListElement<int> x(FittingAreaXLabel);
  pixcore::ListElement<int> y(FittingAreaYLabel);
  x.Parse(&process);
  y.Parse(&process);
  const bool both = x.have_value && y.have_value;
  *fit_x = both ? x.value : 0;
  *fit_y = both ? y.value : 0;
}

// The first frame's sizes halved (integer division); false after the
// run-ending report.
bool detector_centre(pixcore::File& image_list, int* cx, int* cy) {
  image_list.Open("r");
  // The extra byte leaves room for the terminator after a line of the greatest length.
  char name[pixcore::File::kMaxLineLength + 1] = "";
  image_list.ReadListLine(name, 1);
  std::unique_ptr<pixcore::FloatInputImage> frame;
  try {
    frame = std::make_unique<pixcore::FloatInputImage>(name, pixcore::kRequired);
  } catch (const std::bad_alloc&) {
    pixcore::object::Stat.PrintErrorMessage(
        1, "failed to allocate memory for input image for noise box", code::kInputMemory);
    return false;
  }
  // The sizes are taken only after the read. A 1025 x 1024 frame gives the centre 512, 512.
  frame->ReadImage();
  *cx = frame->nx / 2;
  *cy = frame->ny / 2;
  return true;
}

// Whether an optional input named by its descriptor opens.
bool image_present(char const** descriptor) {
  // Opened only as a probe: the image goes out of scope on return, and ComputeSNR is later given
  // the descriptor, not this object.
  pixcore::FloatInputImage image(descriptor, pixcore::kOptionalQuiet);
  image.Parse();
  return image.Open("r") == 0;
}

// The same probe for a list file. It opens the list alone, so a true result says nothing about the
// tiles named in it.
bool list_present(char const** descriptor) {
  pixcore::File list(descriptor, pixcore::kOptionalQuiet);
  list.Parse();
  return list.Open("r") == 0;
}

}  // namespace

void EstimateSignalToNoise(MyTableOutputList& table, pixcore::File& image_list, PRF_ARRAY& prf,
                           const TwoPlane_Transformation& geometry, Process& process) {
  const int model = USE_PHOTERR_FOR_SNR;
  const double gain = GAIN_FOR_SNR, read_noise = READN_FOR_SNR, background = AVGBKG_FOR_SNR;
  int fit_x = 0, fit_y = 0;
  fitting_area(process, &fit_x, &fit_y);
  int cx = 0, cy = 0;
  if (!detector_centre(image_list, &cx, &cy)) return;
  const bool coverage_map = image_present(CoverageMapLabel);
  const bool coverage_tiles = list_present(TileCovListLabel);
  // Set before either estimate, because the ComputeSNR calls are passed no geometry of their own.
  table.SetPixelRatios(geometry.PixelRatioX(), geometry.PixelRatioY());
  // True means that the noise image could not be opened, which is the one case that goes on to the
  // tiles.
  const bool no_image =
      coverage_map ? table.ComputeSNR(NoiseLabel, prf, CoverageMapLabel, nullptr, model, gain,
                                      read_noise, background, fit_x, fit_y)
                   : table.ComputeSNR(NoiseLabel, prf, nullptr, model, gain, read_noise,
                                      background, fit_x, fit_y);
  if (!no_image) return;
  if (coverage_tiles) {
    table.ComputeSNR(NoiseListLabel, prf, nullptr, TileCovListLabel, nullptr, model, gain,
                     read_noise, background, fit_x, fit_y, cx, cy);
  } else {
    table.ComputeSNR(NoiseListLabel, prf, nullptr, nullptr, model, gain, read_noise, background,
                     fit_x, fit_y, cx, cy);
  }
}

}  // namespace starfit
