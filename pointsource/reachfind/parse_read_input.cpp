// The inputs: the image with its masks (and, with -mean, without its
// mean), the source table with its x and y columns, the uncertainty image,
// and the optional coverage map that scales the uncertainties.
#include "pixcore/fits_image.h"
#include "pixcore/float_input_image.h"
#include "pixcore/status.h"
#include "pixcore/table_input.h"
#include "pixcore/utilities.h"
#include "pointsource/reachfind/reachfind.h"

namespace reachfind {

using pixcore::object;

namespace {

void read_image(pixcore::FitsInputImage& image) {
  image.Open("r");
  image.ReadImage();
}

// Compares width and height separately, because equal pixel counts alone would let a 32 x 64 image
// pass for a 64 x 32 one.
void require_same_size(pixcore::FitsInputImage& image, pixcore::FitsInputImage& other,
                       const char* message) {
  if (other.getX() != image.getX() || other.getY() != image.getY()) {
    object::Stat.PrintErrorMessage(&other, message, code::kSize);
  }
}

}  // namespace

PositionColumns Parse_Read_Input(pixcore::FloatInputImage& image, pixcore::TableInputList& table,
                                 pixcore::FitsInputImage& sigma,
                                 pixcore::FitsInputImage& coverage) {
  // The echo in the output table lists the file names in the order of these calls.
  image.Parse();
  table.Parse();
  sigma.Parse();
  coverage.Parse();
  read_image(image);
  // Masked pixels become NaN here, before the mean is taken, so they do not count in it.
  image.OverlayMask(kMask, kMaskValue, kNMasks);
  int mean = 0;
  image.CheckCommandLineOption(&mean, const_cast<char*>(kMean[1]));
  if (mean) image.MeanSubtractData();
  table.Open("r");
  table.CountAndAllocate();
  table.ReadData();
  PositionColumns columns;
  columns.x = table.HaveColumn("x");
  columns.y = table.HaveColumn("y");
  // HaveColumn gives -1 for an absent column; ending the run here lets Compute_Results use both
  // indices unchecked.
  if (columns.x < 0 || columns.y < 0) {
    object::Stat.PrintErrorMessage(&table, "x and y column are mandatory in the input table",
                                   code::kColumns);
  }
  read_image(sigma);
  // StopMap later reads both pixel arrays with the input image's dimensions, so they must match.
  require_same_size(image, sigma, "input image and uncertainty image are of different sizes");
  if (coverage.filename->have_value) {
    coverage.MakeEssential();
    read_image(coverage);
    require_same_size(image, coverage, "input image and CoverageMap are of different sizes");
    // Scales sigma in place by the square root of the coverage: coverage 4 turns an uncertainty of
    // 1 into 2.
    pixcore::CoverageAttenuate(sigma.fdata, coverage.fdata, sigma.getX() * sigma.getY());
  }
  return columns;
}

}  // namespace reachfind
