// What flat's tests share: running the program and frames and masks
// written from pixel arrays.
#pragma once

#include <string>
#include <vector>

#include "synth/temp_dir.h"
#include "tests/support/run_program.h"

namespace flat_test {

using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;

// Runs flat in the folder with the ancillary folder given.
ProgramResult run(const TempDir& d, std::vector<std::string> args);

// A float frame of nx x ny with `values` (x fastest) and its name.
std::string write_image(const TempDir& d, const std::string& name, long nx, long ny,
                        const std::vector<float>& values);
// A 16-bit mask of nx x ny with `bits` at the pixels of `rejected`
// (indices y nx + x).
std::string write_mask(const TempDir& d, const std::string& name, long nx, long ny,
                       const std::vector<long>& rejected, long bits);

// The file's bytes, or "<absent>".
std::string file_bytes(const std::string& path);

}  // namespace flat_test
