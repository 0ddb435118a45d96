/*
 * Turns names into full paths, with environment variables taking precedence over build-time
 * defaults, and runs programs through run_program_limited. Copying a program starts from the same
 * program_path lookup, so it follows the same override.
 */
#include "tests/support/run_program.h"

#include "tests/support/program_limits.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace skyweave::testing {

namespace {

// The environment wins (CTest sets it); a test binary started by hand falls
// back on the folders of the build it belongs to.
std::string env_or_default(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  // A variable set to nothing counts as unset; otherwise program_path("x") would give "/x".
  if (v != nullptr && *v != '\0') return v;
  return fallback;
}

}  // namespace

std::string program_path(const std::string& name) {
  return env_or_default("SKYWEAVE_BIN_DIR", SKYWEAVE_DEFAULT_BIN_DIR) + "/" + name;
}

std::string copy_program(const std::string& name, const std::string& folder) {
  namespace fs = std::filesystem;
  const fs::path bin = fs::path(folder) / "bin";
  std::error_code error;
  fs::create_directories(bin, error);
  // If the folder could not be made, this copy fails too and sets error, so the one check after it
  // covers both steps.
  fs::copy_file(program_path(name), bin / name, fs::copy_options::overwrite_existing, error);
  EXPECT_FALSE(error) << "copying " << program_path(name) << ": " << error.message();
  return (bin / name).string();
}

std::string harness_path(const std::string& name) {
  return env_or_default("SKYWEAVE_HARNESS_DIR", SKYWEAVE_DEFAULT_HARNESS_DIR) + "/" + name;
}

std::string source_dir() {
  return env_or_default("SKYWEAVE_SOURCE_DIR", SKYWEAVE_DEFAULT_SOURCE_DIR);
}

ProgramResult run_program(const std::string& name, const std::vector<std::string>& args,
                          const std::string& cwd, unsigned time_limit_s) {
  ProgramLimits limits;
  // Replaces the 30-second default of ProgramLimits, so a limit of 0 here means no limit.
  limits.seconds = static_cast<int>(time_limit_s);
  return run_program_limited(name, args, cwd, limits);
}

}  // namespace skyweave::testing
