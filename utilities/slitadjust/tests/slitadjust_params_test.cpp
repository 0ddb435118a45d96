// The command line through the program: refusals with the help block, and
// the verbosity levels.
#include <string>
#include <vector>

#include "utilities/slitadjust/tests/slitadjust_fixture.h"

namespace slitadjust_test {
namespace {

using ParamsTest = SlitadjustTest;

TEST_F(ParamsTest, RefusedCommandLinesPrintTheHelpAndEndWithOne) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::string long_name(300, 'n');
  // An empty command line gets the help without an error line, hence the empty message. The name
  // of 300 characters exceeds the 255 allowed, and the other options of that case are complete, so
  // only its length is refused.
  const Case cases[] = {
      {{}, ""},
      {{"-i", "spec.tbl", "-x", "1"}, "ERROR: Unrecognized command line flag: -x\n\n"},
      {{"-i", "spec.tbl", "-t"}, "ERROR: No value specified for -t parameter\n\n"},
      {{"-i", "spec.tbl", "-o", "out.tbl"},
       "ERROR: Required command line parameter is missing:-t\n\n"},
      {{"-i", long_name, "-t", "tune.tbl", "-o", "out.tbl"},
       "ERROR: Value of -i parameter is longer than 255 characters\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const auto r = run(c.args);
    EXPECT_EQ(r.exit_status, 1);
    const std::string head = c.message + help_block();
    EXPECT_EQ(r.output.substr(0, head.size()), head) << r.output;
    const auto ends = end_lines(r.output);
    ASSERT_EQ(ends.size(), 1u) << r.output;
    // The first 19 characters are the time stamp, which changes from run to run, so the comparison
    // starts after it.
    EXPECT_EQ(ends[0].substr(19), " END   slitadjust status=1");
    // Message, help, end line and one newline must add up to the whole output, which rules out a
    // BEGIN line or any other text.
    EXPECT_EQ(r.output.size(), head.size() + ends[0].size() + 1) << r.output;
  }
}

// Wavelength 2 lies between the tunes at 1 and 3, so runs succeed unless a test overwrites
// tune.tbl.
class VerbosityTest : public SlitadjustTest {
 protected:
  void SetUp() override {
    write("tune.tbl", tuning_spec({{"1", "2"}, {"3", "4"}}));
    write("spec.tbl", spectrum_spec({{"1", "2", "1", "1", "0", "a"}}));
  }
  static bool has(const std::string& out, const std::string& text) {
    return out.find(text) != std::string::npos;
  }
};

TEST_F(VerbosityTest, LevelsChooseTheLines) {
  // Level 4 passes both thresholds: above 1 for the "reading" and "doing" lines, above 3 for the
  // TUNES list.
  const auto loud = run_default({"-v", "4"});
  ASSERT_EQ(loud.exit_status, 0) << loud.output;
  EXPECT_TRUE(has(loud.output, " BEGIN slitadjust v1.0\n -i (INFILE) spec.tbl\n"
                               " -t (INFILE) tune.tbl\n -o (OUTFILE) out.tbl\n -v (VERBOSE) 4\n"))
      << loud.output;
  EXPECT_TRUE(has(loud.output, "reading tune.tbl ...\n"));
  EXPECT_TRUE(has(loud.output, "\nTUNES\nwavelength=1\ncorrection=2\nwavelength=3\n"
                               "correction=4\n\n"));
  EXPECT_TRUE(has(loud.output, "doing osk_tune spec.tbl -> out.tbl ...\n"));
  EXPECT_EQ(end_lines(loud.output).size(), 1u);

  // The second list repeats the flag: the later 0 must win over the 4. Level 0 hides the progress
  // lines but keeps BEGIN, the parameter echo and END.
  for (const std::vector<std::string>& quiet :
       {std::vector<std::string>{"-v", "0"}, std::vector<std::string>{"-v", "4", "-v", "0"}}) {
    const auto r = run_default(quiet);
    ASSERT_EQ(r.exit_status, 0) << r.output;
    EXPECT_FALSE(has(r.output, "reading") || has(r.output, "TUNES") || has(r.output, "doing"))
        << r.output;
    EXPECT_TRUE(has(r.output, " BEGIN slitadjust v1.0\n"));
    EXPECT_TRUE(has(r.output, " -v (VERBOSE) 0\n"));
    ASSERT_EQ(end_lines(r.output).size(), 1u);
    EXPECT_EQ(end_lines(r.output)[0].substr(19), " END   slitadjust status=0");
  }
  // The same repetition in reverse order, so that winning depends on position and not on the
  // smaller value.
  const auto second = run_default({"-v", "0", "-v", "4"});
  EXPECT_TRUE(has(second.output, "TUNES")) << second.output;
}

TEST_F(VerbosityTest, NegativeLevelSilencesBeginAndEndAlsoOnFailure) {
  const auto ok = run_default({"-v", "-1"});
  EXPECT_EQ(ok.exit_status, 0);
  EXPECT_EQ(ok.output, "");
  write("tune.tbl", tuning_spec({{"5", "2"}, {"6", "4"}}));  // the row lies below
  const auto failed = run_default({"-v", "-1"});
  EXPECT_EQ(failed.exit_status, 1);
  // Errors are printed at any level. Comparing the whole output shows that the message stands
  // alone, without BEGIN, echo or END.
  EXPECT_EQ(failed.output, "ERROR: wavelength 2.000000 is outside the tuning table\n");
}

}  // namespace
}  // namespace slitadjust_test
