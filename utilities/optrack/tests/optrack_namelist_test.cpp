// Namelist sections applied through param_begin.
#include <string>

#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "utilities/optrack/tests/optrack_fixture.h"

namespace {

// Writes a namelist into a temporary directory, passes it to nl_process with "-n" and checks the
// result, the output and the targets. Two parameters are declared, -i as required and -s with a
// default, and the namelist names them p_i and p_s. The targets are members, so they stay valid
// for the pointers in the shared table until the fixture's reset. Tests that run several namelists
// must call declare() before each, or flags already given would count for the next.
class NamelistTest : public OptrackTest {
 protected:
  void SetUp() override {
    OptrackTest::SetUp();
    declare();
  }
  void declare() {
    optrack_reset();
    param(in_, "-i INFILE input", "infile");
    param(&scale_, "-s SCALE scale", "double - 1");
  }
  // Runs nl_process on a namelist of `text`; returns the result, output in *out.
  int run(const std::string& text, std::string* out, const char* end = "&END") {
    const std::string path = dir_.file("run.nl");
    skyweave::synth::write_text_file(path, text);
    // -x is not declared, so a run that returns 0 also shows that the other arguments are not
    // applied when a namelist is named.
    Argv argv({"-x", "1", "-n", path});
    int rc = 0;
    *out = printed([&] {
      rc = nl_process(argv.argc(), argv.argv(), "prog", "1.0", "SLITIN", end);
    });
    return rc;
  }
  skyweave::synth::TempDir dir_;
  char in_[256] = "";
  double scale_ = 0;
};

// The section name matches in any case, after leading blanks and with words behind it. Blank lines
// and "#" lines are passed over silently, "=" may stand with or without blanks, and quotes are
// removed. Lines before the section and after "&END" have no effect, so scale_ ends as 2.5, not 9.
TEST_F(NamelistTest, SectionLinesReachParamBegin) {
  std::string out;
  const std::string text =
      "other\n p_i = 'wrong'\n"
      "  slitIn extra words\n"
      "\n"
      "# p_s = 7\n"
      " p_i = \"spec.tbl\"\n"
      " p_s=2.5\n"
      " &END\n"
      " p_s = 9\n";
  EXPECT_EQ(run(text, &out), 0);
  EXPECT_EQ(out, "");
  EXPECT_STREQ(in_, "spec.tbl");
  EXPECT_EQ(scale_, 2.5);
  EXPECT_TRUE(optrack_state().params[0].given);
}

// A missing end token still applies the lines read, but a missing section applies none and returns
// 0 even though the required -i was not given. Within a section that is found, a missing -i is an
// error.
TEST_F(NamelistTest, MessagesOfMalformedAndMissingParts) {
  struct Case {
    std::string text;
    int result;
    std::string message;
  };
  const std::string nl_path = dir_.file("run.nl");
  const Case cases[] = {
      {"SLITIN\n lonely\n p_i in.tbl\n&END\n", 0,
       "CAUTION: Malformed line in NAMELIST IGNORED: \" lonely\"\n"},
      {"SLITIN\n k in.tbl\n p_i in.tbl\n&END\n", 0,
       "CAUTION: Malformed token in NAMELIST IGNORED: \"k\"\n"},
      {"SLITIN\n p_i in.tbl\n", 0,
       "CAUTION: ERROR IN NAMELIST, " + nl_path + " -- \"&END\" not found.\n"
       "         IGNORING LACK OF \"&END\". \n\n"},
      {"OTHER\n p_i in.tbl\n", 0,
       "WARNING: ERROR IN NAMELIST, " + nl_path + " -- \"SLITIN\" not found.\n"
       "         IGNORING NAMELIST. \n\n"},
      {"SLITIN\n p_i " + std::string(300, 'x') + "\n&END\n", -1,
       "ERROR: line 2 of NAMELIST file \"" + nl_path + "\" is longer than 255 characters\n"},
      {"SLITIN\n p_s 3\n&END\n", -1, "ERROR: Required command line parameter is missing:-i\n\n"},
  };
  for (const Case& c : cases) {
    std::string out;
    declare();
    SCOPED_TRACE(c.text.substr(0, 40));
    EXPECT_EQ(run(c.text, &out), c.result);
    // Only the beginning is compared, as further output may follow the message.
    EXPECT_EQ(out.substr(0, c.message.size()), c.message);
  }
}

// Unlike the section name, the end token must match exactly. "&end" is taken as a line with a
// single word, and reading goes on, so p_s still sets 4.
TEST_F(NamelistTest, EndTokenIsCaseSensitive) {
  std::string out;
  EXPECT_EQ(run("SLITIN\n p_i a.tbl\n &end\n p_s 4\n &END\n", &out), 0);
  EXPECT_EQ(out, "CAUTION: Malformed line in NAMELIST IGNORED: \" &end\"\n");
  EXPECT_EQ(scale_, 4);
}

TEST_F(NamelistTest, NoNamelistOrAMissingFile) {
  Argv plain({"-i", "a"});
  EXPECT_EQ(nl_process(plain.argc(), plain.argv(), "prog", "1.0", "SLITIN", "&END"), 0);
  Argv last({"-i", "-n"});  // "-n" as the last argument names nothing
  EXPECT_EQ(nl_process(last.argc(), last.argv(), "prog", "1.0", "SLITIN", "&END"), 0);
  Argv missing({"-n", dir_.file("none.nl")});
  int rc = 0;
  const std::string out = printed([&] {
    rc = nl_process(missing.argc(), missing.argv(), "prog", "1.0", "SLITIN", "&END");
  });
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(out, "Error opening NAMELIST file: \"" + dir_.file("none.nl") +
                     "\" in routine nl_process()\n\a");
}

}  // namespace
