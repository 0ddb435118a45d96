// The run parameters: where their values come from, what reaches the run
// state, the echo, user mode, and the check of command-line options.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "pixcore/namelist.h"
#include "pixcore/output_list.h"
#include "starfit/descriptors.h"
#include "starfit/process.h"
#include "starfit/run_state.h"
#include "starfit/tests/starfit_test_support.h"

namespace {

using namespace starfit;
using pixcore_test::captured_stdout;

// Feeds namelist lines and command-line words to the run parameters and checks the results in
// three places: the process's own values, the global run state and the echoed parameter list. The
// order is the same throughout: run_with supplies the input, MakeProcess builds the process from
// it, and Parse must run before the echo or the parsed globals are checked. The globals outlive a
// Process, so looping tests reset them for each case. Two further tests check the descriptor table
// for duplicates and the scan for unknown options.
class RunParameters : public starfit_test::StarfitTest {
 protected:
  // Collects the parameters in a fresh list and returns what the list prints, so repeated calls
  // don't accumulate lines. Call it after Parse.
  std::string echo(Process& process) {
    pixcore::OutputList list;
    process.AddParameterToOutputList(&list);
    return pixcore_test::stream_text([&](FILE* f) { list.FileOutput(f); });
  }
};

// The search settings at their defaults, shared by all the echo cases because none of them sets
// one. The echo is compared as exact text, so a changed default, number format or line order fails
// every case.
const std::string kSearchEcho =
    " DitherPixelFraction = 0.1\n"
    " DeblendDitherPixelFraction = 1\n"
    " DitherFluxFraction = 0.8\n"
    " SimplexNewFtol = 1\n"
    " MinimizeFtol = 0.0001\n"
    " MinimizeFtolSuccess = 0.001\n"
    " SimplexDelta = 0.25\n"
    " Max_N_Iteration = 50000\n"
    " Max_N_Success_Iteration = 0\n";

TEST_F(RunParameters, EchoFollowsUserModeAndTheNoiseModel) {
  struct Case {
    const char* name;
    std::vector<std::string> items, words;
    std::string echo;
  };
  // The noise model decides which SNR lines appear. Model 0 prints none beyond the model itself;
  // model 2 prints the gain but leaves out the read noise of 7 although it was given; model 3
  // prints gain, read noise and background, with the read noise at 0 because it was not given.
  // Angular_Distance appears only in the user-mode case.
  const std::vector<Case> cases = {
      {"defaults", {"InputType = image_list"}, {},
       " Mode = prf_mode\n InputType = image_list\n" + kSearchEcho + " Use_Photerr_for_SNR = 0\n"},
      {"user mode, model 2",
       {"InputType = tile_link", "Mode = psf_mode", "Angular_Distance = 2.5", "Use_Photerr_for_SNR = 2",
        "Gain_for_SNR = 4", "Readnoise_for_SNR = 7"},
       {"-ui"},
       " Mode = psf_mode\n Angular_Distance = 2.5\n InputType = tile_link\n" + kSearchEcho +
           " Use_Photerr_for_SNR = 2\n Gain_for_SNR = 4\n"},
      {"model 3", {"InputType = tile_map"}, {"-usephoterr", "3", "-gainsnr", "2", "-avgbkgsnr", "0.5"},
       " Mode = prf_mode\n InputType = tile_map\n" + kSearchEcho +
           " Use_Photerr_for_SNR = 3\n Gain_for_SNR = 2\n Readnoise_for_SNR = 0\n Avg_Bkg_for_SNR = 0.5\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, values set by the previous case, such as user mode, could carry over into the
    // next.
    reset_run_state();
    run_with(c.items, c.words);
    Process process = MakeProcess();
    process.Parse();
    EXPECT_EQ(echo(process), c.echo);
  }
}

TEST_F(RunParameters, GivenValuesReachTheRunState) {
  // DitherPixelFraction comes from both sources, 0.3 in the namelist and 0.4 on the command line,
  // to show which one prevails.
  run_with({"InputType = image_list", "DitherPixelFraction = 0.3", "SimplexDelta = 0.5",
            "Max_N_Iteration = 7", "DitherFluxFraction = 1.5", "Use_Photerr_for_SNR = 1"},
           {"-ditherp", "0.4", "-nmaxsuc", "9", "-readnsnr", "3.5"});
  Process process = MakeProcess();
  const std::string out = captured_stdout([&] { process.Parse(); });
  EXPECT_EQ(DITHER_PIXEL_FRACTION, 0.4);  // the command line wins
  EXPECT_EQ(SIMPLEX_DELTA, 0.5);
  EXPECT_EQ(NMAX, 7);
  EXPECT_EQ(NMAX_SUCCESS, 9);
  EXPECT_EQ(USE_PHOTERR_FOR_SNR, 1);
  // The read noise reaches the run state under model 1 too.
  EXPECT_EQ(READN_FOR_SNR, 3.5);
  EXPECT_EQ(MINIMIZE_FTOL, kDefaultMinimizeFtol);
  // A flux fraction outside [0, 1]: warned, 0.8 used, the value given echoed.
  EXPECT_EQ(out,
            "WARNING: DITHER_FLUX_FRACTION should be within the range [0,1]\n"
            "setting DITHER_FLUX_FRACTION to the default of 0.8\n");
  EXPECT_EQ(DITHER_FLUX_FRACTION, 0.8);
  EXPECT_EQ(process.dither_flux_fraction.value, 1.5);
}

TEST_F(RunParameters, UserModeFromTheBareOptionOrTheValue) {
  struct Case {
    std::vector<std::string> items, words;
    int user_input;
  };
  // A namelist value is kept as given, so 2 stays 2, while the bare option sets 1. In the last
  // case the "0" after "-ui" does not switch user mode off.
  const std::vector<Case> cases = {
      {{}, {}, 0},
      {{}, {"-ui"}, 1},
      {{"User_Input = 1"}, {}, 1},
      {{"User_Input = 2"}, {}, 2},
      {{"User_Input = 0"}, {"-ui"}, 1},  // the bare option wins
      {{"User_Input = 1"}, {"-ui", "0"}, 1},
  };
  for (const Case& c : cases) {
    reset_run_state();
    run_with(c.items, c.words);
    Process process = MakeProcess();
    // Checked without calling Parse: user mode is already settled once the process is made.
    EXPECT_EQ(USER_INPUT, c.user_input) << ::testing::PrintToString(c.items) << ::testing::PrintToString(c.words);
  }
}

TEST(Descriptors, NameEveryParameterOnceInEachPlace) {
  EXPECT_EQ(kDescriptorCount, 60);
  std::set<std::string> keys, options, keywords;
  for (int k = 0; k < kDescriptorCount; ++k) {
    const std::string keyword = kAllDescriptors[k][2];
    // insert reports false in second when the entry is already in the set, so a duplicate fails
    // here and is printed.
    EXPECT_TRUE(keys.insert(kAllDescriptors[k][0]).second) << kAllDescriptors[k][0];
    EXPECT_TRUE(options.insert(kAllDescriptors[k][1]).second) << kAllDescriptors[k][1];
    EXPECT_TRUE(keywords.insert(keyword).second) << keyword;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(keyword.rfind("SFT", 0), 0u) << keyword;
    // Three keywords are longer than a FITS keyword: they are used as they stand.
    if (keyword != "SFTSHIFTX " && keyword != "SFTSHIFTY " && keyword != "SFTANGDIST") {
      EXPECT_LE(keyword.size(), 8u) << keyword;
    }
  }
}

TEST_F(RunParameters, UnknownOptionsAreWarnedAbout) {
  // Every option that starfit reads is known; the numbered mask lists and
  // values only with a number; a value that begins with "-" is taken for
  // an option.
  std::vector<std::string> words = {
      "starfit", "-n", "x.nl", "-m12", "-mv3", "-maxsx", "2.5", "-maxsy", "-ang", "-rhomax", "-chi2_impr",
      "-usephoterr", "-gainsnr", "-avgbkgsnr", "-readnsnr", "-psfi", "-prfXre", "-ic", "-iclist",
      "-d", "-v", "-vv", "-ui", "-m", "-mv", "-m1x", "-bogus", "-ditherf", "-0.5", "plain"};
  pixcore_test::Argv argv(words);
  // The messages follow command-line order. Words without a leading "-", such as "2.5" and
  // "plain", draw none, and neither does "-maxsy" with no value after it.
  const std::string out = captured_stdout([&] { CheckForUnknownArguments(argv.argc(), argv.argv()); });
  EXPECT_EQ(out,
            "argument on the command line \"-m\" is not known\n"
            "argument on the command line \"-mv\" is not known\n"
            "argument on the command line \"-m1x\" is not known\n"
            "argument on the command line \"-bogus\" is not known\n"
            "argument on the command line \"-0.5\" is not known\n");
}

}  // namespace
