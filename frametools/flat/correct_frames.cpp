// The image stack corrected by the flat (or dark) and written under the
// names of the output list.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "frametools/flat/flat.h"
#include "pixcore/file.h"
#include "pixcore/fits_output_image.h"
#include "pixcore/status.h"
#include "support/output/output_file.h"

namespace flat {

void ImageStack::ApplyFlatField(pixcore::FitsOutputImage& flat) {
  // The frames must have the flat's size, or the correction would read
  // past it; checked before any frame is changed.
  if (n > 0 && (nx != flat.nx || ny != flat.ny)) {
    std::printf("Image %d has wrong dimensions: %d %d\n", 0, nx, ny);
    pixcore::object frame(filenames[0].c_str(), pixcore::kRequired);
    Stat.PrintErrorMessage(&frame, "input images are of different sizes", code::kSizeMismatch);
    return;
  }
  ParseCalibration(false);  // the median stack's Parse has told of the default
  const bool divide = calibration.equal(kFlat) != 0;
  if (!divide && !calibration.equal(kDark)) return;  // "none" or unknown: the frames stay
  const size_t pixels = static_cast<size_t>(nx) * ny;
  for (std::vector<float>& plane : data) {
    for (size_t j = 0; j < pixels; ++j) {
      const float f = flat.fdata[j];
      if (std::isnan(f)) continue;
      plane[j] = divide ? plane[j] / f : plane[j] - f;
    }
  }
}

// An output that names a frame of either list would replace it, and a
// failure halfway would leave some frames corrected and others not:
// refused before the first is written.
void ImageStack::RefuseOutputsOverInputs(const std::vector<std::string>& outputs,
                                         const ImageStack& other) {
  const std::vector<std::string>* const lists[] = {&filenames, &other.filenames};
  for (const std::string& out : outputs) {
    for (const std::vector<std::string>* inputs : lists) {
      for (const std::string& in : *inputs) {
        if (!skyweave::same_file(out, in)) continue;
        Stat.PrintErrorMessage(this, "output would replace its input", out.c_str(),
                               code::kRunInput);
        return;
      }
    }
  }
}

void ImageStack::WriteOutputStack(pixcore::File& list, const ImageStack& other) {
  int count = 0;
  list.CountLines(&count);
  if (count != n) {
    std::printf("ERROR, number of images %d in the input list doesnot match\n", n);
    std::printf("the number of images %d in the output list", count);
    Stat.PrintErrorMessage(this, "Number of images mismatch", code::kSizeMismatch);
    return;
  }
  std::vector<std::string> names;
  char line[pixcore::File::kMaxLineLength + 1];
  for (int i = 0; i < n; ++i) {
    if (!list.ReadListLine(line, i + 1)) return;
    names.emplace_back(line);
  }
  RefuseOutputsOverInputs(names, other);
  for (int i = 0; i < n && Stat.code == 0; ++i) {
    pixcore::FitsOutputImage out(names[static_cast<size_t>(i)].c_str(), pixcore::kPixelFloat,
                                 pixcore::kRequired);
    out.Allocate(nx, ny);
    out.CopyData(data[static_cast<size_t>(i)].data(), nx * ny);
    if (out.Open("w") != 0) return;
    out.WriteAll();
    out.Close();
  }
}

}  // namespace flat
