// depthclip: a coverage map cleaned by two thresholds: a value is kept
// only where the pixel itself and the block of it and its neighbours are
// well enough covered; every other pixel becomes 0.
#pragma once

#include "pixcore/error_codes.h"
#include "pixcore/fits_image.h"
#include "pixcore/fits_output_image.h"

namespace pixcore {
class ToolUsage;
}

namespace depthclip {

namespace code {
inline constexpr int kOutOfRange = pixcore::fn::IMAGE_SETUP | pixcore::msg::VALUE_OUT_OF_RANGE;
inline constexpr int kNoInput = pixcore::fn::OBJECT_PARSE | pixcore::msg::INPUT_FILENAME_MISSING;
}  // namespace code

// Parameter descriptors {namelist key, option, FITS keyword}.
extern char const* kInput[];
extern char const* kOutput[];
extern char const* kSinglePixelThreshold[];
extern char const* kBlockPixelThreshold[];
extern char const* kLog[];
extern char const* kAncillary[];

inline constexpr double kDefaultSingle = 0.95;
inline constexpr double kDefaultBlock = 0.8333333;

// The command-line table: the usage text and the options depthclip knows.
const pixcore::ToolUsage& usage_table();

// Every pixel of the nx * ny map `in` into `out`: its value where it is at
// least `single` and the sum of it and its neighbours inside the map
// (summed in long double) is at least `block` times their number; 0
// elsewhere, NaN pixels and blocks holding a NaN included.
void clip_coverage(const float* in, int nx, int ny, double single, double block, float* out);

// The run's steps.
void Read_Input(pixcore::FitsInputImage& input, pixcore::FitsOutputImage& output);
void Depthclip(pixcore::FitsInputImage& input, pixcore::FitsOutputImage& output);

int depthclip_main(int argc, char** argv);

}  // namespace depthclip
