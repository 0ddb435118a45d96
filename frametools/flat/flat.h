// flat: a flat field or a dark made from a stack of frames (the median
// list, with its masks), with its uncertainty and coverage, normalised and
// written; then, when asked, the frames of a second list (the image list)
// corrected with it and written under the names of an output list.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "pixcore/error_codes.h"
#include "pixcore/list_element.h"
#include "pixcore/object.h"

namespace pixcore {
class File;
class FitsOutputImage;
class ToolUsage;
}  // namespace pixcore

namespace flat {

namespace code {
inline constexpr int kMissing = pixcore::fn::MASK_OVERLAY | pixcore::msg::VALUE_MISSING;
inline constexpr int kSizeMismatch = pixcore::fn::MASK_OVERLAY | pixcore::msg::SIZE_MISMATCH;
inline constexpr int kOutOfRange = pixcore::fn::MASK_OVERLAY | pixcore::msg::VALUE_OUT_OF_RANGE;
inline constexpr int kUnknownWord = pixcore::fn::MASK_OVERLAY | pixcore::msg::UNKNOWN_DATA_TYPE;
inline constexpr int kRunInput = pixcore::fn::MASK_OVERLAY | pixcore::msg::VALUE_MISSING;
// An allocation failure ends the run with the bare message id.
inline constexpr int kAllocation = pixcore::msg::MEMORY_ALLOCATION_FAILED;
}  // namespace code

// Parameter descriptors {namelist key, option, FITS keyword}.
extern char const* kImageList[];
extern char const* kMedianList[];
extern char const* kOutputList[];
extern char const* kPMask[];
extern char const* kFlatField[];
extern char const* kFlatFieldUnc[];
extern char const* kFlatFieldCov[];
extern char const* kPMaskValue[];
extern char const* kNMasks[];
extern char const* kMaskList[];
extern char const* kMaskValue[];
extern char const* kCalibration[];
extern char const* kMode[];
extern char const* kTop[];
extern char const* kBottom[];
extern char const* kLog[];
extern char const* kAncillary[];
extern char const* kGlazeset[];
extern char const* kGlazesetBit[];

// The value words, matched exactly.
inline constexpr const char* kFlat = "flat";
inline constexpr const char* kDark = "dark";
inline constexpr const char* kNone = "none";
inline constexpr const char* kMedian = "median";
inline constexpr const char* kTrimAve = "trim_ave";
inline constexpr const char* kDefaultCalibration = kFlat;
inline constexpr const char* kDefaultMode = kMedian;
inline constexpr double kDefaultTop = 1.0;
inline constexpr double kDefaultBottom = 1.0;

// The command-line table: the usage text and the options flat knows.
const pixcore::ToolUsage& usage_table();

// How each pixel's valid values become a value and an uncertainty: the
// median, or the mean of the sorted values v[lower] .. v[upper - 1] with
// upper = (int)((1 - top) m) and lower = (int)(m bottom).
struct StackRule {
  bool median = true;
  double top = kDefaultTop;
  double bottom = kDefaultBottom;
};

// The stack's pixels, `pixels` of each plane: value, uncertainty and
// coverage (the number of values that are not NaN) of every pixel.
// `work` holds at least planes.size() floats.
void stack_pixels(const std::vector<const float*>& planes, size_t pixels, const StackRule& rule,
                  float* work, float* value, float* uncertainty, int* coverage);

// Ascending order of two floats: 1, -1 or 0.
int compare(const void* a, const void* b);

// The frames of one list, each held as nx x ny floats, with the parameters
// of the flat.
class ImageStack : public pixcore::object {
 public:
  // The masked stack: every frame with line k of each mask list and the
  // single P-mask applied.
  ImageStack(pixcore::File& list, char const** mask_list, char const** mask_value,
             char const** n_masks, char const** pmask, char const** pmask_value,
             char const** mode, char const** top, char const** bottom, char const** calibration);
  // The plain stack: no masks.
  ImageStack(pixcore::File& list, char const** mode, char const** top, char const** bottom,
             char const** calibration);

  // Calibration, Mode and, for the trimmed average, Top and Bottom, with
  // their defaults; an unknown Mode, or Top or Bottom outside [0, 1], ends
  // the run.
  void Parse() override;
  void AddParameterToOutputList(pixcore::OutputList* list) override;
  void AddParameterToOutputList() override;

  // The flat (or dark), its uncertainty and coverage, normalised by the
  // calibration and written.
  void ComputeFlatField(pixcore::FitsOutputImage& flat, pixcore::FitsOutputImage& uncertainty,
                        pixcore::FitsOutputImage& coverage);
  // Every frame divided by the flat (or less the dark) where it is not NaN.
  void ApplyFlatField(pixcore::FitsOutputImage& flat);
  // The frames under the names of the open list, none of which may name a
  // frame of this stack or of `other`.
  void WriteOutputStack(pixcore::File& list, const ImageStack& other);

  std::vector<std::vector<float>> data;  // one plane a frame, pixel (x, y) at y nx + x
  int n = 0;
  int nx = 0, ny = 0;
  std::vector<std::string> filenames;
  pixcore::StringCell calibration;
  pixcore::StringCell mode;
  pixcore::ListElement<double> top;
  pixcore::ListElement<double> bottom;

 private:
  // The descriptors of the masked stack's masks.
  struct Masks {
    char const** list;
    char const** value;
    char const** count;
    char const** pmask;
    char const** pmask_value;
  };
  void Load(pixcore::File& list, const Masks* masks);
  // Calibration from the namelist and the command line, else the default.
  void ParseCalibration(bool report_default);
  void RefuseOutputsOverInputs(const std::vector<std::string>& outputs,
                               const ImageStack& other);
};

// The flat scaled to mean 1 over its pixels that are not NaN, its
// uncertainty by the same factor.
void FlatNormalize(pixcore::FitsOutputImage& flat, pixcore::FitsOutputImage& uncertainty);
// The dark less its mean; a constant changes no spread, so the uncertainty
// stays.
void DarkNormalize(pixcore::FitsOutputImage& dark, pixcore::FitsOutputImage& uncertainty);

int flat_main(int argc, char** argv);

}  // namespace flat
