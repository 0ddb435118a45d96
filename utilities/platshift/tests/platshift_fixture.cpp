/*
 * Runs the built program on a source text and gathers its status, messages and output in one
 * value, so that tests can compare whole runs.
 */
#include "utilities/platshift/tests/platshift_fixture.h"

#include <sstream>

#include "synth/text_files.h"

namespace platshift_test {

ShiftRun run_platshift(const skyweave::synth::TempDir& dir, const std::string& platform,
                       const std::string& source) {
  skyweave::synth::write_text_file(dir.file("src.f"), source);
  // Tests reuse one folder for many runs; without this, a failed run would seem to have produced
  // the output of the run before it.
  std::remove(dir.file("out.f").c_str());
  const auto r =
      skyweave::testing::run_program("platshift", {platform, "src.f", "out.f"}, dir.path(), 60);
  ShiftRun run;
  run.status = r.exit_status;
  run.messages = r.output;
  try {
    run.output = skyweave::synth::read_text_file(dir.file("out.f"));
    run.has_output = true;
  } catch (const std::exception&) {
    run.has_output = false;
  }
  return run;
}

// A final line end adds no empty record, but an empty line in the middle is kept as one.
std::vector<std::string> records(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

}  // namespace platshift_test
