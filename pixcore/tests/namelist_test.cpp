// Namelist sections and the tool set-up, in process; the run-ending paths
// are covered by running pixdemo (demo_run_test.cpp).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pixcore/namelist.h"
#include "pixcore/tests/test_support.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

// Checks how a named section is cut out of namelist text, and how NameList::SetUp turns a command
// line and a file into the shared state that later parsing reads. The cutting is tested as a plain
// function over a table of texts. SetUp is judged by what it prints and by what it leaves in
// object::Buffer, object::Argc, object::Stat and the argument words. A parse with a null argument
// then reads its value from that buffer.
extern std::vector<std::string> g_unknown_check_words;

using pixcore::object;
using pixcore_test::Argv;
using pixcore_test::captured_stdout;

namespace {

struct SectionRow {
  const char* what;
  const char* text;
  const char* section;
  bool found;
  const char* body;
};

// The name must be the first word on its line, match in case and end at white space or the end of
// the text. The body stops at the next ampersand and loses the one character before it, normally a
// newline: "A = 12&end" yields "A = 1". Without a closing ampersand nothing is dropped, so a final
// newline stays.
TEST(PixcoreNamelistSection, FindsTheBodyBetweenItsNameAndTheNextAmpersand) {
  const std::vector<SectionRow> rows = {
      {"two sections", "&OTHER\nA = 9\n&end\n&DEMO\nA = 1,\nB = 2\n&end\n", "DEMO", true,
       "\nA = 1,\nB = 2"},
      {"next section closes", "&DEMO\nA = 1\n&OTHER\nA = 2\n&end\n", "DEMO", true, "\nA = 1"},
      {"prefixed", "&DEMO\nA = 1\n&end\n&T2DEMO\nA = 2\n&end\n", "T2DEMO", true, "\nA = 2"},
      {"case", "&demo\nA = 1\n&end\n", "DEMO", false, ""},
      {"longer name", "&DEMOX\nA = 1\n&end\n", "DEMO", false, ""},
      {"not first word", "x &DEMO\nA = 1\n&end\n", "DEMO", false, ""},
      {"indented", "\n\n   &DEMO A = 1, B = 2 &end\n", "DEMO", true, " A = 1, B = 2"},
      {"closing on the value line", "&DEMO\nA = 12&end\n", "DEMO", true, "\nA = 1"},
      {"no closing", "&DEMO\nA = 1,\nB = 2\n", "DEMO", true, "\nA = 1,\nB = 2\n"},
      {"empty body", "&DEMO &end\n", "DEMO", true, ""},
      {"glued close", "&DEMO&end\n", "DEMO", false, ""},  // first word is "&DEMO&end"
      {"one character", "&DEMO\n&end\n", "DEMO", true, ""},
      {"at the very end", "&DEMO", "DEMO", true, ""},
  };
  for (const auto& row : rows) {
    // Starts with a text that no row expects, so a call that reports success without setting the
    // body fails even where the body should be empty.
    std::string body = "unset";
    EXPECT_EQ(pixcore::namelist_section_body(row.text, row.section, &body), row.found) << row.what;
    if (row.found) {
      EXPECT_EQ(body, row.body) << row.what;
    }
  }
}

class PixcoreSetUpInProcess : public pixcore_test::PixcoreTest {
 protected:
  skyweave::synth::TempDir dir;
};

char const* kLog[] = {"Log_Filename", "log", ""};
char const* kAnc[] = {"Ancillary_File_Path", "anc", ""};

TEST_F(PixcoreSetUpInProcess, PrefixFirstNamelistAndFlags) {
  const std::string first = dir.file("first.nl"), second = dir.file("second.nl");
  skyweave::synth::write_text_file(
      first, skyweave::synth::class_namelist("TESTTOOL", {{"A", "1"}}) +
                 skyweave::synth::class_namelist("T2TESTTOOL", {{"A", "2"}, {"B", "'x.fits'"}}));
  skyweave::synth::write_text_file(second,
                                   skyweave::synth::class_namelist("T2TESTTOOL", {{"A", "3"}}));
  // Eight words with two -n options. The first file wins, and the prefix applies to it although it
  // comes later on the line.
  Argv argv({"testtool", "-n", first, "-namelist_prefix", "T2", "-n", second, "-vv"});
  pixcore::NameList namelist;
  const std::string out = captured_stdout([&] {
    namelist.SetUp(argv.argc(), argv.argv(), "TSTPROC", "TESTTOOL", "Library test", "TST", 2.5,
                   kLog, kAnc);
  });
  EXPECT_EQ(out, "");
  ASSERT_NE(object::Buffer, nullptr);
  // T2 and TESTTOOL together select the section T2TESTTOOL. A = 2 shows that neither the
  // unprefixed section (1) nor the second file (3) was used.
  EXPECT_STREQ(object::Buffer, "\nA = 2,\nB = 'x.fits'");
  EXPECT_STREQ(argv.argv()[3], "");    // the option word is blanked ...
  EXPECT_STREQ(argv.argv()[4], "T2");  // ... its value stays
  // Blanking keeps the word in its place, so the count is still 8 and the later indexes do not
  // shift.
  ASSERT_EQ(g_unknown_check_words.size(), 8u);
  EXPECT_EQ(g_unknown_check_words[3], "");
  EXPECT_EQ(object::Argc, 8);
  // The single word -vv raises both levels.
  EXPECT_EQ(object::Stat.verbose, 1);
  EXPECT_EQ(object::Stat.very_verbose, 1);
  EXPECT_STREQ(namelist.filename->value, first.c_str());
}

TEST_F(PixcoreSetUpInProcess, WithoutNamelistOrWithAbsentName) {
  Argv plain({"testtool", "-x", "3"});
  {
    pixcore::NameList namelist;
    EXPECT_EQ(captured_stdout([&] {
                namelist.SetUp(plain.argc(), plain.argv(), "TSTPROC", "TESTTOOL", "t", "TST", 2.5,
                               kLog, kAnc);
              }),
              "TESTTOOL: Information only: Namelist not specified.\n");
    // Null means that there is no namelist; a section that is present but empty gives an empty
    // string instead.
    EXPECT_EQ(object::Buffer, nullptr);
  }
  // The option is the last word and has no value. This is reported, and the set-up then goes on as
  // if no namelist had been named.
  Argv dangling({"testtool", "-n"});
  pixcore::NameList namelist;
  EXPECT_EQ(captured_stdout([&] {
              namelist.SetUp(dangling.argc(), dangling.argv(), "TSTPROC", "TESTTOOL", "t", "TST",
                             2.5, kLog, kAnc);
            }),
            "TESTTOOL NameList: -n <input_namelist_fname> absent argument\n"
            "TESTTOOL: Information only: Namelist not specified.\n");
}

TEST_F(PixcoreSetUpInProcess, SectionWithoutCloseOrBody) {
  const std::string path = dir.file("open.nl");
  // The text ends right after the 2, with no newline or closing ampersand. If the last character
  // were dropped here as well, B would lose its value.
  skyweave::synth::write_text_file(path, "&TESTTOOL\nA = 1,\nB = 2");
  Argv argv({"testtool", "-n", path});
  {
    pixcore::NameList namelist;
    namelist.SetUp(argv.argc(), argv.argv(), "TSTPROC", "TESTTOOL", "t", "TST", 2.5, kLog, kAnc);
    ASSERT_NE(object::Buffer, nullptr);
    EXPECT_STREQ(object::Buffer, "\nA = 1,\nB = 2");
    // The empty option word leaves the namelist key B as the source of the value.
    char const* d[] = {"B", "", ""};
    pixcore::ListElement<int> b(d);
    b.Parse(nullptr);
    EXPECT_EQ(b.value, 2);
  }
  skyweave::synth::write_text_file(path, "&TESTTOOL &end\n");
  pixcore::NameList namelist;
  namelist.SetUp(argv.argc(), argv.argv(), "TSTPROC", "TESTTOOL", "t", "TST", 2.5, kLog, kAnc);
  ASSERT_NE(object::Buffer, nullptr);
  EXPECT_STREQ(object::Buffer, "");
}

}  // namespace
