// The flat (or dark) of the median stack: each pixel's rule, the
// normalisation by the calibration, and the three images written.
#include <cmath>
#include <cstdio>
#include <vector>

#include "frametools/flat/flat.h"
#include "pixcore/fits_output_image.h"
#include "pixcore/status.h"

namespace flat {

namespace {

// The count and the double-precision sum of the pixels that are not NaN:
// a float sum of millions of pixels loses the mean's last digits.
struct PixelSum {
  long count = 0;
  double sum = 0.0;
};

PixelSum valid_sum(const pixcore::FitsOutputImage& image) {
  PixelSum s;
  const size_t n = static_cast<size_t>(image.nx) * image.ny;
  for (size_t j = 0; j < n; ++j) {
    if (std::isnan(image.fdata[j])) continue;
    ++s.count;
    s.sum += image.fdata[j];
  }
  return s;
}

size_t pixels_of(const pixcore::FitsOutputImage& image) {
  return static_cast<size_t>(image.nx) * image.ny;
}

// Opens, writes whole and closes an output; one without a name is skipped.
void write_output(pixcore::FitsOutputImage& image) {
  if (image.Open("w") != 0) return;
  image.WriteAll();
  image.Close();
}

}  // namespace

void FlatNormalize(pixcore::FitsOutputImage& flat, pixcore::FitsOutputImage& uncertainty) {
  const PixelSum s = valid_sum(flat);
  if (s.count < 1) return;
  const float factor = static_cast<float>(static_cast<double>(s.count) / s.sum);
  for (size_t j = 0; j < pixels_of(flat); ++j) {
    flat.fdata[j] *= factor;
    uncertainty.fdata[j] *= factor;
  }
}

void DarkNormalize(pixcore::FitsOutputImage& dark, pixcore::FitsOutputImage& uncertainty) {
  (void)uncertainty;  // a constant offset leaves every spread as it is
  const PixelSum s = valid_sum(dark);
  if (s.count < 1) return;
  const float mean = static_cast<float>(s.sum / static_cast<double>(s.count));
  for (size_t j = 0; j < pixels_of(dark); ++j) dark.fdata[j] -= mean;
}

void ImageStack::ComputeFlatField(pixcore::FitsOutputImage& flat,
                                  pixcore::FitsOutputImage& uncertainty,
                                  pixcore::FitsOutputImage& coverage) {
  flat.Allocate(nx, ny);
  uncertainty.Allocate(nx, ny);
  coverage.Allocate(nx, ny);
  StackRule rule;
  rule.median = mode.equal(kMedian) != 0;
  if (!rule.median) {
    rule.top = top.value;
    rule.bottom = bottom.value;
  }
  std::vector<const float*> planes;
  for (const std::vector<float>& plane : data) planes.push_back(plane.data());
  std::vector<float> work(static_cast<size_t>(n));  // the one work array
  stack_pixels(planes, pixels_of(flat), rule, work.data(), flat.fdata, uncertainty.fdata,
               coverage.idata);
  if (calibration.equal(kFlat)) {
    FlatNormalize(flat, uncertainty);
  } else if (calibration.equal(kDark)) {
    DarkNormalize(flat, uncertainty);
  } else if (!calibration.equal(kNone)) {
    std::printf("WARNING, calibration type %s is unknown\n", calibration.value);
  }
  write_output(flat);
  write_output(uncertainty);
  write_output(coverage);
}

}  // namespace flat
