// pixdemo's outputs end to end: a run leaves its outputs whole or not at
// all (success, a fatal error while they are open, SIGTERM while they are
// written), and an output named like one of its inputs is refused.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "pixcore/tests/fits_image_fixtures.h"
#include "pixcore/tests/test_support.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"

using pixcore_test::files_in;
using skyweave::synth::read_text_file;
using skyweave::synth::TempDir;
using skyweave::synth::write_text_file;
using skyweave::testing::ProgramResult;

namespace {

const std::string kAncillary = SKYWEAVE_ANCILLARY_DIR;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A folder with a FITS input, a list and older outputs of the names the
// runs write.
class PixcoreDemoOutputs : public ::testing::Test {
 protected:
  // Must stay the first member: the paths below are initialised from it in order of declaration.
  TempDir dir;
  const std::string fits = dir.file("in.fits");
  const std::string list = dir.file("frames.lst");
  const std::string image = dir.file("out.fits");
  const std::string table = dir.file("out.tbl");
  const std::string old_image = "older image";
  const std::string old_table = "older table";

  void SetUp() override {
    pixcore_test::FitsFixture input;
    input.pixels = {1, 2, 3, 4, 5, 6};
    pixcore_test::write_fixture(fits, input);
    skyweave::synth::write_list_file(list, {"a.fits"});
    write_text_file(image, old_image);
    write_text_file(table, old_table);
  }

  // Both output options name files that SetUp has already written, so each run has older contents
  // to replace or preserve. The extra words go last.
  std::vector<std::string> args(const std::vector<std::string>& more) const {
    std::vector<std::string> words = {"-o",  "x",  "-fits", fits,   "-img",
                                      image, "-t", table,   "-anc", kAncillary};
    words.insert(words.end(), more.begin(), more.end());
    return words;
  }

  // Comparing the whole set of names also catches a temporary file left behind, which a check of
  // the two outputs alone would miss.
  void expect_older_outputs() const {
    EXPECT_EQ(files_in(dir.path()),
              (std::set<std::string>{"in.fits", "frames.lst", "out.fits", "out.tbl"}));
    EXPECT_EQ(read_text_file(image), old_image);
    EXPECT_EQ(read_text_file(table), old_table);
  }
};

// The exact set of names shows that the temporaries are gone, and fitsverify that the image is
// complete.
TEST_F(PixcoreDemoOutputs, ASuccessfulRunLeavesExactlyTheFinalNames) {
  const ProgramResult r = skyweave::testing::run_program(PIXDEMO_PATH, args({"-l", list}));
  ASSERT_EQ(r.exit_status, 0) << r.output;
  EXPECT_EQ(files_in(dir.path()),
            (std::set<std::string>{"in.fits", "frames.lst", "out.fits", "out.tbl"}));
  EXPECT_TRUE(pixcore_test::passes_fitsverify(image));
  // Date lines differ from run to run and are masked. The size check must come before the
  // subtraction below, which would otherwise step back past the first line.
  const std::vector<std::string> lines = skyweave::synth::masked_date_lines(read_text_file(table));
  ASSERT_GE(lines.size(), 5u);
  // The last five lines are the names row, the type row and three data rows. Each column is 16
  // characters wide: "2.500e-01" has 9, so 7 blanks come before it.
  EXPECT_EQ(std::vector<std::string>(lines.end() - 5, lines.end()),
            (std::vector<std::string>{
                "|             id|          value|", "|i              |d              |",
                "               1       0.000e+00", "               2       2.500e-01",
                "               3       5.000e-01"}));
}

TEST_F(PixcoreDemoOutputs, AFatalErrorWhileOutputsAreOpenLeavesTheOlderFiles) {
  const std::string missing = dir.file("missing.lst");
  const ProgramResult r = skyweave::testing::run_program(PIXDEMO_PATH, args({"-l", missing}));
  // A process hands back only the low byte of its exit code: 0xB0046 becomes 0x46, or 70. The
  // message checked next tells which error it was.
  EXPECT_EQ(r.exit_status, 0xB0046 & 0xFF) << r.output;
  EXPECT_TRUE(contains(r.output, "ERROR: PIXDEMO: couldn't open input file  " + missing))
      << r.output;
  expect_older_outputs();
}

// Starts pixdemo, waits until it holds its outputs half written, checks
// that they exist under temporary names, then ends it with SIGTERM.
int terminate_while_writing(const std::vector<std::string>& args, const std::string& folder) {
  int out[2];
  if (pipe(out) != 0) return -1;
  const pid_t pid = fork();
  // In the child, standard output goes into the pipe, so the parent can follow its progress.
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    std::vector<char*> argv = {const_cast<char*>(PIXDEMO_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(PIXDEMO_PATH, argv.data());
    // Reached only if execv fails. _exit skips the exit handlers and buffered output copied from
    // the test process.
    _exit(127);
  }
  // The parent has to give up its write end. Otherwise read would never see the end of the data if
  // the child stopped early, and the wait below would hang.
  close(out[1]);
  std::string printed;
  char c;
  while (!contains(printed, "PIXDEMO: holding\n") && read(out[0], &c, 1) == 1) printed += c;
  size_t temporaries = 0;
  // rfind with position 0 tests for a prefix. The temporaries of out.fits and out.tbl both begin
  // with ".out.", so two are expected.
  for (const std::string& name : files_in(folder))
    temporaries += name.rfind(".out.", 0) == 0 ? 1 : 0;
  EXPECT_EQ(temporaries, 2u) << "both outputs are being written";
  kill(pid, SIGTERM);
  close(out[0]);
  int status = 0;
  // Waiting for the child to end lets the caller inspect the folder without racing against its
  // cleanup.
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

// The result must be SIGTERM itself: a child that caught the signal and exited normally would give
// -1.
TEST_F(PixcoreDemoOutputs, SigtermWhileWritingLeavesNoNewName) {
  EXPECT_EQ(terminate_while_writing(args({"-l", list, "-hold"}), dir.path()), SIGTERM);
  expect_older_outputs();
}

// Each output is tried with the input's own name and with a symbolic link to it. Comparing names
// alone would not detect the link.
TEST_F(PixcoreDemoOutputs, AnOutputNamedLikeAnInputIsRefused) {
  const std::string link = dir.file("link.fits");
  std::filesystem::create_symlink(fits, link);
  struct Row {
    std::string option;  // the output given the input's name
    std::string name;
  };
  for (const Row& row : {Row{"-img", fits}, Row{"-img", link}, Row{"-t", fits}, Row{"-t", link}}) {
    const std::string bytes = read_text_file(fits);
    const ProgramResult r = skyweave::testing::run_program(
        PIXDEMO_PATH, {"-o", "x", "-fits", fits, row.option, row.name, "-anc", kAncillary});
    const std::string what = row.option + " " + row.name;
    // The two codes differ for image and table but share the low byte 0x46, so both runs exit with
    // 70.
    const int code = row.option == "-img" ? 0x1E0046 : 0xB0046;
    EXPECT_EQ(r.exit_status, code & 0xFF) << what << "\n" << r.output;
    EXPECT_TRUE(
        contains(r.output, "ERROR: PIXDEMO: output would replace its input  in " + row.name + "\n"))
        << what << "\n"
        << r.output;
    EXPECT_EQ(read_text_file(fits), bytes) << what;
    EXPECT_EQ(files_in(dir.path()),
              (std::set<std::string>{"in.fits", "link.fits", "frames.lst", "out.fits", "out.tbl"}))
        << what;
  }
}

// Unlike an image or table, a log that clashes with an input doesn't stop the run: it exits with
// 0, the log text appears in the captured output and the list keeps its bytes.
TEST_F(PixcoreDemoOutputs, ALogNamedLikeAnInputGoesToStandardOutput) {
  const std::string bytes = read_text_file(list);
  const ProgramResult r = skyweave::testing::run_program(
      PIXDEMO_PATH, {"-o", "x", "-l", list, "-log", list, "-anc", kAncillary});
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_TRUE(contains(
      r.output, "Log_Filename log couldn't open logout output file " + list + ", using stdout\n"))
      << r.output;
  EXPECT_TRUE(contains(r.output, "Ran pixdemo Program")) << r.output;
  EXPECT_EQ(read_text_file(list), bytes);
}

}  // namespace
