// Failed runs: exit 64 and the message, no output and no temporary left,
// an older output and the input byte-identical.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "synth/text_files.h"
#include "tests/support/folder_files.h"
#include "tests/support/program_limits.h"
#include "utilities/platshift/tests/platshift_fixture.h"

namespace platshift_test {
namespace {

using skyweave::synth::TempDir;

// One run that must fail. The message is compared whole, after the banner, so an additional record
// would fail the case too.
struct FailureCase {
  std::string what;
  std::vector<std::string> args;  // platform, input, output
  std::string source;             // written as src.f
  std::string message;            // the records after the banner
  // Called after src.f and out.f are written, because the hard link case needs src.f to exist.
  // Null means that the case needs nothing more.
  std::function<void(const TempDir&)> prepare;
};

// A source that converts without error for win: the command deletes the line y = 2. A case that
// uses it therefore fails through its arguments or its folder, not through its text.
const std::string kSource = "      x = 1\nc%%%Win: d 1\n      y = 2\n";

// The rows follow the order of the program's checks: platform, input, names, then the pass and the
// output. SRC.F is refused by comparing the names without case, while ./src.f and the hard link
// differ as names and are caught as the same file. 2147483648 is one more than the largest 32-bit
// int. In the row that ends early, d 5 finds a single line after it.
std::vector<FailureCase> failure_cases() {
  const std::string no_platform = " ERROR: neither platform \"win\" nor \"mac\" specified\n";
  const std::string same =
      " ERROR: input and output file names must be different\n        (case independent)\n";
  const std::string numeric = " ERROR decoding numeric argument in line:\n ";
  return {
      {"linux", {"linux", "src.f", "out.f"}, kSource, no_platform, nullptr},
      {"WIN", {"WIN", "src.f", "out.f"}, kSource, no_platform, nullptr},
      {"xxxxxxwin", {"xxxxxxwin", "src.f", "out.f"}, kSource, no_platform, nullptr},
      {"missing input", {"win", "none.f", "out.f"}, kSource,
       " ERROR: File not found: none.f\n", nullptr},
      {"a folder as input", {"win", "folder", "out.f"}, kSource,
       " ERROR: cannot read input file: folder\n",
       [](const TempDir& d) { mkdir(d.file("folder").c_str(), 0755); }},
      {"names equal but for case", {"win", "src.f", "SRC.F"}, kSource, same, nullptr},
      {"./src.f", {"win", "src.f", "./src.f"}, kSource, same, nullptr},
      {"a hard link", {"win", "src.f", "link.f"}, kSource, same,
       [](const TempDir& d) { link(d.file("src.f").c_str(), d.file("link.f").c_str()); }},
      {"count missing", {"win", "src.f", "out.f"}, "c%%%Win: d\nx\n", numeric + "c%%%Win: d\n",
       nullptr},
      {"count 3x", {"win", "src.f", "out.f"}, "c%%%Win: d 3x\nx\n", numeric + "c%%%Win: d 3x\n",
       nullptr},
      {"count beyond int", {"win", "src.f", "out.f"}, "c%%%Win: d 2147483648\nx\n",
       numeric + "c%%%Win: d 2147483648\n", nullptr},
      {"input ends inside a command", {"win", "src.f", "out.f"}, "a\nc%%%Win: d 5\nb\n",
       " ERROR: EoF encountered while processing line:\n c%%%Win: d 5\n", nullptr},
      {"missing output folder", {"win", "src.f", "none/out.f"}, kSource,
       " ERROR: cannot write output file: none/out.f\n", nullptr},
  };
}

TEST(PlatshiftFailures, EveryErrorLeavesTheFolderAsItWas) {
  // Each case gets a folder of its own, so a file left behind by one cannot hide or cause a
  // failure in the next.
  for (const FailureCase& c : failure_cases()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    skyweave::synth::write_text_file(dir.file("src.f"), c.source);
    skyweave::synth::write_text_file(dir.file("out.f"), "older output\n");
    if (c.prepare) c.prepare(dir);
    // Taken after prepare, so that the folder or link it made belongs to the state that must be
    // kept.
    const auto before = skyweave::testing::folder_files(dir.path());
    const auto r = skyweave::testing::run_program("platshift", c.args, dir.path(), 60);
    EXPECT_EQ(r.exit_status, 64);
    EXPECT_EQ(r.output, kBanner + c.message);
    skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(dir.path()));
  }
}

TEST(PlatshiftFailures, UnreadableInput) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  TempDir dir;
  skyweave::synth::write_text_file(dir.file("src.f"), kSource);
  // Mode 0 still lets stat find the file, so the run gets past the "not found" check and fails at
  // fopen.
  chmod(dir.file("src.f").c_str(), 0);
  const auto r = skyweave::testing::run_program("platshift", {"win", "src.f", "out.f"}, dir.path());
  chmod(dir.file("src.f").c_str(), 0644);
  EXPECT_EQ(r.exit_status, 64);
  EXPECT_EQ(r.output, kBanner + " ERROR: cannot read input file: src.f\n");
}

TEST(PlatshiftFailures, AWriteThatFailsMidway) {
  TempDir dir;
  std::string source;
  // No line holds a command, so the output would be as long as the input: 46890 bytes, far beyond
  // the limit of 8192 set below. The write therefore fails after part of the output has been
  // produced.
  for (int k = 0; k < 3000; ++k) source += "      x" + std::to_string(k) + " = 1\n";
  skyweave::synth::write_text_file(dir.file("src.f"), source);
  skyweave::synth::write_text_file(dir.file("out.f"), "older output\n");
  // Taken once for both rounds, so the second also shows that the first left nothing behind.
  const auto before = skyweave::testing::folder_files(dir.path());
  // By default SIGXFSZ ends a process that writes past its file size limit. With that default in
  // force, a term_signal of 0 shows that the program lived on to report the failed write itself.
  for (bool default_sigxfsz : {false, true}) {
    skyweave::testing::ProgramLimits limits;
    limits.file_size = 8192;
    limits.default_sigxfsz = default_sigxfsz;
    const auto r = skyweave::testing::run_program_limited(
        "platshift", {"win", "src.f", "out.f"}, dir.path(), limits);
    EXPECT_EQ(r.term_signal, 0);
    EXPECT_EQ(r.exit_status, 64);
    EXPECT_EQ(r.output, kBanner + " ERROR: cannot write output file: out.f\n");
    skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(dir.path()));
  }
}

}  // namespace
}  // namespace platshift_test
