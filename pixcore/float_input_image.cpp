/*
 * Reads an image as 32-bit floats with the integration time from its header, then changes or
 * measures the pixels in place. ReadImage comes first: the pixel operations do nothing while fdata
 * is null, and the normalization needs the time that ReadImage reads. Mean and variance are
 * cached, with 0 and -1 standing for "not computed"; the mean feeds the variance, the subtraction
 * and the NaN replacement.
 */
#include "pixcore/float_input_image.h"

#include <cmath>
#include <cstdio>

#include "pixcore/error_codes.h"
#include "pixcore/statistics.h"
#include "pixcore/status.h"
#include "support/polygon/nanvalue.h"

namespace pixcore {

namespace {

char const* kIntegrationTimeDescriptor[] = {"", "", "T_INT"};
constexpr int kNoIntegrationTime = static_cast<int>(msg::VALUE_MISSING);  // 64, no function id

}  // namespace

FloatInputImage::FloatInputImage(char const** descriptor, short level)
    : object(descriptor, level), Image(), FitsInputImage(descriptor, kPixelFloat, level),
      integration_time(new ListElement<int>(kIntegrationTimeDescriptor)) {}

FloatInputImage::FloatInputImage(char const* name, short level)
    : object(name, level), Image(), FitsInputImage(name, kPixelFloat, level),
      integration_time(new ListElement<int>(kIntegrationTimeDescriptor)) {}

FloatInputImage::~FloatInputImage() { delete integration_time; }

void FloatInputImage::ReadImage() {
  if (!HasName()) return;
  // Set again before each base read, so that float is requested even if data_type was changed
  // after construction.
  data_type = kPixelFloat;
  FitsInputImage::ReadImage();
  mean = 0.0f;
  variance = -1.0f;
  integration_time->fits_input(this);
  CheckIntegrationTimeIsWhole();
  if (integration_time->have_value) {
    Stat.PrintMessage(this, "ReadImage: Integration time = ", integration_time->value);
  } else {
    Stat.PrintMessage(this, "ReadImage: couldn't read integration time");
  }
}

void FloatInputImage::CheckIntegrationTimeIsWhole() {
  if (!integration_time->have_value) return;
  double exact = 0.0;
  int status = 0;
  // Read a second time as a double, because the int cell has already lost any fraction: a T_INT of
  // 12.5 is held as 12, the two differ, and the cell loses its value. If this second read fails,
  // the cell stays as it was.
  ReadKey(integration_time->keyword, &exact, TDOUBLE, &status);
  if (status != 0 || exact == static_cast<double>(integration_time->value)) return;
  integration_time->have_value = 0;
  char text[64];
  std::snprintf(text, sizeof text, "%g", exact);
  Stat.PrintErrorMessage(this, "integration time T_INT is not a whole number:", text,
                         static_cast<int>(fn::FITSIN_READIMAGE | msg::WRONG_DATA_TYPE));
}

int FloatInputImage::getIntegrationTime() {
  if (!integration_time->have_value) {
    Stat.PrintErrorMessage(this, "did not do integration time normalization, integration time isn't set",
                           kNoIntegrationTime);
    return 0;
  }
  return integration_time->value;
}

int FloatInputImage::getDataPlane() { return data_plane; }

void FloatInputImage::IntegrationTimeNormalization() {
  if (!integration_time->have_value) {
    Stat.PrintMessage(this, "did not do integration time normalization, integration time isn't set");
    return;
  }
  const int t = integration_time->value;
  if (t == 0) {
    Stat.PrintMessage(this, "integration time is 0 , did not do integration time normalization");
    return;
  }
  if (fdata == nullptr) return;
  Stat.PrintMessage(this, "doing integration time normalization");
  // The product is formed in double and narrowed once per pixel: a time of 4 gives 0.25, and a
  // pixel of 10 becomes 2.5.
  const double factor = 1.0 / t;
  const int n = nx * ny;
  for (int i = 0; i < n; ++i) {
    if (!iznanf(fdata[i])) fdata[i] = static_cast<float>(fdata[i] * factor);
  }
}

void FloatInputImage::FindDataRange() {
  if (fdata == nullptr) return;
  const int n = getNumPixels();
  // Both limits start from the same pixel, so a value that raises the maximum cannot also lower
  // the minimum, and the else loses nothing.
  data_max = data_min = fdata[0];
  for (int i = 1; i < n; ++i) {
    if (fdata[i] > data_max) data_max = fdata[i];
    else if (fdata[i] < data_min) data_min = fdata[i];
  }
}

float FloatInputImage::getMean() {
  // A mean that really is 0 looks uncomputed, so it costs a new pass at each call.
  if (mean == 0.0f && fdata != nullptr) {
    Stat.PrintMessage(this, " computing Mean");
    mean = compute_mean(fdata, getNumPixels());
  }
  return mean;
}

float FloatInputImage::getVariance() {
  if (variance == -1.0f && fdata != nullptr) {
    Stat.PrintMessage(this, " computing Variance");
    // Still the mean of the squares: pixels 1 and 3 give 5, their mean is 2, and 5 - 4 leaves a
    // variance of 1.
    const float second_moment = compute_variance(fdata, getNumPixels());
    const float m = getMean();
    variance = second_moment - m * m;
  }
  return variance;
}

void FloatInputImage::MeanSubtractData() {
  Stat.PrintMessage(this, "  MeanSubtractData");
  if (fdata == nullptr) return;
  const float m = getMean();
  if (m == 0.0f) {
    Stat.PrintMessage(this, " Mean = 0");
    return;
  }
  const int n = nx * ny;
  for (int i = 0; i < n; ++i) fdata[i] -= m;  // NaN stays NaN
  // Computed from the new pixels, since rounding can leave a remainder other than 0.
  mean = compute_mean(fdata, getNumPixels());
}

void FloatInputImage::ValidateInput() {
  Stat.PrintMessage(this, "validating input");
  if (fdata == nullptr) return;
  const float m = getMean();
  const int n = nx * ny;
  for (int i = 0; i < n; ++i) {
    if (iznanf(fdata[i])) fdata[i] = m;
  }
}

}  // namespace pixcore
