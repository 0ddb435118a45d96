// The reader of images of measured values: always 32-bit float pixels, the
// exposure's integration time from the header keyword T_INT, and the
// whole-image operations applied before use (division by the integration
// time, NaN replacement by the mean, mean subtraction, data range, mean and
// variance).
#pragma once

#include "pixcore/fits_image.h"
#include "pixcore/list_element.h"

namespace pixcore {

class FloatInputImage : public FitsInputImage {
 public:
  // T_INT: no namelist key, no option, so it is read only from the header.
  ListElement<int>* integration_time;
  float data_max = 0.0f;
  float data_min = 0.0f;
  float mean = 0.0f;       // 0: not yet computed
  float variance = -1.0f;  // -1: not yet computed

  FloatInputImage(char const** descriptor, short level);
  FloatInputImage(char const* name, short level);
  FloatInputImage(const FloatInputImage&) = delete;
  FloatInputImage& operator=(const FloatInputImage&) = delete;
  ~FloatInputImage() override;

  // FitsInputImage::ReadImage, then T_INT as an integer. A T_INT that is not
  // a whole number is reported (0x290055) and leaves the image without
  // integration time rather than truncated. A fresh read clears the stored
  // statistics.
  virtual void ReadImage();
  // Minimum and maximum from pixel 0 on (NaN pixels after the first ignored).
  virtual void FindDataRange();
  // Every NaN pixel of the first frame becomes the mean.
  virtual void ValidateInput();
  // Every non-NaN pixel of the first frame times 1/integration time.
  virtual void IntegrationTimeNormalization();
  // Subtracts the mean from the first frame; stores the mean of the result.
  virtual void MeanSubtractData();
  // The integration time; reports code 64 and gives 0 without one.
  virtual int getIntegrationTime();
  int getDataPlane() override;
  // Mean of the non-NaN pixels, computed on first use.
  virtual float getMean();
  // Mean of the squares minus the squared mean, computed on first use.
  virtual float getVariance();

 private:
  // Refuses an integration time that a TINT read has truncated.
  void CheckIntegrationTimeIsWhole();
};

}  // namespace pixcore
