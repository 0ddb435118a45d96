// The usage text, the summary records and the 80-column record rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "synth/text_files.h"
#include "tests/support/run_program.h"
#include "utilities/platshift/tests/platshift_fixture.h"

namespace platshift_test {
namespace {

// Records with text begin with a blank, while the empty ones hold nothing at all, not even that
// blank.
const char* const kUsage =
    " PlatShift: Win/Mac g95 Preprocessor -  vsn 1.0  A60601\n"
    "\n"
    " usage:  platshift <platform> inputfile outputfile\n"
    "\n"
    " where <platform> must be either \"win\" or \"mac\" or \"winmac\"\n"
    " to indicate the target platform; the second and third\n"
    " parameters are the input and output Fortran source files.\n"
    " Special codes in comment fields of the input file will be\n"
    " used to convert from Solaris/linux compatibility to Windows\n"
    " and/or Macintosh compatibility. See the SDS for documentation\n"
    " of these codes.\n";

// Tries 0, 2 and 4 arguments, on both sides of the accepted 3. The files named do not exist, which
// must not matter because the count is judged first; the text has no banner for the same reason.
TEST(PlatshiftMessages, UsageForAnyOtherArgumentCount) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"win", "a.f"},
        std::vector<std::string>{"win", "a.f", "b.f", "c.f"}}) {
    const auto r = skyweave::testing::run_program("platshift", args);
    EXPECT_EQ(r.exit_status, 32);
    EXPECT_EQ(r.output, kUsage);
  }
}

TEST(PlatshiftMessages, LongOutputNameStartsANewRecord) {
  skyweave::synth::TempDir dir;
  // With its leading blank, "Output file generated: " takes 24 characters, and 62 more would make
  // 86. The name must therefore move to a record of its own, where it takes 63 with the blank.
  const std::string name = std::string(58, 'o') + ".f90";  // 62 characters
  skyweave::synth::write_text_file(dir.file("src.f"), "x\n");
  const auto r = skyweave::testing::run_program("platshift", {"win", "src.f", name}, dir.path());
  ASSERT_EQ(r.exit_status, 0) << r.output;
  EXPECT_NE(r.output.find(" Output file generated: \n " + name + "\n"), std::string::npos)
      << r.output;
  for (const std::string& record : records(r.output)) EXPECT_LT(record.size(), 80u) << record;
}

TEST(PlatshiftMessages, AmbiguousLineWarningThenTheLineThenAnEmptyRecord) {
  skyweave::synth::TempDir dir;
  // The missing colon makes the line ambiguous. It is 83 characters long, 84 with the leading
  // blank, and still must appear unbroken: a single text longer than a record is not split.
  const std::string marked = "c%%%Win  d 1 " + std::string(70, 'w');  // a record of its own
  const ShiftRun r = run_platshift(dir, "win", "a\n" + marked + "\nb\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.messages, kBanner + " WARNING: ambiguous line (passed through):\n " + marked +
                            "\n\n No changes were necessary\n No. of input lines:     3\n"
                            " No. of output lines:    3\n Output file generated: out.f\n");
  EXPECT_EQ(r.output, "a\n" + marked + "\nb\n");
}

}  // namespace
}  // namespace platshift_test
