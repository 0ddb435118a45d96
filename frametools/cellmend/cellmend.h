// cellmend: the pixels of a frame that a bad-pixel mask marks, replaced
// from the usable pixels on square rings around each: their mean, their
// median or the N-th of them in the scan order.
#pragma once

#include <vector>

#include "pixcore/error_codes.h"
#include "pixcore/fits_image.h"
#include "pixcore/fits_output_image.h"

namespace pixcore {
class InputMask;
class ToolUsage;
}  // namespace pixcore

namespace cellmend {

namespace code {
inline constexpr int kMaskSize = pixcore::fn::MASK_OVERLAY | pixcore::msg::SIZE_MISMATCH;
inline constexpr int kUnknownMode = pixcore::fn::MASK_OVERLAY | pixcore::msg::UNKNOWN_DATA_TYPE;
}  // namespace code

// Parameter descriptors {namelist key, option, FITS keyword}.
extern char const* kInput[];
extern char const* kOutput[];
extern char const* kBadMask[];
extern char const* kBadMaskValue[];
extern char const* kLog[];
extern char const* kAncillary[];
extern char const* kNMasks[];
extern char const* kMinNumberPixels[];
extern char const* kReplacementMode[];
extern char const* kMask[];
extern char const* kMaskValue[];

// The mode words.
inline constexpr const char* kMeanReplacement = "mean_replacement";
inline constexpr const char* kMedianReplacement = "median_replacement";
inline constexpr const char* kRandomReplacement = "random_replacement";

// The command-line table: the usage text and the options cellmend knows.
const pixcore::ToolUsage& usage_table();

enum class Mode { kMean, kMedian, kRandom };

// A frame of nx * ny values (row by row) and its bad pixels (`bad`, 1 for
// a pixel the bad mask rejects).
struct RingFrame {
  const float* pixels = nullptr;
  const unsigned char* bad = nullptr;
  int nx = 0, ny = 0;
};

// Every pixel of `frame` into `out` (nx * ny): good pixels copied, bad ones
// replaced from rings r = 1, 2, ... while r < nx/3. Ring r is the left
// column x - r (rows y - r .. y + r), the right column x + r, then the
// bottom and the top row without their ends; a ring pixel serves when it
// lies inside the frame off row 0 and column 0, is not NaN and not bad.
// The rings stop after the first one at whose end `n` pixels served.
//   kMean    their mean (summed in single precision); none: the input value
//   kMedian  their upper middle value; none: the input value
//   kRandom  the n-th serving pixel (n < 1 taken as 1); fewer within the
//            limit: the input value
// A summed-area table of the serving pixels skips the ring segments that
// hold none, so a bad pixel far from usable ones costs a few look-ups a
// ring, and one with none within the limit keeps its value at once.
void replace_bad_pixels(const RingFrame& frame, Mode mode, int n, float* out);

// The run's steps.
void Parse_Input(pixcore::FitsInputImage& input, pixcore::InputMask& mask,
                 pixcore::FitsOutputImage& output);
void Read_Input(pixcore::FitsInputImage& input, pixcore::InputMask& mask,
                pixcore::FitsOutputImage& output);
void ReplaceBadPixels(pixcore::FitsInputImage& input, pixcore::InputMask& mask,
                      pixcore::FitsOutputImage& output);

int cellmend_main(int argc, char** argv);

}  // namespace cellmend
