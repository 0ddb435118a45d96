/*
 * Runs a tool and checks its outcome for the frame tools' tests. The result of run_tool goes to
 * expect_fatal_run; the card helpers work on header cards that were already read back. Failures
 * are added with EXPECT, so a test goes on after one.
 */
#include "frametools/common/tests/frame_checks.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "synth/fits_readback.h"

namespace frametools::testing {

skyweave::testing::ProgramResult run_tool(const std::string& program, const std::string& dir,
                                          std::vector<std::string> args) {
  args.insert(args.end(), {"-a", SKYWEAVE_ANCILLARY_DIR});
  return skyweave::testing::run_program(program, args, dir, 30);
}

void expect_fatal_run(const skyweave::testing::ProgramResult& run, const std::string& message,
                      long code) {
  char line[64];
  EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
  // The low 16 bits are the message and the bits above them the function: 0x270051 gives 0x0051
  // and 0x0027, with exit status 0x51 = 81.
  std::snprintf(line, sizeof line, "Status Message: 0x%04lx", code & 0xFFFF);
  EXPECT_NE(run.output.find(line), std::string::npos) << run.output;
  std::snprintf(line, sizeof line, "from Function 0x%04lx", code >> 16);
  EXPECT_NE(run.output.find(line), std::string::npos) << run.output;
  EXPECT_EQ(run.exit_status, static_cast<int>(code & 0xFF)) << run.output;
}

std::vector<std::string> tool_keys(const std::vector<std::string>& cards, const std::string& first,
                                   const std::string& prefix) {
  std::vector<std::string> keys;
  bool on = false;
  for (const std::string& c : cards) {
    std::string k = c.substr(0, 8);
    // Strips the blanks that pad a keyword; for an all-blank one npos + 1 wraps to 0 and the
    // string is emptied.
    k.erase(k.find_last_not_of(' ') + 1);
    on = on || k == first;
    if (on && k.rfind(prefix, 0) == 0) keys.push_back(k);
  }
  return keys;
}

void expect_cards_copied(const std::vector<std::string>& out, const std::vector<std::string>& in,
                         const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    const auto want = skyweave::synth::keyword_value_text(in, key);
    // Without this a key missing from both headers would compare equal and pass.
    EXPECT_TRUE(want) << key;
    EXPECT_EQ(skyweave::synth::keyword_value_text(out, key), want) << key;
  }
}

void expect_fitsverify(const std::string& path) {
  const skyweave::testing::ProgramResult v =
      skyweave::testing::run_program("/usr/bin/fitsverify", {"-q", path});
  EXPECT_EQ(v.exit_status, 0) << v.output;
}

}  // namespace frametools::testing
