// Backslash halving from first principles: every run of r backslashes
// becomes ceil(r/2), and sum(floor(r/2)) are counted as removed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "synth/seeded_random.h"
#include "utilities/platshift/platshift.h"
#include "utilities/platshift/tests/platshift_fixture.h"

namespace platshift_test {
namespace {

// The line with every run of backslashes halved (rounded up), and the
// number of backslashes that takes away.
std::string halved(const std::string& line, long long* removed) {
  std::string out;
  for (std::size_t i = 0; i < line.size();) {
    std::size_t j = i;
    while (j < line.size() && line[j] == '\\') ++j;
    if (j == i) {
      out += line[i++];
      continue;
    }
    const std::size_t r = j - i;
    out.append((r + 1) / 2, '\\');
    *removed += static_cast<long long>(r / 2);
    i = j;
  }
  return out;
}

std::vector<std::string> random_lines(int count) {
  skyweave::synth::SeededRandom random(86);
  const std::string alphabet = "\\\\\\\\ab '\"";
  std::vector<std::string> lines;
  for (int k = 0; k < count; ++k) {
    std::string line = "x";  // never blank at the end: the writer trims blanks
    const int n = static_cast<int>(random.uniform(0.0, 40.0));
    for (int i = 0; i < n; ++i) line += alphabet[static_cast<std::size_t>(
                                    random.uniform(0.0, static_cast<double>(alphabet.size())))];
    lines.push_back(line + "x");
  }
  return lines;
}

TEST(PlatshiftBackslashes, RunsAreHalvedRoundedUp) {
  long long want_removed = 0, got_removed = 0;
  for (const std::string& line : random_lines(500)) {
    std::string work = line;
    got_removed += platshift_halve_backslashes(&work);
    EXPECT_EQ(work, halved(line, &want_removed)) << line;
  }
  EXPECT_EQ(got_removed, want_removed);
}

TEST(PlatshiftBackslashes, TheProgramCountsEveryRemoval) {
  const std::vector<std::string> lines = random_lines(200);
  std::string source = "c%%%Win: b " + std::to_string(lines.size()) + "\n", expected;
  long long removed = 0;
  for (const std::string& line : lines) {
    source += line + "\n";
    expected += halved(line, &removed) + "\n";
  }
  skyweave::synth::TempDir dir;
  const ShiftRun r = run_platshift(dir, "win", source);
  ASSERT_EQ(r.status, 0) << r.messages;
  EXPECT_EQ(r.output, expected);
  EXPECT_NE(r.messages.find(" No. of backslashes removed:  " + std::to_string(removed) + "\n"),
            std::string::npos)
      << r.messages;
  EXPECT_NE(r.messages.find(" No. of corresponding lines:  200\n"), std::string::npos);
}

}  // namespace
}  // namespace platshift_test
