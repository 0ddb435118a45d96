// noisegauge's parameters and run log: options and namelist, the checks and
// their codes, the exit status, the decoded log, and the path expansion.
#include <fitsio.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "background/noisegauge/noisegauge.h"
#include "background/noisegauge/tests/noisegauge_runner.h"
#include "synth/fits_frames.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

namespace {

using noisegauge_testing::run_noisegauge;
using skyweave::synth::TempDir;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A file counts as present if it opens for reading, so these checks say that an output was made,
// not that its content is right.
bool exists(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (f != nullptr) std::fclose(f);
  return f != nullptr;
}

// Tests name the image as plain in.fits, which resolves because they run the program with the
// temporary folder as working directory. The frame has background 50 and noise 3, so a run with
// valid options has real pixels to work on.
void write_input(const TempDir& dir) {
  skyweave::synth::FrameDescription frame;
  frame.nx = 32;
  frame.ny = 32;
  frame.background = 50.0;
  frame.noise_sigma = 3.0;
  skyweave::synth::write_frame(dir.file("in.fits"), frame);
}

struct ParameterRow {
  const char* what;
  std::vector<std::string> args;
  int status_code;
  std::vector<std::string> printed;  // each somewhere in the output
};

TEST(NoisegaugeParameters, ChecksCodesAndEcho) {
  TempDir dir;
  write_input(dir);
  // Denominator 7 comes in through the namelist alone, which shows that the range check also
  // covers values that did not come from the command line.
  skyweave::synth::write_text_file(
      dir.file("seven.nl"),
      "&NOISEGAUGEIN\n Input_FITS_Image = 'in.fits',\n Output_FITS_Image = 'snr.fits',\n"
      " Denominator = 7,\n&END\n");
  // Rows share one folder and run in order. Those naming none.fits get past the option checks and
  // stop at opening the input, so the echo of the options can be read without a full run; 104 is
  // CFITSIO's code for a file that cannot be opened. In the "-g then -g2" row, -g fills all four
  // gains with 3.0 and the later -g2 replaces the second, giving 3.0, 2.5, 3.0, 3.0. An empty
  // printed list leaves just the code to check.
  const std::vector<ParameterRow> rows = {
      {"one box size 0",
       {"-i", "in.fits", "-o", "snr.fits", "-den", "1", "-sx", "0", "-sy", "5"},
       0x250049,
       {"noisegauge_parse_args: Error - sample Box size out of range (x,y size must be 0 "
        "[=>whole image] or >=3 pixels)\n"}},
      {"missing input, trim 2",
       {"-o", "snr.fits", "-den", "1", "-t", "2"},
       0x250049,
       {"Missing input filename (-i <input_fname>).\n",
        "Error -t <trim_fraction> must be > 0, and <= 1\n"}},
      {"bad trim, no outputs",
       {"-i", "in.fits", "-den", "1", "-t", "0"},
       0x250049,
       {"Error - no output file speciefied.\n"}},
      {"only the outputs missing", {"-i", "in.fits", "-den", "1"}, 0x250040, {}},
      {"Denominator = 7 in the namelist",
       {"-n", "seven.nl"},
       0x250049,
       {"Error - Type of denominator unknown. Choose 1, 2, 3, or 4.\n"}},
      {"-g then -g2",
       {"-i", "none.fits", "-o", "snr.fits", "-den", "4", "-g", "3.0", "-g2", "2.5", "-v"},
       0x161000 | 104,
       {"noisegauge_parse_args: Operation = KORU model\n", "Gain1 = 3.000000 \n",
        "Gain2 = 2.500000 \n", "Gain4 = 3.000000 \n",
        "Gain Channel 1 = 3.000000 Channel 2 = 2.500000 Channel 3 = 3.000000 Channel 4 = "
        "3.000000\n"}},
      {"the model with a gain of 0",
       {"-i", "in.fits", "-o", "snr.fits", "-den", "4", "-g", "0"},
       0x250049,
       {"noisegauge_parse_args: Error -g <gain> must be greater than 0 \n"}},
      {"the model with one negative channel gain",
       {"-i", "in.fits", "-o", "snr.fits", "-den", "4", "-g3", "-1"},
       0x250049,
       {"noisegauge_parse_args: Error -g <gain> must be greater than 0 \n"}},
      {"flags set, not toggled",
       {"-i", "none.fits", "-o", "snr.fits", "-den", "2", "-v", "-v", "-vv", "-b"},
       0x161000 | 104,
       {"Verbose flag = 1\n", "Super-verbose flag = 1\n", "Debug flag = 1\n",
        "noisegauge_parse_args: Ancilllary File Pathname = "}},
      {"a word without a dash",
       {"-i", "in.fits", "stray", "-o", "snr.fits", "-den", "1"},
       0x250047,
       {"   Previous argument = in.fits\n   Current argument = stray\n"}},
      {"a missing value",
       {"-i", "in.fits", "-o", "snr.fits", "-den", "1", "-z"},
       0,
       {"noisegauge_parse_args: -z <data_plane> missing argument\n"}},
      {"a missing namelist",
       {"-n", "absent.nl", "-i", "in.fits", "-o", "snr.fits", "-den", "1"},
       0x1C0046,
       {"noisegauge_parse_namelist: Error opening file absent.nl\n"}},
  };
  for (const ParameterRow& row : rows) {
    const auto result = run_noisegauge(dir.path(), row.args);
    // A process hands back eight bits of its status, hence the mask: 0x161000 | 104 is 0x161068
    // and arrives as 0x68, which is 104.
    EXPECT_EQ(result.exit_status, row.status_code & 0xFF) << row.what << "\n" << result.output;
    char line[64];
    // The log prints the low 16 bits with the 0x1000 bit cleared, so 0x161068 is expected as
    // 0x0068. A row that expects success gives 0x0000.
    std::snprintf(line, sizeof line, "noisegauge Status Message      0x%04x\n",
                  row.status_code & 0xFFFF & ~0x1000);
    EXPECT_TRUE(contains(result.output, line)) << row.what << "\n" << result.output;
    // Each text is searched for on its own, so a row does not fix the order in which its messages
    // appear.
    for (const std::string& text : row.printed) {
      EXPECT_TRUE(contains(result.output, text)) << row.what << ": " << text << "\n"
                                                 << result.output;
    }
  }
}

TEST(NoisegaugeParameters, NoArgumentsPrintTheUsage) {
  // run_noisegauge would put -a in front and the argument list would no longer be empty, so the
  // program is started directly. Working in the ancillary folder lets the default "." find the
  // message-code file that names USAGE_PRINTED.
  const auto result =
      skyweave::testing::run_program("noisegauge", {}, noisegauge_testing::ancillary_dir());
  EXPECT_EQ(result.exit_status, 0x4B) << result.output;
  // A reverse search from position 0 can match only at the very start, so nothing may be printed
  // before the usage text.
  EXPECT_EQ(result.output.rfind("\nUsage: noisegauge\n\n       Filenames:\n", 0), 0u);
  EXPECT_TRUE(contains(result.output, "            3  local Gauss deviation (84%)\n"));
  EXPECT_TRUE(contains(result.output, "0x004b\nUSAGE_PRINTED from Function 0x001c"));
}

TEST(NoisegaugeParameters, NamelistRun) {
  TempDir dir;
  write_input(dir);
  skyweave::synth::write_text_file(
      dir.file("run.nl"),
      "&NOISEGAUGEIN\n Verbose = 1,\n Input_FITS_Image = 'in.fits',\n"
      " Noise_FITS_Image = 'noise.fits',\n Denominator = 2,\n BoxLength = 8,\n BoxHeight = 8,\n"
      " Gain_Channel3 = 2.5,\n Comment = 'ignored',\n Debug = 1,\n Superverbose = 1,\n&END\n");
  // The namelist carries the parameters while the log name comes from the command line, so one run
  // takes settings from both sources.
  const auto result = run_noisegauge(dir.path(), {"-n", "run.nl", "-l", "run.log"});
  // A failed run ends the test here, since the checks below read files that only a finished run is
  // sure to leave.
  ASSERT_EQ(result.exit_status, 0) << result.output;
  EXPECT_TRUE(contains(result.output, "Param name [Denominator] Param value [2"));
  EXPECT_TRUE(contains(result.output, "Data Dump\n"));
  EXPECT_TRUE(contains(result.output, "noisegauge_output_noise: Writing data\n"));
  EXPECT_TRUE(exists(dir.file("noise.fits")));
  const std::string log = skyweave::synth::read_text_file(dir.file("run.log"));
  // The lines form one string, so their order and the absence of anything between them are checked
  // too. Denominator 2 from the namelist shows up by its name, DATASCALE.
  EXPECT_TRUE(contains(log,
                       "Namelist File  = run.nl\nInput FITS Image = in.fits\n"
                       "Noise Image = noise.fits\nDenominator type = DATASCALE\n"
                       "Sample box length = 8\nSample box height = 8\n"));
  EXPECT_TRUE(contains(log,
                       "noisegauge Status Message      0x0000\n"
                       "Normal exit from Function 0x0000: NOISEGAUGE_MAIN\n"));
  EXPECT_TRUE(contains(log, "Program NOISEGAUGE, version 1.5, terminated\n\n"));
}

// Without the file in the -a folder (here the default ".") the suite's own
// message-code file names the codes.
TEST(NoisegaugeParameters, CodesNamedFromTheSuiteFolder) {
  TempDir dir;
  write_input(dir);
  // Started directly because run_noisegauge would pass -a, and the fallback is used only without a
  // code file in the working folder, which holds just in.fits.
  const auto result = skyweave::testing::run_program(
      "noisegauge", {"-i", "in.fits", "-o", "snr.fits", "-den", "1"}, dir.path());
  EXPECT_EQ(result.exit_status, 0) << result.output;
  EXPECT_TRUE(contains(result.output,
                       "noisegauge Status Message      0x0000\n"
                       "Normal exit from Function 0x0000: NOISEGAUGE_MAIN\n"))
      << result.output;
  EXPECT_TRUE(exists(dir.file("snr.fits")));
}

// A program with no suite folder beside it finds the file nowhere.
TEST(NoisegaugeParameters, MissingCodeFileAfterAGoodRun) {
  TempDir dir;
  write_input(dir);
  const auto result = skyweave::testing::run_program(
      skyweave::testing::copy_program("noisegauge", dir.path()),
      {"-i", "in.fits", "-o", "snr.fits", "-den", "1", "-a", dir.file("none")}, dir.path());
  // The status 0xefff keeps only its low byte on exit, giving 0xFF.
  EXPECT_EQ(result.exit_status, 0xFF) << result.output;
  EXPECT_TRUE(contains(result.output,
                       "noisegauge_log_writer: Could not open noisegauge_errcodes.h\n"
                       "noisegauge Status Message      0xefff\n"
                       "ERRCODE_FILE_NOT_FOUND from Function 0x0000: LOG_WRITER\n"))
      << result.output;
  // The image is still written: a missing code file changes the reported status, not the product
  // of the run.
  EXPECT_TRUE(exists(dir.file("snr.fits")));
}

TEST(NoisegaugeParameters, LongNamesAndUnsetVariables) {
  TempDir dir;
  write_input(dir);
  std::string folder = dir.path();
  // Each pass adds 41 characters, a slash and a 40-letter folder, which keeps every single name
  // well under file system limits while the whole path grows. From a 20-character start the
  // lengths are 61, 102, 143, 184 and 225, where the loop stops.
  while (folder.size() < 190) {
    folder += "/" + std::string(40, 'd');
    ASSERT_EQ(std::system(("mkdir -p " + folder).c_str()), 0);
  }
  const std::string long_output = folder + "/a_rather_long_signal_to_noise_name.fits";
  ASSERT_GE(long_output.size(), 200u);
  auto result = run_noisegauge(dir.path(), {"-i", "in.fits", "-o", long_output, "-den", "1"});
  EXPECT_EQ(result.exit_status, 0) << result.output;
  EXPECT_TRUE(exists(long_output));

  ::unsetenv("NOISEGAUGE_TEST_UNSET");
  // The folder out exists, so the run below can fail only at the subfolder whose name is the
  // unexpanded variable.
  ASSERT_EQ(std::system(("mkdir -p " + dir.file("out")).c_str()), 0);
  result = run_noisegauge(
      dir.path(), {"-i", "in.fits", "-o", "out/$NOISEGAUGE_TEST_UNSET/snr.fits", "-den", "1"});
  // FILE_NOT_CREATED is CFITSIO's own code from fitsio.h, passed through as the exit status.
  EXPECT_EQ(result.exit_status, FILE_NOT_CREATED) << result.output;
  EXPECT_TRUE(contains(result.output, "Output Image = out/$NOISEGAUGE_TEST_UNSET/snr.fits\n"));
  EXPECT_TRUE(contains(result.output, "from Function 0x0015: NOISEGAUGE_OUTPUT\n"));
  // Replacing the unset variable with nothing would write out/snr.fits, and dropping the text
  // before it would write /snr.fits. Neither may appear.
  EXPECT_FALSE(exists(dir.file("out/snr.fits")));
  EXPECT_FALSE(exists("/snr.fits"));
}

TEST(NoisegaugeParameters, PathExpansion) {
  ::setenv("HOME", "/home/gauge", 1);
  ::setenv("NG_X", "1", 1);
  ::setenv("NG_Y", "2", 1);
  struct Row {
    const char* name;
    const char* expanded;
  };
  // A variable name ends at a slash or at the next dollar sign, so a$NG_X$NG_Y becomes a12.
  // Doubled slashes shrink to one, also at the start, and spaces are kept.
  const Row rows[] = {{"$HOME/data/", "/home/gauge/data/"},
                      {"a$NG_X$NG_Y", "a12"},
                      {"//a//b", "/a/b"},
                      {"my dir/pre fix$NG_X", "my dir/pre fix1"}};
  for (const Row& row : rows) {
    NoisegaugeRun run;
    run.names.input = row.name;
    // CFITSIO takes a leading "!" as leave to overwrite, so expansion must keep it in front:
    // "!//a//b" becomes "!/a/b".
    run.names.snr_output = std::string("!") + row.name;
    noisegauge_expand_envvar(run);
    EXPECT_EQ(run.names.input, row.expanded);
    EXPECT_EQ(run.names.snr_output, std::string("!") + row.expanded);
  }
}

// Which option word reaches which field: a letter outside a family takes
// any word that begins with it, a family member only its own word, and a
// word of a family that names no member consumes its value and sets
// nothing. The namelist keys reach the same fields.
TEST(NoisegaugeParameters, OptionWordsAndKeysReachTheirFields) {
  // -ifoo and -tt act as -i and -t. -nu, -dq, -onz, -g9 and -sq swallow their values without
  // effect: the namelist name stays empty, the first gain stays 3 and not 1, and the box length
  // stays 0 and not 9.
  std::vector<std::string> words = {
      "noisegauge", "-ifoo", "in.fits", "-nu",  "5",      "-dq", "7",          "-dm",
      "3",          "-den",  "2",       "-onz", "x.fits", "-on", "noise.fits", "-o",
      "snr.fits",   "-g",    "3",       "-g2",  "2.5",    "-g9", "1",          "-sq",
      "9",          "-sy",   "4",       "-tt",  "0.5",    "-a",  "anc"};
  std::vector<char*> argv;
  // The pointers lead into the strings of words, so that vector must not grow or change until
  // parsing is done.
  for (std::string& w : words) argv.push_back(&w[0]);
  NoisegaugeRun run;
  noisegauge_init(run);
  // The parser's echo is kept out of the test output. Googletest allows one stdout capture at a
  // time, so each must be fetched before the next begins.
  testing::internal::CaptureStdout();
  noisegauge_parse_args(static_cast<int>(argv.size()), argv.data(), run);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(run.names.input, "in.fits");
  EXPECT_EQ(run.names.namelist, "");
  EXPECT_EQ(run.names.dmask, "");
  EXPECT_EQ(run.image.dmask_bits, 3);
  EXPECT_EQ(run.options.denominator, 2);
  // The parser itself puts the "!" in front; the option word gave plain noise.fits.
  EXPECT_EQ(run.names.noise_output, "!noise.fits");
  EXPECT_EQ(run.names.snr_output, "!snr.fits");
  EXPECT_EQ(run.options.gain[0], 3.0);
  EXPECT_EQ(run.options.gain[1], 2.5);
  EXPECT_EQ(run.options.gain[3], 3.0);
  EXPECT_EQ(run.noise.box_length, 0);
  EXPECT_EQ(run.noise.box_height, 4);
  // The fractions and gains used here are exact in binary, so plain equality is enough.
  EXPECT_EQ(run.options.trim_fraction, 0.5f);
  EXPECT_EQ(run.ancillary, "anc");
  EXPECT_TRUE(run.ancillary_given);

  TempDir dir;
  skyweave::synth::write_text_file(dir.file("keys.nl"),
                                   "&NOISEGAUGEIN\n Output_FITS_Image = 'o.fits',\n"
                                   " BoxLength = 6,\n Gain_Channel3 = 1.5,\n Denominator = 9,\n"
                                   " Trim_Fraction = 0.25,\n Ancillary_File_Path = 'a',\n&END\n");
  std::vector<std::string> nl = {"noisegauge", "-n", dir.file("keys.nl")};
  std::vector<char*> nl_argv = {&nl[0][0], &nl[1][0], &nl[2][0]};
  NoisegaugeRun from_file;
  noisegauge_init(from_file);
  testing::internal::CaptureStdout();
  noisegauge_parse_namelist(3, nl_argv.data(), from_file);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(from_file.names.snr_output, "!o.fits");
  EXPECT_EQ(from_file.noise.box_length, 6);
  EXPECT_EQ(from_file.options.gain[2], 1.5);
  // The namelist sets the third gain alone, so the first still has its default of 5.0.
  EXPECT_EQ(from_file.options.gain[0], 5.0);
  // 9 is not one of the types 1 to 4, and the field holds 64 afterwards, not the number given.
  EXPECT_EQ(from_file.options.denominator, 64);
  EXPECT_EQ(from_file.options.trim_fraction, 0.25f);
  EXPECT_EQ(from_file.ancillary, "a");
  EXPECT_TRUE(from_file.ancillary_given);
}

}  // namespace
