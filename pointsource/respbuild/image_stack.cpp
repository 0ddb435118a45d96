// The image stack: its construction from the image list (every stamp
// loaded, its NaN pixels repaired or the stamp rejected), the echo of its
// cells and the first estimate of each star's centre.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "pixcore/file.h"
#include "pixcore/fits_image.h"
#include "pixcore/output_list.h"
#include "pixcore/status.h"
#include "pixcore/table_input.h"
#include "pointsource/respbuild/respbuild.h"
#include "pointsource/respbuild/stack_memory.h"

namespace respbuild {

// These sizes are static, so all stacks share them. Load resets the minima but not the maxima: the
// minima describe the latest list, while the maxima run over every stamp accepted so far.
int ImageStack::Max_ImageX = 0;
int ImageStack::Max_ImageY = 0;
int ImageStack::Min_ImageX = INT_MAX;
int ImageStack::Min_ImageY = INT_MAX;
// CutFitBox halves these sizes with integer division, so a centre box of 7 reaches 3 pixels to
// each side of the centre.
int ImageStack::Default_BoxX = 7;
int ImageStack::Default_BoxY = 7;
// Fit sizes must be odd. The box buffer has FitX * FitY values, while CutFitBox writes
// 2*(FitX/2)+1 columns and as many rows by the same rule: 5 by 5 gives 25 both ways, but 6 by 6
// would write 49 into 36.
int ImageStack::Default_FitX = 5;
int ImageStack::Default_FitY = 5;
int ImageStack::registered = 0;

namespace {

// Lets one initialiser list serve stacks with and without descriptors: a null d yields null for
// the cell instead of being dereferenced.
char const** field(const StackDescriptors* d, char const** StackDescriptors::*member) {
  return d == nullptr ? nullptr : d->*member;
}

}  // namespace

// The other constructors delegate here, so the cells are set up in one place and exist before Load
// runs. No stamp is read here.
ImageStack::ImageStack(const StackDescriptors* d)
    : PRF_ResampleX_Factor(field(d, &StackDescriptors::resample_x)),
      PRF_ResampleY_Factor(field(d, &StackDescriptors::resample_y)),
      Alpha(field(d, &StackDescriptors::alpha)),
      Outlier_Threshold(field(d, &StackDescriptors::outlier_threshold)),
      Max_Number_Outliers(field(d, &StackDescriptors::max_number_outliers)),
      Max_Ratio_Outliers(field(d, &StackDescriptors::max_ratio_outliers)),
      Min_Outlier_Overlap(field(d, &StackDescriptors::min_outlier_overlap)),
      Zero_Edge(field(d, &StackDescriptors::zero_edge)),
      Fit_X(field(d, &StackDescriptors::fit_x)),
      Fit_Y(field(d, &StackDescriptors::fit_y)),
      Center_Box_X(field(d, &StackDescriptors::center_box_x)),
      Center_Box_Y(field(d, &StackDescriptors::center_box_y)),
      PRF_X(field(d, &StackDescriptors::prf_x)),
      PRF_Y(field(d, &StackDescriptors::prf_y)) {}

ImageStack::ImageStack() : ImageStack(static_cast<const StackDescriptors*>(nullptr)) {}

ImageStack::ImageStack(const StackDescriptors& descriptors, short /*level*/)
    : ImageStack(&descriptors) {
  Load(descriptors.image_list);
}

// The table must have one row per line of the image list, rejected stamps included. On a mismatch
// no flux is taken, and Deflux falls back to summing the central box.
ImageStack::ImageStack(const StackDescriptors& descriptors, pixcore::TableInputList& fluxes,
                       int column, short /*level*/)
    : ImageStack(&descriptors) {
  Load(descriptors.image_list);
  const int lines = static_cast<int>(nan_status.size());
  if (fluxes.getNumberRows() != lines) {
    std::printf("WARNING: the number of fluxes doesn't match the number of images\n");
    have_flux = 0;
    return;
  }
  int stamp = 0;
  for (int line = 0; line < lines; ++line) {
    // Rows follow list lines, but fitted_flux follows accepted stamps, so rejected lines are
    // skipped. With nan_status {0, 4, 0}, rows 0 and 2 go to fitted_flux[0] and [1].
    if (nan_status[static_cast<size_t>(line)] != 0) continue;
    fitted_flux[static_cast<size_t>(stamp++)] = fluxes.fget(column, line);
  }
  // Deflux and PRFDeflux now divide by these values, unless FluxPositionFit runs with a seed of 0
  // or more and replaces them with its own.
  have_flux = 1;
}

ImageStack::~ImageStack() = default;

void ImageStack::Load(char const** image_list) {
  pixcore::File list(image_list, pixcore::kRequired);
  list.Parse();
  list.Open("r");
  // pixcore counts an unterminated last line as a line, so its stamp is
  // not dropped.
  const int n = list.NumberLines() > 0 ? list.NumberLines() : 0;
  // Sized for the full list because the number of accepted stamps is not known yet; entries from
  // image_count on stay unused.
  AllocateArrays(n);
  have_flux = 0;
  image_count = 0;
  // Must precede the LoadStamp calls, which lower the minima. If no stamp is accepted they stay at
  // INT_MAX.
  Min_ImageX = Min_ImageY = INT_MAX;
  list_names_ = ReadNames(list, n);
  for (int line = 0; line < n; ++line) LoadStamp(line, list_names_[static_cast<size_t>(line)]);
  out_prf_x = out_prf_y = 0;
  std::printf("Use %d images out of %d images\n", image_count, n);
  list.Close();
}

// Data, Mask, prf and prf_cov get only empty inner vectors here: LoadStamp sizes the first two and
// AllocatePRFMemory the grids.
void ImageStack::AllocateArrays(int lines) {
  const size_t n = static_cast<size_t>(lines);
  allocate_or_fail(this, Data, n, {}, "ImageStack.Data");
  allocate_or_fail(this, Mask, n, {}, "ImageStack.Mask");
  allocate_or_fail(this, prf, n, {}, "ImageStack.prf");
  allocate_or_fail(this, prf_cov, n, {}, "ImageStack.prf_cov");
  allocate_or_fail(this, bad_image_index, n, 0, "ImageStack.bad_image_index");
  allocate_or_fail(this, nan_status, n, 0, "ImageStack.bad_image_index");
  allocate_or_fail(this, X_Center, n, 0.0f, "ImageStack.X_Center");
  allocate_or_fail(this, Y_Center, n, 0.0f, "ImageStack.Y_Center");
  allocate_or_fail(this, ImageX, n, 0, "ImageStack.ImageX");
  allocate_or_fail(this, ImageY, n, 0, "ImageStack.ImageY");
  allocate_or_fail(this, prf_y, n, 0, "ImageStack.prf_y");
  allocate_or_fail(this, prf_x, n, 0, "ImageStack.prf_x");
  allocate_or_fail(this, image_prf_offset_y, n, 0, "ImageStack.image_prf_offset_y");
  allocate_or_fail(this, image_prf_offset_x, n, 0, "ImageStack.image_prf_offset_x");
  allocate_or_fail(this, shift_x, n, 0.0f, "ImageStack.shift_x");
  allocate_or_fail(this, shift_y, n, 0.0f, "ImageStack.shift_y");
  allocate_or_fail(this, fitted_flux, n, 0.0f, "ImageStack.fitted_flux");
}

std::vector<std::string> ImageStack::ReadNames(pixcore::File& list, int n) {
  std::vector<std::string> names(static_cast<size_t>(n));
  char line[pixcore::File::kMaxLineLength + 1];
  for (int k = 1; k <= n; ++k) {
    // Clearing the buffer keeps the previous line's name from being repeated if the read writes
    // nothing. Lines are numbered from 1, names from 0.
    line[0] = '\0';
    list.ReadListLine(line, k);
    names[static_cast<size_t>(k - 1)] = line;
  }
  return names;
}

void ImageStack::LoadStamp(int line, const std::string& name) {
  std::snprintf(image_name, sizeof image_name, "%s", name.c_str());
  pixcore::FitsInputImage image(image_name, pixcore::kPixelFloat, pixcore::kRequired);
  image.ReadImage();
  const int w = image.nx, h = image.ny;
  // This works on the image buffer before the copy below, so Data receives the repaired pixels.
  // Any result other than 0 rejects the stamp.
  const int result = ReplaceNaNs(image.fdata, w, h, 1);
  // Indexed by list line, unlike the per-stamp arrays, which use image_count and so stay dense
  // when a stamp is rejected.
  nan_status[static_cast<size_t>(line)] = result;
  if (result != 0) {
    ReportRejected(result);
    image.Close();
    return;
  }
  const size_t s = static_cast<size_t>(image_count);
  const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
  allocate_or_fail(this, Data[s], pixels, 0.0f, "ImageStack.Data");
  // 1 marks a usable pixel; Resample clears the coverage of samples that touch a pixel whose mask
  // is 0.
  allocate_or_fail(this, Mask[s], pixels, static_cast<unsigned char>(1), "ImageStack.Mask");
  if (pixels > 0) std::memcpy(Data[s].data(), image.fdata, pixels * sizeof(float));
  ImageX[s] = w;
  ImageY[s] = h;
  Max_ImageX = std::max(Max_ImageX, w);
  Max_ImageY = std::max(Max_ImageY, h);
  // The minima set the box Deflux sums when no fluxes are known, so stamps of different sizes are
  // measured over a common area: widths 15 and 21 both use 15 columns.
  Min_ImageX = std::min(Min_ImageX, w);
  Min_ImageY = std::min(Min_ImageY, h);
  ++image_count;
  image.Close();
}

void ImageStack::ReportRejected(int result) const {
  if (!Stat.debug || !Stat.very_verbose) return;
  if (result == 4) {
    std::printf("image %s has too many NaNs\n", image_name);
  } else if (result == 8) {
    std::printf("image %s has a NaN in the central box\n", image_name);
  } else if (result < 0) {
    // A negative result encodes the pixel as -(pixel + 16), which keeps it apart from the positive
    // codes: -21 means pixel 5.
    std::printf("image %s; couldn't replace NaN in pixel %d\n", image_name, -result - 16);
  }
}

void ImageStack::AddParameterToOutputList(pixcore::OutputList* list) {
  list->Add(&PRF_ResampleX_Factor, pixcore::kTypeInt);
  list->Add(&PRF_ResampleY_Factor, pixcore::kTypeInt);
  list->Add(&Alpha, pixcore::kTypeDouble);
  list->Add(&Outlier_Threshold, pixcore::kTypeDouble);
  list->Add(&Max_Number_Outliers, pixcore::kTypeInt);
  list->Add(&Max_Ratio_Outliers, pixcore::kTypeDouble);
  list->Add(&Min_Outlier_Overlap, pixcore::kTypeDouble);
  list->Add(&Zero_Edge, pixcore::kTypeInt);
  list->Add(&Fit_X, pixcore::kTypeInt);
  list->Add(&Fit_Y, pixcore::kTypeInt);
  list->Add(&Center_Box_X, pixcore::kTypeInt);
  list->Add(&Center_Box_Y, pixcore::kTypeInt);
}

void ImageStack::AddParameterToOutputList() { AddParameterToOutputList(&Stat.list); }

// The centre is the mean position weighted by pixel value. Pixel x counts at x + 0.5, so a star
// wholly in column 2 of a 5-pixel row gets 2.5, the middle of the stamp, as place_axis expects.
// Negative pixels keep their sign and can push the result outside the stamp; place_axis then
// refuses the grid.
void ImageStack::ComputeCentroids() {
  for (size_t n = 0; n < static_cast<size_t>(image_count); ++n) {
    if (bad_image_index[n] != 0) continue;
    const int w = ImageX[n], h = ImageY[n];
    double sum = 0.0, sum_x = 0.0, sum_y = 0.0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const double v = Data[n][static_cast<size_t>(y) * static_cast<size_t>(w) + x];
        sum += v;
        sum_x += (x + 0.5) * v;
        sum_y += (y + 0.5) * v;
      }
    }
    // A zero sum has no centroid: NaN, which the later steps refuse.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    X_Center[n] = sum != 0.0 ? static_cast<float>(sum_x / sum) : nan;
    Y_Center[n] = sum != 0.0 ? static_cast<float>(sum_y / sum) : nan;
  }
}

// Corrects each centre by the distance between the grid's centroid and its middle. The distance is
// in samples, so it is divided by the resampling factor: a centroid of 5.5 on 9 samples at factor
// 4 moves the centre by (5.5 - 4.5) / 4 = 0.25 pixel. The grids themselves do not move;
// AllocatePRFMemory must run again to place them on the new centres.
void ImageStack::ComputePRFCentroids() {
  for (size_t n = 0; n < static_cast<size_t>(image_count); ++n) {
    if (bad_image_index[n] != 0 || prf[n].empty()) continue;
    double sum = 0.0, sum_x = 0.0, sum_y = 0.0;
    for (int j = 0; j < prf_y[n]; ++j) {
      for (int l = 0; l < prf_x[n]; ++l) {
        const double v = prf[n][static_cast<size_t>(j) * static_cast<size_t>(prf_x[n]) + l];
        sum += v;
        sum_x += (l + 0.5) * v;
        sum_y += (j + 0.5) * v;
      }
    }
    // Without a centroid the earlier centre is kept, whereas ComputeCentroids sets NaN because it
    // has no earlier estimate to rely on.
    if (sum == 0.0) continue;
    const double cx = sum_x / sum, cy = sum_y / sum;
    if (Stat.debug) std::printf("%f %f    %f %f\n", prf_y[n] * 0.5, cy, prf_x[n] * 0.5, cx);
    X_Center[n] += static_cast<float>((cx - prf_x[n] * 0.5) / resample_x);
    Y_Center[n] += static_cast<float>((cy - prf_y[n] * 0.5) / resample_y);
  }
}

// Stops at the first NaN. Infinities do not count, and n of 0 or less gives 0.
int have_NaNs(const float* values, int n) {
  for (int i = 0; i < n; ++i) {
    if (std::isnan(values[i])) return 1;
  }
  return 0;
}

// Returns 0 with *column set, or 1 with *column untouched when no file name was given or the table
// lacks the column. Callers must check the result before using the index.
int ReadInputTable(pixcore::TableInputList& fluxes, int* column) {
  fluxes.Parse();
  if (!fluxes.filename->have_value) return 1;
  fluxes.MakeEssential();
  fluxes.Open("r");
  fluxes.CountAndAllocate();
  fluxes.ReadData();
  pixcore::StringCell name(kFluxColumn);
  name.Parse(&fluxes);
  // The column name is optional and defaults to "flux".
  if (!name.have_value) name.set_value("flux");
  const int found = fluxes.HaveColumn(name.value);
  if (found < 0) {
    std::printf("WARNING: the extraction table has no flux column %s\n", name.value);
    return 1;
  }
  *column = found;
  return 0;
}

}  // namespace respbuild
