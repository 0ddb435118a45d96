// Failed runs: the status and message, and a folder left as it was (no
// output, no temporary, an older output and the inputs byte-identical).
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "synth/text_files.h"
#include "tests/support/folder_files.h"
#include "tests/support/program_limits.h"
#include "utilities/slitadjust/tests/slitadjust_fixture.h"

namespace slitadjust_test {
namespace {

using skyweave::testing::expect_folder_kept;
using skyweave::testing::folder_files;
using Tunes = std::vector<std::pair<std::string, std::string>>;

// One failing run: the tables to write, the command line, and the status and message expected. If
// message is empty, only the status, the end line and the folder are checked.
struct FailureCase {
  std::string what;
  Tunes tunes;
  std::vector<SpectrumRow> rows;
  std::string drop;  // a spectrum column left out
  std::vector<std::string> args;
  int status;
  std::string message;
};

// These tunes accept wavelengths from 1 up to but not including 2, so kRows at 1.5 and 1.75 pass
// unless a case changes something.
const Tunes kTunes = {{"1.0", "1.0"}, {"2.0", "3.0"}};
const std::vector<SpectrumRow> kRows = {{"1", "1.5", "10", "1", "0", "a"},
                                        {"1", "1.75", "10", "1", "0", "b"}};
const std::vector<std::string> kArgs = {"-i", "spec.tbl", "-t", "tune.tbl", "-o", "out.tbl"};

std::vector<std::string> args_with(const std::string& flag, const std::string& value) {
  std::vector<std::string> args = kArgs;
  // kArgs alternates flags and values, so stepping by two compares flags only. A flag that is not
  // in the list leaves the arguments unchanged.
  for (std::size_t i = 0; i < args.size(); i += 2)
    if (args[i] == flag) args[i + 1] = value;
  return args;
}

// The first row stays good, so the run fails after one row has been corrected, and read errors
// name data card 2. A field name other than wavelength, flux or error selects the bit-flag.
std::vector<SpectrumRow> second_row(const std::string& field, const std::string& text) {
  std::vector<SpectrumRow> rows = kRows;
  SpectrumRow& r = rows[1];
  (field == "wavelength" ? r.wavelength : field == "flux" ? r.flux : field == "error" ? r.error
                                                                                      : r.bitflag) =
      text;
  return rows;
}

std::vector<FailureCase> failure_cases() {
  const std::string outside = "ERROR: wavelength ";
  // Tables that fail to open end with 64, except the tuning table, whose failure read_retune_file
  // reports as 1. With one tune at 1.0 the lookup of 1.5 returns 1, the table's size, which counts
  // as outside. The negative case has no message: at 1.5 its factor is -1 + 0.5 * 1.5 = -0.25, and
  // correct_rows returns without printing.
  std::vector<FailureCase> cases = {
      {"no tuning table", kTunes, kRows, "", args_with("-t", "none.tbl"), 1,
       "ERROR: Unable to read file: none.tbl\n"},
      {"tuning not increasing", {{"1.0", "1.0"}, {"1.0", "2.0"}}, kRows, "", kArgs, 1,
       "ERROR: retunes file tune.tbl must be ordered by wavelength 1.000000\n"},
      {"tuning wavelength unreadable", {{"1.0", "1.0"}, {"2x.0", "2.0"}}, kRows, "", kArgs, 1,
       "ERROR: unable to read retunes file: tune.tbl\n"},
      {"tuning correction unreadable", {{"1.0", "1.0"}, {"2.0", "x"}}, kRows, "", kArgs, 1,
       "ERROR: unable to read retunes file: tune.tbl\n"},
      {"no input", kTunes, kRows, "", args_with("-i", "none.tbl"), 64,
       "Cannot open table for reading: [none.tbl]\n"},
      {"row below the table", kTunes, second_row("wavelength", "0.5"), "", kArgs, 1,
       outside + "0.500000 is outside the tuning table\n"},
      {"row at the last wavelength", kTunes, second_row("wavelength", "2.0"), "", kArgs, 1,
       outside + "2.000000 is outside the tuning table\n"},
      {"NaN wavelength", kTunes, second_row("wavelength", "nan"), "", kArgs, 1,
       outside + "nan is outside the tuning table\n"},
      {"empty tuning table", {}, kRows, "", kArgs, 1,
       outside + "1.500000 is outside the tuning table\n"},
      {"one-row tuning table", {{"1.0", "1.0"}}, kRows, "", kArgs, 1,
       outside + "1.500000 is outside the tuning table\n"},
      {"negative correction", {{"1.0", "-1.0"}, {"2.0", "0.5"}}, kRows, "", kArgs, 1, ""},
      {"flux unreadable", kTunes, second_row("flux", "1.0.0"), "", kArgs, 1,
       "ERROR: Trouble reading spec.tbl near data card 2\n"},
      {"wavelength unreadable", kTunes, second_row("wavelength", "1.5e"), "", kArgs, 1,
       "ERROR: Trouble reading spec.tbl near data card 2\n"},
      {"bit-flag unreadable", kTunes, second_row("bit-flag", "1.5"), "", kArgs, 1,
       "ERROR: Trouble reading spec.tbl near data card 2\n"},
      {"output is the input", kTunes, kRows, "", args_with("-o", "./spec.tbl"), 64,
       "Cannot open table for writing: [./spec.tbl]\n"},
      {"output is the tuning table", kTunes, kRows, "", args_with("-o", "tune.tbl"), 64,
       "Cannot open table for writing: [tune.tbl]\n"},
      {"output folder missing", kTunes, kRows, "", args_with("-o", "none/out.tbl"), 64,
       "Cannot open table for writing: [none/out.tbl]\n"},
  };
  // spectrum_spec leaves the named column out of the header and the rows, so find_columns stops at
  // exactly that name.
  for (const char* column : {"order", "wavelength", "flux", "error", "bit-flag"}) {
    cases.push_back({std::string("no ") + column, kTunes, kRows, column, kArgs, 1,
                     std::string("ERROR: table file: missing column: ") + column + "\n"});
  }
  // The test renames the correction column when it meets this case, recognising it by its text, so
  // the two strings must stay identical. The tunes can be empty because the column lookup fails
  // before rows are read.
  cases.push_back({"tuning table without correction", {}, kRows, "", kArgs, 1,
                   "ERROR: table file: missing column: correction\n"});
  return cases;
}

TEST(SlitadjustFailures, EveryFailureLeavesTheFolderAsItWas) {
  for (const FailureCase& c : failure_cases()) {
    SCOPED_TRACE(c.what);
    // A fresh folder for each case keeps one run's files out of the next comparison.
    skyweave::synth::TempDir dir;
    skyweave::synth::TarnTableSpec tune = tuning_spec(c.tunes);
    if (c.what == "tuning table without correction") tune.columns[1].name = "factor";
    skyweave::synth::write_tarn_table(dir, "tune.tbl", tune);
    skyweave::synth::write_tarn_table(dir, "spec.tbl", spectrum_spec(c.rows, c.drop));
    // The snapshot below is taken after this older output is written, so a run that truncates,
    // replaces or removes it is noticed.
    skyweave::synth::write_text_file(dir.file("out.tbl"), "older output\n");
    const auto before = folder_files(dir.path());
    const auto r = skyweave::testing::run_program("slitadjust", c.args, dir.path(), 60);
    EXPECT_EQ(r.exit_status, c.status) << r.output;
    if (!c.message.empty()) {
      EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
    // An exit with 64 prints no end line, while status 1 comes with exactly one.
    EXPECT_EQ(end_lines(r.output).size(), c.status == 64 ? 0u : 1u) << r.output;
    expect_folder_kept(before, folder_files(dir.path()));
  }
}

TEST(SlitadjustFailures, HistoryThatCannotHoldTheTuningTableName) {
  skyweave::synth::TempDir dir;
  // The name is within the 255 characters an option value may have. set_layout adds 37 characters
  // around it, and the resulting 263 are more than the keyword accepts.
  const std::string tune_name = std::string(222, 't') + ".tbl";  // 226 characters
  skyweave::synth::write_tarn_table(dir, tune_name, tuning_spec(kTunes));
  skyweave::synth::write_tarn_table(dir, "spec.tbl", spectrum_spec(kRows));
  // No older output exists here, so an out.tbl created before the keyword was refused would show
  // up as a new file.
  const auto before = folder_files(dir.path());
  const auto r = skyweave::testing::run_program("slitadjust", args_with("-t", tune_name),
                                                dir.path(), 60);
  EXPECT_EQ(r.exit_status, 1) << r.output;
  EXPECT_NE(r.output.find("ERROR: HISTORY keyword cannot hold the tuning table name " +
                          tune_name + "\n"),
            std::string::npos)
      << r.output;
  expect_folder_kept(before, folder_files(dir.path()));
}

TEST(SlitadjustFailures, AWriteThatFailsMidwayLeavesNothing) {
  skyweave::synth::TempDir dir;
  std::vector<SpectrumRow> rows;
  // The wavelengths run from 1.0 to 1.798, inside the tuning table, so each row can be corrected
  // and the failure comes from writing. The three new columns alone take at least 46 characters a
  // row, over 18000 for 400 rows, far past the limit of 4096 bytes.
  for (int k = 0; k < 400; ++k) rows.push_back({"1", num(1.0 + k / 500.0), "10", "1", "0", "r"});
  skyweave::synth::write_tarn_table(dir, "tune.tbl", tuning_spec(kTunes));
  skyweave::synth::write_tarn_table(dir, "spec.tbl", spectrum_spec(rows));
  skyweave::synth::write_text_file(dir.file("out.tbl"), "older output\n");
  // Both passes compare with this one snapshot, so the first must leave the folder unchanged for
  // the second as well.
  const auto before = folder_files(dir.path());
  // Also with SIGXFSZ left at its default, as a shell's file-size limit does.
  for (bool default_sigxfsz : {false, true}) {
    skyweave::testing::ProgramLimits limits;
    limits.file_size = 4096;
    limits.default_sigxfsz = default_sigxfsz;
    const auto r =
        skyweave::testing::run_program_limited("slitadjust", kArgs, dir.path(), limits);
    // The default action of SIGXFSZ ends the process. A term_signal of 0 shows that the program
    // met the limit as a write error and exited by itself.
    EXPECT_EQ(r.term_signal, 0);
    EXPECT_EQ(r.exit_status, 1) << r.output;
    expect_folder_kept(before, folder_files(dir.path()));
  }
}

}  // namespace
}  // namespace slitadjust_test
