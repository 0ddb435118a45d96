// Running the built regridding program in a test and reading back the
// files it writes for one input frame.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "synth/fits_readback.h"
#include "synth/temp_dir.h"
#include "tests/support/run_program.h"

namespace skyweave::testing {

using synth::FitsImageData;
using synth::TempDir;

// Runs tesswarp in `dir`; a run that ends by a signal fails the test.
ProgramResult run_tesswarp(const TempDir& dir, const std::vector<std::string>& args);

// The files of one regridded frame read back. Names as tesswarp builds
// them for input frame "<root>.fits", uncertainty "<unc>" and prefix
// "interp": interp_<root>.fits, interp_unc_<unc>, interp_<root>_cov.fits,
// interp_<root>_bad.fits.
struct WarpOutputs {
  FitsImageData image, unc, cov;
  std::optional<FitsImageData> bad;
  long offset_x = 0, offset_y = 0;  // TWRPOFFX, TWRPOFFY
};
WarpOutputs read_outputs(const TempDir& dir, const std::string& root, const std::string& unc,
                         bool with_bad);

}  // namespace skyweave::testing
