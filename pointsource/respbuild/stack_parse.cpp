// The stack's parameters: read from the namelist and the command line,
// the defaults filled in, and the values the later steps cannot work with
// refused before any of them runs.
#include <algorithm>
#include <climits>
#include <string>

#include "pixcore/status.h"
#include "pointsource/respbuild/respbuild.h"

namespace respbuild {

namespace {

// Reads a cell; when absent, says so (with -v) and gives it the default.
template <class T>
T with_default(pixcore::object* owner, pixcore::ListElement<T>& cell, const char* absent,
               T fallback) {
  cell.Parse(owner);
  if (!cell.have_value) {
    pixcore::object::Stat.PrintMessage(owner, absent, fallback);
    cell.set_value(fallback);
  }
  return cell.value;
}

// The resample factors times the largest stamp, held in an int.
int scaled_size(int factor, int size) {
  const long long product = static_cast<long long>(factor) * size;
  return static_cast<int>(std::min<long long>(product, INT_MAX));
}

}  // namespace

int ImageStack::RequiredFactor(pixcore::ListElement<int>& cell, const char* name) {
  cell.Parse(this);
  if (!cell.have_value) {
    Stat.PrintErrorMessage(this, (std::string(name) + " is not given").c_str(),
                           code::kParameterMissing);
    return 0;
  }
  // One sample is 1/factor pixels: the grid step needs a positive factor.
  if (cell.value <= 0) {
    Stat.PrintErrorMessage(this, (std::string(name) + " should be positive").c_str(),
                           code::kOutOfRange);
  }
  return cell.value;
}

int ImageStack::FitBox(pixcore::ListElement<int>& cell, const char* absent, const char* name,
                       int fallback) {
  const int value = with_default(this, cell, absent, fallback);
  // The box is cut about its centre pixel and the start estimate reads
  // that pixel's four neighbours.
  if (value < 3 || value % 2 == 0) {
    Stat.PrintErrorMessage(this, (std::string(name) + " should be odd and at least 3").c_str(),
                           code::kOutOfRange);
  }
  return value;
}

int ImageStack::CenterBox(pixcore::ListElement<int>& cell, const char* absent, const char* name,
                          int fallback) {
  const int value = with_default(this, cell, absent, fallback);
  if (value < 1) {
    Stat.PrintErrorMessage(this, (std::string(name) + " should be at least 1").c_str(),
                           code::kOutOfRange);
  }
  return value;
}

int ImageStack::LeastGridSize(pixcore::ListElement<int>& cell, const char* name) {
  cell.Parse(this);
  if (!cell.have_value || cell.value <= 0) return 0;
  if (cell.value % 2 != 0) return cell.value;
  // An odd grid keeps the star on its centre pixel, and the offset loops
  // of the average then cover exactly the pixels of the output.
  Stat.PrintMessage(this, (std::string(name) + " is even, the output grid is raised to").c_str(),
                    cell.value + 1);
  return cell.value + 1;
}

void ImageStack::Parse() {
  resample_x = RequiredFactor(PRF_ResampleX_Factor, "PRF_ResampleX_Factor");
  resample_y = RequiredFactor(PRF_ResampleY_Factor, "PRF_ResampleY_Factor");
  with_default(this, Alpha, "alpha is not given, using the default", -0.5);
  with_default(this, Outlier_Threshold, "Outlier Threshold is not given, using the default", 3.0);
  with_default(this, Max_Number_Outliers, "MaxBadNum is not given, using the default", 0);
  with_default(this, Max_Ratio_Outliers, "MaxBadRatio is not given, using the default", 0.1);
  with_default(this, Min_Outlier_Overlap, "Min_Ouliter_Overlap is not given, using the default",
               0.5);
  with_default(this, Zero_Edge, "Zero_Edge is not given, using the default", 0);
  Default_FitX = FitBox(Fit_X, "Fit_X is not given, using the default", "Fit_X", Default_FitX);
  Default_FitY = FitBox(Fit_Y, "Fit_Y is not given, using the default", "Fit_Y", Default_FitY);
  Default_BoxY = CenterBox(Center_Box_Y, "Central_Box_Y is not given, using the default",
                           "Center_Box_Y", Default_BoxY);
  Default_BoxX = CenterBox(Center_Box_X, "Central_Box_X is not given, using the default",
                           "Center_Box_X", Default_BoxX);
  out_prf_x = LeastGridSize(PRF_X, "PRF_X");
  out_prf_y = LeastGridSize(PRF_Y, "PRF_Y");
  min_prf_x = scaled_size(resample_x, Max_ImageX);
  min_prf_y = scaled_size(resample_y, Max_ImageY);
}

}  // namespace respbuild
