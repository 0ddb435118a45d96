// dualveil: a long exposure repaired from a short one where two detection
// maps both flag a pixel, with a byte mask of the replaced pixels.
#pragma once

#include "pixcore/error_codes.h"

namespace pixcore {
class FitsInputImage;
class FitsOutputImage;
class ToolUsage;
}  // namespace pixcore

namespace dualveil {

namespace code {
inline constexpr int kSize = pixcore::fn::MASK_OVERLAY | pixcore::msg::SIZE_MISMATCH;
inline constexpr int kOutputOverInput = pixcore::fn::MASK_OVERLAY | pixcore::msg::VALUE_MISSING;
}  // namespace code

// Parameter descriptors {namelist key, option, FITS keyword}.
extern char const* kLongInput[];
extern char const* kShortInput[];
extern char const* kInputDetect[];
extern char const* kInputDiffDetect[];
extern char const* kHdrFix[];
extern char const* kDualveil[];
extern char const* kLog[];
extern char const* kAncillary[];
extern char const* kReplacedCount[];

// The command-line table: the usage text and the options dualveil knows.
const pixcore::ToolUsage& usage_table();

// The six names, in the order of their echo.
void Parse_Input(pixcore::FitsInputImage& long_exposure, pixcore::FitsInputImage& short_exposure,
                 pixcore::FitsInputImage& detect, pixcore::FitsInputImage& diff_detect,
                 pixcore::FitsOutputImage& repaired, pixcore::FitsOutputImage& mask);

// Reads the four inputs (each of the long exposure's size and planes:
// 0x270048), refuses an output over an input (0x270040), and starts the
// repaired image as the long exposure's copy and the mask as 0.
void Read_Input(pixcore::FitsInputImage& long_exposure, pixcore::FitsInputImage& short_exposure,
                pixcore::FitsInputImage& detect, pixcore::FitsInputImage& diff_detect,
                pixcore::FitsOutputImage& repaired, pixcore::FitsOutputImage& mask);

// The short exposure's pixel where both maps are above 0, marked 1 in the
// mask; the count is echoed (VLZNDEPI). Returns the count.
int ReplaceBadPixels(pixcore::FitsInputImage& long_exposure,
                     pixcore::FitsInputImage& short_exposure, pixcore::FitsInputImage& detect,
                     pixcore::FitsInputImage& diff_detect, pixcore::FitsOutputImage& repaired,
                     pixcore::FitsOutputImage& mask);

// The loop of ReplaceBadPixels over n pixels; returns the count.
int replace_pixels(const float* short_pixels, const int* detect, const int* diff_detect, long n,
                   float* repaired, short* mask);

// Writes the repaired image, then the mask, each with the long exposure's
// header.
void Output(pixcore::FitsInputImage& long_exposure, pixcore::FitsOutputImage& repaired,
            pixcore::FitsOutputImage& mask);

int dualveil_main(int argc, char** argv);

}  // namespace dualveil
