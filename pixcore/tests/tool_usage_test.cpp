// The command-line kit through kittool: one table gives the usage text, the
// unknown-argument warnings and the rows a parameter list is made from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pixcore/namelist.h"
#include "pixcore/tests/kit_tool.h"
#include "pixcore/tests/test_support.h"
#include "pixcore/tool_usage.h"
#include "synth/temp_dir.h"
#include "tests/support/run_program.h"

namespace {

using skyweave::testing::ProgramResult;

// Compared byte for byte, so the spaces that trail some lines and the empty line at the end count.
// The table's -mode option is missing here because it is hidden: the argument check accepts it and
// the entries list it, but it adds nothing to this text.
const std::string kUsage =
    "       -n <input_namelist_fname> (Optional)\n"
    "       -i ImageListName (Namelist or required)\n"
    "       -o Output_Name (Optional, default is kit.fits)\n"
    "       -w Box_Width (Optional, default is 5)\n"
    "       -scale Scale (Optional, default is 1.500000)\n"
    "       -pm PMaskFileName (Optional)\n"
    "       -pv PMask_Value (Namelist or required if P-mask file is given)\n"
    "       -nmask N_Masks (Optional, doesnot include PMask)\n"
    "       -m# Mask_Filename_# (# runs from 1 to N_Masks)\n"
    "       -mv# Mask_Value_# (Required for each Mask_Filename_#)\n"
    "       -random  (Optional: a random start) \n"
    "       The start is the same for every run without it\n"
    "       -log Log_Filename (Optional)\n"
    "       -a Ancillary_File_Path (Optional)\n"
    "       -d  (prints debug statements) \n"
    "       -v  (verbose output)          \n"
    "       -vv (superverbose output)\n\n";

std::string warning(const std::string& word) {
  return "argument on the command line \"" + word + "\" is not known\n";
}

TEST(ToolUsage, TheUsageTextIsTheTableInOrder) {
  EXPECT_EQ(kittool::usage_table().text(), kUsage);
  skyweave::synth::TempDir dir;
  const ProgramResult r = skyweave::testing::run_program(KITTOOL_PATH, {}, dir.path());
  EXPECT_EQ(r.exit_status, 0x4B);
  // 15 is the length of "Usage: kittool\n": 6 for "Usage:", 1 for the space, 7 for the name and 1
  // for the newline. Only this opening part is compared, so output after the table would not fail
  // the test.
  EXPECT_EQ(r.output.substr(0, 15 + kUsage.size()), "Usage: kittool\n" + kUsage) << r.output;
}

TEST(ToolUsage, EveryDashWordThatNamesNoOptionIsWarnedAbout) {
  struct Case {
    const char* word;
    bool warned;
  };
  const Case cases[] = {
      {"-n", false},
      {"-i", false},
      {"-o", false},
      {"-w", false},
      {"-scale", false},
      {"-pm", false},
      {"-pv", false},
      {"-nmask", false},
      {"-random", false},
      {"-mode", false},
      {"-log", false},
      {"-a", false},
      {"-d", false},
      {"-v", false},
      {"-vv", false},
      {"plain", false},
      {"", false},  // a word SetUp blanked (-namelist_prefix)
      // Numbered options: the base and digits only.
      {"-m1", false},
      {"-m12", false},
      {"-mv2", false},
      {"-m", true},
      {"-mv", true},
      {"-m1x", true},
      {"-m-1", true},
      {"-mvx", true},
      // Values are not skipped: a negative number is a dash word.
      {"-3", true},
      {"-0.5", true},
      {"-", true},
      {"--", true},
      {"-I", true},
      {"-vvv", true},
      {"-scale2", true},
      {"-namelist_prefix", true},
  };
  // The program name goes first because the check starts at index 1; without it the first case
  // would go unchecked.
  std::vector<std::string> words = {"kittool"};
  std::string expected;
  for (const Case& c : cases) {
    words.push_back(c.word);
    // `expected` grows in the order of the words, so the comparison also fails on a warning that
    // is out of order, doubled or given for an accepted word.
    if (c.warned) expected += warning(c.word);
  }
  pixcore_test::Argv argv(words);
  EXPECT_EQ(
      pixcore_test::captured_stdout([&] { CheckForUnknownArguments(argv.argc(), argv.argv()); }),
      expected);
}

TEST(ToolUsage, TheProgramWarnsAndGoesOn) {
  skyweave::synth::TempDir dir;
  // Here -m2 passes as a numbered option and -mode as a hidden one, while -3 is warned about even
  // though it stands as the value of -w.
  const ProgramResult r = skyweave::testing::run_program(
      KITTOOL_PATH, {"-i", "x.lst", "-m2", "-w", "-3", "-bogus", "-mode"}, dir.path());
  EXPECT_EQ(r.exit_status, 0) << r.output;
  // Position 0 means that the output starts with the two warnings, in argument order, with the
  // program's own first line right behind them; a third warning in between would break the match.
  EXPECT_EQ(r.output.find(warning("-3") + warning("-bogus") + "KITTOOL: "), 0u) << r.output;
  EXPECT_NE(r.output.find("KITTOOL: image list x.lst\n"), std::string::npos) << r.output;
}

TEST(ToolUsage, TheEntriesGiveEachParameterItsNamesNoteAndDefault) {
  // Holds strings where UsageEntry holds `const char*`, so that `==` compares the characters and
  // not the addresses.
  struct Row {
    std::string key, option, keyword, note, default_value;
    bool operator==(const Row& o) const {
      return key == o.key && option == o.option && keyword == o.keyword && note == o.note &&
             default_value == o.default_value;
    }
  };
  std::vector<Row> rows;
  for (const pixcore::UsageEntry& e : kittool::usage_table().entries()) {
    if (e.key[0] == '\0') continue;  // flags and plain lines
    // For kLine the note is the whole printed line, not a remark in parentheses, so it is left out
    // of the row; the joined text below still covers it.
    rows.push_back({e.key, e.option, e.keyword, e.form == pixcore::UsageForm::kLine ? "" : e.note,
                    e.default_value});
  }
  // Rows stand in table order, the hidden Mode included. Note and default are kept apart: Scale's
  // note reads 1.500000 while its default is 1.5.
  const std::vector<Row> expected = {
      {"ImageListName", "i", "KITINLST", "Namelist or required", ""},
      {"Output_Name", "o", "KITOUT", "Optional, default is kit.fits", "kit.fits"},
      {"Box_Width", "w", "KITWIDTH", "Optional, default is 5", "5"},
      {"Scale", "scale", "KITSCALE", "Optional, default is 1.500000", "1.5"},
      {"PMaskFileName", "pm", "KITPMASK", "Optional", ""},
      {"PMask_Value", "pv", "KITPMTHR", "Namelist or required if P-mask file is given", ""},
      {"N_Masks", "nmask", "KITNUMMA", "Optional, doesnot include PMask", ""},
      {"Mask_Filename_", "m", "KITMASK", "# runs from 1 to N_Masks", ""},
      {"Mask_Value_", "mv", "KITMTHR", "Required for each Mask_Filename_#", ""},
      {"Random_Start", "random", "KITRANDM", "", ""},
      {"Mode", "mode", "KITMODE", "", ""},
      {"Log_Filename", "log", "KITLOGFI", "Optional", ""},
      {"Ancillary_File_Path", "a", "KITANCIL", "Optional", ""},
  };
  // An ASSERT ends the test here on unequal sizes; otherwise the loop could index past the end of
  // `expected`.
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_TRUE(rows[i] == expected[i]) << rows[i].key;
  // Each entry prints its own part of the usage text; the hidden one none.
  std::string joined;
  for (const pixcore::UsageEntry& e : kittool::usage_table().entries()) joined += e.text();
  EXPECT_EQ(joined, kUsage);
}

}  // namespace
