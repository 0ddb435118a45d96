// starodds: a point-source probability map of one image, pixel by pixel,
// from a matched filter with a PRF or PSF kernel, the image's noise and an
// a-priori probability; optionally the image weighted by the excess
// probability, and the kernel itself.
#pragma once

#include <memory>

#include "pixcore/error_codes.h"
#include "pixcore/image_dispatch.h"
#include "pixcore/list_element.h"
#include "pixcore/object.h"

namespace pixcore {
class FitsOutputImage;
class FloatInputImage;
class InputImage;
class SigmaMask;
class ToolUsage;
}  // namespace pixcore

namespace starodds {

namespace code {
using pixcore::fn::IMAGE_SETUP;
using pixcore::fn::KERNEL_INPUT;
using pixcore::fn::KERNEL_NORMALIZE;
using pixcore::fn::KERNEL_RESAMPLE;
using pixcore::fn::MASK_OVERLAY;
using pixcore::fn::OBJECT_PARSE;
using pixcore::fn::PARAMETER_PARSE;
namespace msg = pixcore::msg;
inline constexpr int kUnknownWord = PARAMETER_PARSE | msg::UNKNOWN_CHOICE;
inline constexpr int kParameterRange = PARAMETER_PARSE | msg::VALUE_OUT_OF_RANGE;
inline constexpr int kSigmaSize = MASK_OVERLAY | msg::SIZE_MISMATCH;
inline constexpr int kKernelParameterMissing = OBJECT_PARSE | msg::VALUE_MISSING;
inline constexpr int kKernelParameterRange = OBJECT_PARSE | msg::VALUE_OUT_OF_RANGE;
inline constexpr int kKernelData = KERNEL_INPUT | msg::INVALID_DATA;
inline constexpr int kKernelTooSmall = KERNEL_INPUT | msg::VALUE_MISSING;
inline constexpr int kKernelCutMemory = KERNEL_INPUT | msg::MEMORY_ALLOCATION_FAILED;
inline constexpr int kResample = KERNEL_RESAMPLE | msg::SIZE_MISMATCH;
inline constexpr int kResampleMemory = KERNEL_RESAMPLE | msg::MEMORY_ALLOCATION_FAILED;
inline constexpr int kNormZero = KERNEL_NORMALIZE | msg::ZERO_VALUE;
inline constexpr int kNotPositive = IMAGE_SETUP | msg::NOT_POSITIVE;
inline constexpr int kNoisePowerZero = IMAGE_SETUP | msg::VALUE_MISSING;
inline constexpr int kKernelLargerThanImage = IMAGE_SETUP | msg::SIZE_MISMATCH;
}  // namespace code

// Parameter descriptors {namelist key, option, FITS keyword}.
extern char const* kMode[];
extern char const* kNoiseType[];
extern char const* kInput[];
extern char const* kMapOutput[];
extern char const* kFilteredOutput[];
extern char const* kPrfInput[];
extern char const* kPrfXsize[];
extern char const* kPrfYsize[];
extern char const* kPrfXFactor[];
extern char const* kPrfYFactor[];
extern char const* kPrfOutput[];
extern char const* kNMasks[];
extern char const* kMask[];
extern char const* kMaskValue[];
extern char const* kSigma[];
extern char const* kApriori[];
extern char const* kZeroBack[];
extern char const* kOption[];
extern char const* kLog[];
extern char const* kAncillary[];

inline constexpr const char* kPrfMode = "prf_mode";
inline constexpr const char* kPsfMode = "psf_mode";
inline constexpr const char* kExternalNoise = "external_noise";
inline constexpr const char* kInternalNoise = "internal_noise";
inline constexpr double kDefaultApriori = 0.1;
inline constexpr int kDefaultOption = 1;

// The odds of probability 0.0001, as stored: the brightest pixel of a map
// becomes 1 / (1 + Q) = 0.9999.
inline constexpr double kTopOdds = 0.00010001000100001711;

// The command-line table: the usage text and the options starodds knows.
const pixcore::ToolUsage& usage_table();

// The run parameters: mode, noise type, prior, option and the -0 switch.
class Process : public pixcore::object {
 public:
  Process(char const** mode, char const** noise, char const** apriori, char const** zero_back,
          char const** option);

  void Parse() override;
  void AddParameterToOutputList(pixcore::OutputList* list) override;
  void AddParameterToOutputList() override;

  bool PsfMode() const { return mode->equal(kPsfMode) != 0; }
  bool InternalNoise() const { return noise_type->equal(kInternalNoise) != 0; }
  double Prior() const { return apriori->value; }
  int OptionValue() const { return option->value; }

  std::unique_ptr<pixcore::StringCell> mode;
  std::unique_ptr<pixcore::StringCell> noise_type;
  std::unique_ptr<pixcore::ListElement<double>> apriori;
  std::unique_ptr<pixcore::ListElement<int>> option;
  double default_prior = kDefaultApriori;
  int zero_back = 0;

 private:
  void ParseMode();
  void ParseNoiseType();
  void ParseApriori();
  void ParseOption();
};

// What PRF and OutputPSF share: the four size and factor cells, the parse,
// the input, the centred cut and the kernel statistics. `word` ("PRF" or
// "PSF") names the kind in messages.
class Kernel : public pixcore::OutputImage {
 public:
  Kernel(const char* word, char const** output, char const** x_size, char const** y_size,
         char const** x_factor, char const** y_factor, short level);
  ~Kernel() override;

  void Parse() override;
  void AddParameterToOutputList(pixcore::OutputList* list) override;
  void AddParameterToOutputList() override;
  // Resamples each axis by its own factor (a factor of 1 leaves its axis).
  virtual void Resample(int a, int b) = 0;
  virtual void Resample();
  // Cuts the kernel to PRF_Xsize x PRF_Ysize about its central sample.
  virtual void ResizeImage();
  // Takes nx x ny float values; both sizes must be odd and every value finite.
  virtual void InputData(void* values, int nx, int ny);
  virtual void MeanSubtractData();
  virtual float getMean();
  virtual float getVariance();

  std::unique_ptr<pixcore::ListElement<int>> x_factor_cell;
  std::unique_ptr<pixcore::ListElement<int>> y_factor_cell;
  std::unique_ptr<pixcore::ListElement<int>> x_size_cell;
  std::unique_ptr<pixcore::ListElement<int>> y_size_cell;
  float mean = 0.0f;
  float variance = -1.0f;

 protected:
  // Whether the sizes are required (PRF) or default to the whole kernel (PSF).
  virtual bool SizesRequired() const = 0;
  // Replaces the pixels by mx x my values; false after the memory report.
  bool ReplacePixels(std::unique_ptr<float[]> values, int mx, int my, int memory_code);
  const char* word_;

 private:
  void ParseSize(pixcore::ListElement<int>& cell, char axis);
  void ParseFactor(pixcore::ListElement<int>& cell, char axis);
  // The target size along one axis of current size n; 0 after a report.
  int TargetSize(pixcore::ListElement<int>& cell, int n, char axis);
};

// prf_mode: the oversampled PRF subsampled at the factors, values kept.
class PRF : public Kernel {
 public:
  PRF(char const** output, char const** x_size, char const** y_size, char const** x_factor,
      char const** y_factor, short level);
  using Kernel::Resample;
  void Resample(int a, int b) override;

 protected:
  bool SizesRequired() const override { return true; }
};

// psf_mode: the oversampled PRF integrated over each detector pixel and
// normalised to sum 1.
class OutputPSF : public Kernel {
 public:
  OutputPSF(char const** output, char const** x_size, char const** y_size, char const** x_factor,
            char const** y_factor, short level);
  // Without factor descriptors: the factor cells have no names.
  OutputPSF(char const** output, char const** x_size, char const** y_size, short level);
  using Kernel::Resample;
  void Resample(int a, int b) override;
  virtual void Normalize();
  // Prints the sum of products of the kernel with itself shifted by the
  // pairs read from standard input, until the first shift exceeds nx*ny.
  virtual void TestProduct();

 protected:
  bool SizesRequired() const override { return false; }
};

// Builds the kernel of the run's mode from the input PRF image.
void Read_PRF(pixcore::InputImage& prf_input, pixcore::OutputImage** kernel, Process& process);

void Parse_Input(pixcore::FloatInputImage& input, pixcore::FitsOutputImage& map,
                 pixcore::FitsOutputImage& filtered, pixcore::InputImage& prf_input,
                 pixcore::SigmaMask& weights, Process& process);
void Read_Input(pixcore::FloatInputImage& input, pixcore::FitsOutputImage& map,
                pixcore::FitsOutputImage& filtered, pixcore::SigmaMask& weights, Process& process);
void Output_to_Image(pixcore::FloatInputImage& input, pixcore::FitsOutputImage& map,
                     pixcore::FitsOutputImage& filtered, pixcore::OutputImage& kernel);

// The computation: the statistic of the noise type into the map, then the
// rescaling and the logistic map to probabilities.
void ComputeResults(pixcore::FloatInputImage& input, pixcore::FitsOutputImage& map,
                    pixcore::OutputImage& kernel, pixcore::SigmaMask& weights, Process& process);
// Mean of d^2 over the negative pixels of the mean-subtracted input.
void ComputeNoisePower(double* power, pixcore::FloatInputImage& input);
// The internal statistic with noise power N.
void ComputeProbability(pixcore::FloatInputImage& input, pixcore::FitsOutputImage& map,
                        pixcore::OutputImage& kernel, double noise_power);
// The external statistic with the weights (option 1 or 2).
void ComputeProbability(pixcore::FloatInputImage& input, pixcore::FitsOutputImage& map,
                        pixcore::OutputImage& kernel, pixcore::SigmaMask& weights, int option);
void Rescale(pixcore::FitsOutputImage& map, double p);
void ApplyNonLinear(pixcore::FitsOutputImage& map, double p);
void Filter(pixcore::FitsOutputImage& map, pixcore::FitsOutputImage& filtered,
            pixcore::FloatInputImage& input, Process& process);
void ZeroMean(pixcore::FitsOutputImage& map, Process& process);

int starodds_main(int argc, char** argv);

}  // namespace starodds
