/*
 * Writes small synthetic frames and masks into a test's temporary folder and starts flat on them
 * there. The writers return the bare file name they were given, which callers put into list files
 * and command lines.
 */
#include "frametools/flat/tests/flat_fixtures.h"

#include <filesystem>

#include "synth/fits_frames.h"
#include "synth/regridded_frames.h"
#include "synth/text_files.h"

namespace flat_test {

ProgramResult run(const TempDir& d, std::vector<std::string> args) {
  args.insert(args.end(), {"-a", SKYWEAVE_ANCILLARY_DIR});
  return skyweave::testing::run_program("flat", args, d.path(), 60);
}

namespace {

skyweave::synth::FrameDescription frame(long nx, long ny) {
  skyweave::synth::FrameDescription f;
  f.nx = nx;
  f.ny = ny;
  // The corrected-frame test looks for this card in flat's output and expects it gone.
  f.extra_cards = {skyweave::synth::fits_card("OBJECT", "flat field")};
  return f;
}

}  // namespace

std::string write_image(const TempDir& d, const std::string& name, long nx, long ny,
                        const std::vector<float>& values) {
  skyweave::synth::write_float_image(d.file(name), frame(nx, ny), values);
  return name;
}

std::string write_mask(const TempDir& d, const std::string& name, long nx, long ny,
                       const std::vector<long>& rejected, long bits) {
  std::vector<skyweave::synth::MaskBits> set;
  // Splits the index into x and y: with nx 64, index 1927 is x 7, y 30.
  for (long j : rejected) set.push_back({j % nx, j / nx, bits});
  skyweave::synth::write_mask(d.file(name), frame(nx, ny), set);
  return name;
}

std::string file_bytes(const std::string& path) {
  return std::filesystem::exists(path) ? skyweave::synth::read_text_file(path)
                                       : std::string("<absent>");
}

}  // namespace flat_test
