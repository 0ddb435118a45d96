// The options: SNR minima, the clean-list kind, the requested combination
// and its table, and the command-line errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "merge/tallycheck/tests/tallycheck_fixture.h"
#include "synth/text_files.h"
#include "tests/support/folder_files.h"

namespace tallycheck_test {
namespace {

using skyweave::synth::read_text_file;

// The standard output after the start banner line.
std::string after_banner(const std::string& out) { return out.substr(out.find('\n') + 1); }

// A short list passes its last value on to the remaining bands (5,7 gives 5 7 7), while an illegal
// entry leaves them at 10. Nine values draw a warning about the limit of 7, and the three-band
// table uses the first three.
TEST(TallycheckOptions, SnrMinima) {
  const struct {
    std::string value, shown, warning;
  } cases[] = {
      {"5", " 5 5 5", ""},
      {"5,7", " 5 7 7", ""},
      {"5,x", " 5 10 10", " WARNING: ignored illegal SNRmin specification: 5,x\n"},
      {"1,2,3,4,5,6,7,8,9", " 1 2 3", " TallyCheck - WARNING: Only  7 SNRmin values may be specified\n"},
      {"2.5", " 2.5 2.5 2.5", ""},
  };
  const Table t = seeded_table(1, 20);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    skyweave::synth::TempDir dir;
    const auto r = run_tallycheck(dir, t, {"-b", "merged.tbl", "-q", "qa.txt", "-s", c.value});
    ASSERT_EQ(r.exit_status, 0) << r.output;
    // Warnings belong directly after the banner. For an empty warning both sides are empty, so
    // this compares something only in the cases that expect one.
    EXPECT_EQ(after_banner(r.output).substr(0, c.warning.size()), c.warning);
    EXPECT_NE(r.output.find(" No. of Bands:  3\n Using SNRmins: " + c.shown + "\n"),
              std::string::npos)
        << r.output;
  }
}

TEST(TallycheckOptions, CombinationTablesAndIgnoredValues) {
  const Table t = seeded_table(2, 200);
  skyweave::synth::TempDir dir;
  auto r = run_tallycheck(dir, t, {"-b", "merged.tbl", "-q", "qa.txt", "-k", "6"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const std::string by_k = read_text_file(dir.file("qa.txt.CnfFlg110"));
  // 6 is 110 in binary, with the rightmost digit for the first band, so both requests mean the
  // same rows. The file name repeats the -K text as given, which lets the two results sit side by
  // side.
  r = run_tallycheck(dir, t, {"-b", "merged.tbl", "-q", "qa.txt", "-K", "0110"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  EXPECT_EQ(read_text_file(dir.file("qa.txt.CnfFlg0110")), by_k);
  // The header rows, then every clean row of combination 110, usable or not.
  const auto text = lines_of(table_text(t));
  std::string want;
  for (const std::string& line : text) {
    if (!line.empty() && line[0] == '|') want += line + "\n";
  }
  for (std::size_t i = 0; i < t.rows.size(); ++i) {
    const Row& row = t.rows[i];
    // One 2 or X among the flags rules the row out; a 1 still counts as clean.
    if (row.cnf.find_first_not_of("01") != std::string::npos) continue;
    if (row.members[0].srcid == 0 && row.members[1].srcid > 0 && row.members[2].srcid > 0) {
      const std::string& line = text[6 + i];
      want += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
    }
  }
  EXPECT_EQ(by_k, want);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-c", "3"}, std::vector<std::string>{"-K", "01a"},
        std::vector<std::string>{"-k", "six"}}) {
    // An illegal value is ignored with a warning, and the run goes on as if the option were
    // absent. A fresh folder is needed because the CnfFlg files of the runs above would fail the
    // check on names.
    skyweave::synth::TempDir fresh;
    std::vector<std::string> all = {"-b", "merged.tbl", "-q", "qa.txt"};
    all.insert(all.end(), args.begin(), args.end());
    r = run_tallycheck(fresh, t, all);
    ASSERT_EQ(r.exit_status, 0) << r.output;
    const std::string warning = args[0] == "-c" ? " WARNING: illegal \"-c\" specification ignored: 3\n"
                                : args[0] == "-K"
                                    ? " WARNING: ignored illegal \"-K\" specification: 01a\n"
                                    : " WARNING: ignored illegal \"-k\" specification: six\n";
    EXPECT_EQ(after_banner(r.output).substr(0, warning.size()), warning);
    for (const auto& [name, bytes] : skyweave::testing::folder_files(fresh.path())) {
      EXPECT_TRUE(name == "merged.tbl" || name == "qa.txt" || name == "qa.txt.AvgPosnVar") << name;
    }
  }
}

// Command-line errors exit with 32, against 64 for a refused table, and print the usage after the
// message. -u takes no argument, so the "-q" behind it is the last word and lacks one. With -b
// alone the usage comes without a message.
TEST(TallycheckOptions, CommandLineErrors) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"-q", "qa.txt", "-s", "5"}, " ERROR: no colorlinked source file specified\n\n"},
      {{"-b", "merged.tbl", "-s", "5"}, " ERROR: no output QA file specified\n\n"},
      {{"-b", "merged.tbl", "-q", "qa.txt", "-x", "1"},
       " ERROR: unrecognized command-line specification: -x\n\n"},
      {{"-b", "merged.tbl", "-u", "-q"}, " ERROR: command-line flag has no argument: -q\n\n"},
      {{"-b", "merged.tbl"}, ""},
  };
  const Table t = seeded_table(3, 5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    skyweave::synth::TempDir dir;
    const auto r = run_tallycheck(dir, t, c.args);
    EXPECT_EQ(r.exit_status, 32);
    const std::string rest = after_banner(r.output);
    EXPECT_EQ(rest.substr(0, c.message.size()), c.message);
    // The usage must begin right where the message ends; 66 is the length of that line, with its
    // leading blank and newline.
    EXPECT_EQ(rest.substr(c.message.size(), 66),
              " TallyCheck: Spectral Combination QA File Summary vsn 1.61 A61214\n");
    const std::string last = " -u --> use all sources, not just \"clean\" ones; optional\n";
    EXPECT_EQ(r.output.substr(r.output.size() - last.size()), last);
  }
}

}  // namespace
}  // namespace tallycheck_test
