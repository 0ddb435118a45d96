// The frames of dualveil's tests: seeded long and short exposures holding
// NaN, and integer detection maps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "synth/fits_frames.h"
#include "synth/temp_dir.h"
#include "tests/support/run_program.h"

namespace dualveil_test {

constexpr long kNx = 200;
constexpr long kNy = 150;

// A frame of kNx x kNy (planes: 0 for two axes), stars, noise and NaN
// pixels from the seed.
skyweave::synth::FrameDescription exposure(std::uint64_t seed, double background, long nz = 0);

// Writes a 32-bit integer image of the frame's size and header.
void write_int_map(const std::string& path, const skyweave::synth::FrameDescription& frame,
                   const std::vector<int>& values);
// Seeded values in lo .. hi.
std::vector<int> seeded_map(std::uint64_t seed, int lo, int hi);

// Writes long.fits, short.fits, det.fits and diff.fits into `dir`; the maps
// seeded in -2 .. 3, or 0 everywhere.
void write_inputs(const skyweave::synth::TempDir& dir, bool zero_maps);

// The arguments of a run over write_inputs' files into repaired.fits and
// mask.fits.
std::vector<std::string> run_arguments();

skyweave::testing::ProgramResult run_dualveil(const skyweave::synth::TempDir& dir,
                                              std::vector<std::string> args);

}  // namespace dualveil_test
