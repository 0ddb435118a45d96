// The frames of cellspan's tests and the runs of the built program.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "synth/fits_frames.h"
#include "synth/temp_dir.h"
#include "tests/support/run_program.h"

namespace cellspan_test {

constexpr long kNx = 256;
constexpr long kNy = 200;
constexpr double kPixelDeg = 1.2 / 3600.0;

// A TAN frame of kNx x kNy with 1.2" pixels turned by 30 degrees, without
// distortion.
skyweave::synth::FrameDescription base_frame();

// SIP of every coefficient 0 (CTYPE ends in "-SIP").
void set_zero_sip(skyweave::synth::FrameDescription* frame);

// A CD matrix of 1.2" pixels turned by 30 degrees and skewed.
std::array<double, 4> skewed_cd();

// Runs cellspan in `dir` with the ancillary folder of the build.
skyweave::testing::ProgramResult run_cellspan(const skyweave::synth::TempDir& dir,
                                              std::vector<std::string> args);

// The whole file, byte for byte.
std::string file_bytes(const std::string& path);

}  // namespace cellspan_test
