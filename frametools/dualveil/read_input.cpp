// The names and the four inputs, each of the long exposure's shape, and the
// refusal of an output that names an input.
#include <fitsio.h>

#include <string>

#include "frametools/dualveil/dualveil.h"
#include "pixcore/fits_output_image.h"
#include "pixcore/list_element.h"
#include "pixcore/status.h"
#include "support/output/output_file.h"

namespace dualveil {

using pixcore::object;

namespace {

// NAXIS and, when present, NAXIS3: the reader takes the first plane only,
// so the sizes alone cannot tell a cube from a frame.
struct Axes {
  int naxis = 0;
  int naxis3 = 0;
  bool have_naxis3 = false;

  bool operator==(const Axes& o) const {
    return naxis == o.naxis && have_naxis3 == o.have_naxis3 && naxis3 == o.naxis3;
  }
};

Axes read_axes(pixcore::FitsInputImage& image) {
  Axes axes;
  int status = 0;
  image.ReadKey("NAXIS", &axes.naxis, TINT, &status);
  image.ReadKey("NAXIS3", &axes.naxis3, TINT, &status);
  axes.have_naxis3 = status == 0;
  if (!axes.have_naxis3) axes.naxis3 = 0;
  return axes;
}

// Reads one more input and refuses it unless it has the long exposure's
// size and planes.
void read_like_long(pixcore::FitsInputImage& image, pixcore::FitsInputImage& long_exposure,
                    const Axes& long_axes, char const* message) {
  image.Open("r");
  image.ReadImage();
  if (!image.SameSize(long_exposure) || !(read_axes(image) == long_axes)) {
    object::Stat.PrintErrorMessage(&image, message, code::kSize);
  }
}

std::string name_of(const pixcore::object& o) { return o.filename->value; }

// Both outputs are written after every input is read, the second after the
// first is complete: one over an input is refused before either exists.
void refuse_outputs_over_inputs(pixcore::FitsOutputImage* const outputs[2],
                                pixcore::FitsInputImage* const inputs[4]) {
  for (int o = 0; o < 2; ++o) {
    for (int i = 0; i < 4; ++i) {
      if (skyweave::same_file(name_of(*outputs[o]), name_of(*inputs[i]))) {
        object::Stat.PrintErrorMessage(outputs[o], "output would replace its input",
                                       code::kOutputOverInput);
        return;
      }
    }
  }
}

}  // namespace

void Parse_Input(pixcore::FitsInputImage& long_exposure, pixcore::FitsInputImage& short_exposure,
                 pixcore::FitsInputImage& detect, pixcore::FitsInputImage& diff_detect,
                 pixcore::FitsOutputImage& repaired, pixcore::FitsOutputImage& mask) {
  long_exposure.Parse();
  short_exposure.Parse();
  detect.Parse();
  diff_detect.Parse();
  mask.Parse();
  repaired.Parse();
}

void Read_Input(pixcore::FitsInputImage& long_exposure, pixcore::FitsInputImage& short_exposure,
                pixcore::FitsInputImage& detect, pixcore::FitsInputImage& diff_detect,
                pixcore::FitsOutputImage& repaired, pixcore::FitsOutputImage& mask) {
  long_exposure.Open("r");
  long_exposure.ReadImage();
  const Axes long_axes = read_axes(long_exposure);
  read_like_long(short_exposure, long_exposure, long_axes,
                 "long input image and short input image are of different sizes");
  read_like_long(detect, long_exposure, long_axes,
                 "long input image and detect image are of different sizes");
  read_like_long(diff_detect, long_exposure, long_axes,
                 "long input image and detect difference image are of different sizes");
  pixcore::FitsOutputImage* const outputs[2] = {&repaired, &mask};
  pixcore::FitsInputImage* const inputs[4] = {&long_exposure, &short_exposure, &detect,
                                              &diff_detect};
  refuse_outputs_over_inputs(outputs, inputs);
  repaired.CopyImage(long_exposure);
  mask.Allocate(long_exposure.getX(), long_exposure.getY());
  short zero = 0;
  mask.SetData(&zero);
}

}  // namespace dualveil
