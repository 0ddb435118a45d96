// The stack's frames read once from their list (the median list with its
// masks), and the parameters of the flat.
#include <cmath>
#include <cstdio>
#include <new>
#include <string>

#include "frametools/flat/flat.h"
#include "pixcore/file.h"
#include "pixcore/fits_image.h"
#include "pixcore/output_list.h"
#include "pixcore/status.h"

namespace flat {

ImageStack::ImageStack(pixcore::File& list, char const** mask_list, char const** mask_value,
                       char const** n_masks, char const** pmask, char const** pmask_value,
                       char const** mode_label, char const** top_label, char const** bottom_label,
                       char const** calibration_label)
    : calibration(calibration_label), mode(mode_label), top(top_label), bottom(bottom_label) {
  const Masks masks = {mask_list, mask_value, n_masks, pmask, pmask_value};
  Load(list, &masks);
}

ImageStack::ImageStack(pixcore::File& list, char const** mode_label, char const** top_label,
                       char const** bottom_label, char const** calibration_label)
    : calibration(calibration_label), mode(mode_label), top(top_label), bottom(bottom_label) {
  Load(list, nullptr);
}

// Every line of the list is one frame, read as floats with its masks (when
// `m` is given) applied: rejected pixels become NaN. The first frame
// fixes the size.
void ImageStack::Load(pixcore::File& list, const Masks* m) {
  n = 0;
  list.CountLines(&n);  // a list not given counts as empty
  char line[pixcore::File::kMaxLineLength + 1];
  for (int i = 0; i < n && Stat.code == 0; ++i) {
    if (!list.ReadListLine(line, i + 1)) return;
    filenames.emplace_back(line);
    pixcore::FitsInputImage image(line, pixcore::kPixelFloat, pixcore::kRequired);
    image.ReadImage();
    if (m != nullptr) {
      image.OverlayMask(m->list, m->value, m->count, i + 1);
      // Parsed anew for every frame, so the P-mask's name is echoed for each.
      image.OverlayMask(m->pmask, m->pmask_value);
    }
    if (i == 0) {
      nx = image.nx;
      ny = image.ny;
    } else if (image.nx != nx || image.ny != ny) {
      std::printf("Image %d has wrong dimensions: %d %d\n", i, image.nx, image.ny);
      Stat.PrintErrorMessage(&image, "input images are of different sizes", code::kSizeMismatch);
      return;
    }
    try {
      data.emplace_back(image.fdata, image.fdata + static_cast<size_t>(nx) * ny);
    } catch (const std::bad_alloc&) {
      Stat.PrintErrorMessage(this, "memory allocation failed for ImageStack.Data",
                             code::kAllocation);
      return;
    }
    image.Close();
  }
}

void ImageStack::ParseCalibration(bool report_default) {
  calibration.Parse(this);
  if (calibration.have_value) return;
  if (report_default) {
    Stat.PrintMessage("CALIBRATION is not set, using the default ", kDefaultCalibration);
  }
  calibration.set_value(kDefaultCalibration);
}

namespace {

// Top or Bottom, 1.0 when not given; a value outside [0, 1] (or NaN)
// would index outside the sorted values and ends the run.
void parse_fraction(pixcore::object* owner, pixcore::ListElement<double>& cell, const char* name,
                    double fallback) {
  cell.Parse(owner);
  if (!cell.have_value) {
    pixcore::object::Stat.PrintMessage((std::string(name) + " is not set, using the default ").c_str(),
                                       fallback);
    cell.set_value(fallback);
  }
  if (!(cell.value >= 0.0 && cell.value <= 1.0)) {
    const std::string message = std::string(name) + " should be from 0 to 1";
    pixcore::object::Stat.PrintErrorMessage(owner, message.c_str(), code::kOutOfRange);
  }
}

}  // namespace

void ImageStack::Parse() {
  ParseCalibration(true);
  mode.Parse(this);
  if (!mode.have_value) {
    Stat.PrintMessage("MODE is not set, using the default ", kDefaultMode);
    mode.set_value(kDefaultMode);
  }
  if (mode.equal(kMedian)) return;
  if (!mode.equal(kTrimAve)) {
    const std::string message = std::string("MODE ") + mode.value + " is not known";
    Stat.PrintErrorMessage(this, message.c_str(), code::kUnknownWord);
    return;
  }
  parse_fraction(this, top, "TOP", kDefaultTop);
  parse_fraction(this, bottom, "BOTTOM", kDefaultBottom);
}

void ImageStack::AddParameterToOutputList(pixcore::OutputList* list) {
  list->Add(&mode, pixcore::kTypeString);
  list->Add(&calibration, pixcore::kTypeString);
  list->Add(&top, pixcore::kTypeDouble);
  list->Add(&bottom, pixcore::kTypeDouble);
}

void ImageStack::AddParameterToOutputList() {
  Stat.list.Add(&calibration, pixcore::kTypeString);
  Stat.list.Add(&mode, pixcore::kTypeString);
  Stat.list.Add(&top, pixcore::kTypeDouble);
  Stat.list.Add(&bottom, pixcore::kTypeDouble);
}

}  // namespace flat
