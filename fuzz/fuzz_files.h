// Scratch files of a fuzz target: the readers under test take paths, so
// each input is written to a file in one private folder per process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace skyweave::fuzz {

// Path of `name` in the process's scratch folder (made on first use).
std::string scratch_path(const char* name);

// Writes the bytes to scratch_path(name) and returns that path.
std::string write_scratch(const char* name, const std::uint8_t* data, std::size_t size);

// Stops the run with a message on standard error when `ok` is false, so the
// fuzzing engine records the input that broke an invariant.
void require(bool ok, const char* what);

}  // namespace skyweave::fuzz
