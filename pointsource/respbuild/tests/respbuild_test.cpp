// respbuild as a program: its usage text, the errors that end a run before
// any output, the unknown-argument warnings, the loading of a list of
// stamps with their NaN repair, the empty list and the parameter echo.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pointsource/respbuild/tests/respbuild_fixtures.h"
#include "synth/text_files.h"
#include "tests/support/folder_files.h"

namespace {

using respbuild_test::has;
using respbuild_test::run;
using respbuild_test::StampSpec;
using respbuild_test::write_stamp;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;

// Runs the respbuild program in a fresh temporary folder per case and judges it from outside, by
// its exit status, its printed text and log, and the files it leaves. Each test first writes its
// stamps, list and namelist there, then passes their bare names as arguments. Expected errors are
// given as status words, from which the shared fixtures derive both the two log lines and the exit
// status. The tests go from runs that must fail, through runs that skip stamps or have none, to
// the order of the echoed parameters.
StampSpec centred_star(long nx = 21, long ny = 21) {
  StampSpec s;
  s.nx = nx;
  s.ny = ny;
  // Pixel k covers [k, k + 1), so half the size is the middle of the central pixel when the size
  // is odd: 10.5 in pixel 10 for 21, and 2.5 in pixel 2 for 5.
  s.stars = {{nx * 0.5, ny * 0.5, 1.0e5, 1.06}};
  return s;
}

// The labels of the echo lines of a log, in their order.
std::vector<std::string> echo_labels(const std::string& log) {
  std::vector<std::string> labels;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    // A last line without a newline still counts, and the start set behind it then ends the loop.
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    // Any line with " = " in it counts as an echo, so a message containing those characters would
    // add a label and upset the comparison of the order.
    const size_t eq = line.find(" = ");
    if (eq != std::string::npos) {
      const std::string left = line.substr(0, eq);
      // Keeps the last word before the sign, so whatever stands in front of the name is dropped.
      // Without a space, find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
      // text.
      labels.push_back(left.substr(left.find_last_of(' ') + 1));
    }
    start = end + 1;
  }
  return labels;
}

TEST(Respbuild, UsageAndErrorsEndTheRunBeforeAnyOutput) {
  // The first line is added here, so the data file holds the usage text from its second line on.
  const std::string usage =
      "Usage: respbuild\n" +
      skyweave::synth::read_text_file(skyweave::testing::source_dir() +
                                      "/pointsource/respbuild/tests/data/usage.txt");
  const std::vector<std::string> ok = {"-i",      "images.lst", "-op",     "prf.fits",
                                       "-prfXre", "4",          "-prfYre", "4"};
  auto with = [&](std::vector<std::string> extra) {
    // The extra arguments go in front of the good ones. In a case such as -prfYre 0 followed by
    // -prfYre 4 the error is about the 0, so the first of two equal arguments must be the one that
    // counts.
    extra.insert(extra.end(), ok.begin(), ok.end());
    return extra;
  };
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string message;
    unsigned code;
  };
  // The high part of a code is the function id and the low 16 bits are the message: 0x1E1068 is
  // function 0x001e and message 0x1068, logged as 0x0068 without the FITS flag, with exit status
  // 0x68 = 104.
  const std::vector<Case> cases = {
      {"no arguments", {}, usage, 0x1C004B},
      {"no image list",
       {"-op", "prf.fits", "-prfXre", "4", "-prfYre", "4"},
       "missing input filename",
       0x250057},
      {"no PRF file",
       {"-i", "images.lst", "-prfXre", "4", "-prfYre", "4"},
       "missing input filename",
       0x250057},
      {"no x factor",
       {"-i", "images.lst", "-op", "prf.fits", "-prfYre", "4"},
       "PRF_ResampleX_Factor is not given",
       0x250040},
      {"no y factor",
       {"-i", "images.lst", "-op", "prf.fits", "-prfXre", "4"},
       "PRF_ResampleY_Factor is not given",
       0x250040},
      {"a y factor of 0", with({"-prfYre", "0"}), "PRF_ResampleY_Factor should be positive",
       0x250049},
      {"an even fit box", with({"-fitx", "4"}), "Fit_X should be odd and at least 3", 0x250049},
      {"a fit box of 1", with({"-fity", "1"}), "Fit_Y should be odd and at least 3", 0x250049},
      {"a centre box of 0", with({"-boxy", "0"}), "Center_Box_Y should be at least 1", 0x250049},
      {"a namelist value that does not parse", with({"-n", "bad.nl"}), "Fit_X", 0x260049},
      {"an unreadable stamp", with({"-i", "missing.lst"}), "couldn't open FITS file", 0x1E1068},
      // The long line comes second, after a stamp that cannot be opened:
      // every line is read before the first stamp is.
      {"a list line of 2000 characters", with({"-i", "long.lst"}),
       "line 2 of long.lst is longer than 1024 characters", 0x440049},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    write_stamp(d.file("a.fits"), centred_star());
    skyweave::synth::write_list_file(d.file("images.lst"), {"a.fits"});
    // The good stamp comes first, so the run has to fail on the second one after loading has
    // begun, and still leave no output.
    skyweave::synth::write_list_file(d.file("missing.lst"), {"a.fits", "none.fits"});
    skyweave::synth::write_list_file(d.file("long.lst"), {"none.fits", std::string(2000, 'x')});
    skyweave::synth::write_text_file(
        d.file("bad.nl"), skyweave::synth::class_namelist("RESPBUILD", {{"Fit_X", "five"}}));
    // Taken after the last input file is written, so that a later difference can only come from
    // the run.
    const auto before = skyweave::testing::folder_files(d.path());
    // Without arguments even -a would be one: the run stands alone.
    const ProgramResult r = c.args.empty()
                                ? skyweave::testing::run_program("respbuild", {}, d.path(), 60)
                                : run(d, c.args);
    skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(d.path()));
    EXPECT_TRUE(has(r.output, c.message)) << r.output;
    for (const std::string& line : respbuild_test::status_lines(c.code)) {
      EXPECT_TRUE(has(r.output, line)) << line << "\n" << r.output;
    }
    EXPECT_EQ(r.exit_status, respbuild_test::exit_status(c.code)) << r.output;
  }
}

TEST(Respbuild, UnknownArgumentsDrawAWarningAndTheRunGoesOn) {
  TempDir d;
  write_stamp(d.file("a.fits"), centred_star());
  skyweave::synth::write_list_file(d.file("images.lst"), {"a.fits"});
  // The unknown -foo stands directly before -i: if it took the next argument as its value, the
  // list would be lost and the run would fail.
  const ProgramResult r = run(d, {"-prfx", "31", "-prfy", "31", "-foo", "-i", "images.lst", "-op",
                                  "prf.fits", "-prfXre", "4", "-prfYre", "4"});
  EXPECT_EQ(r.exit_status, 0) << r.output;
  // The names are looked for with their quotes, the form the warning uses, so other mentions of
  // them in the output do not matter.
  EXPECT_FALSE(has(r.output, "\"-prfx\"")) << r.output;
  EXPECT_FALSE(has(r.output, "\"-prfy\"")) << r.output;
  EXPECT_TRUE(has(r.output, "argument on the command line \"-foo\" is not known\n")) << r.output;
}

// Six stamps: A and F clean, B with a wing NaN, C with a NaN in the centre
// box, D with three NaNs under Reject_NaNs 3, E five pixels wide, whose
// NaN outside the centre box has no ring; the list's last line has no
// newline.
TEST(Respbuild, LoadsTheStampsThatItCanRepair) {
  TempDir d;
  StampSpec a = centred_star(), b = centred_star(), c = centred_star(), dd = centred_star();
  b.nans = {{2, 3}};
  c.nans = {{10, 10}};
  // All three lie outside the default centre box, pixels 7 to 13, so the limit alone rejects this
  // stamp; the third NaN is already too many under Reject_NaNs 3.
  dd.nans = {{2, 2}, {3, 15}, {16, 4}};
  StampSpec e = centred_star(5, 21);
  // Row 2 lies outside the centre box, so the repair is tried, but 5 / 3 = 1 leaves no ring to
  // take. The pixel's index is 2 * 5 + 2 = 12, the number in the message expected below.
  e.nans = {{2, 2}};
  write_stamp(d.file("a.fits"), a);
  write_stamp(d.file("b.fits"), b);
  write_stamp(d.file("c.fits"), c);
  write_stamp(d.file("d.fits"), dd);
  write_stamp(d.file("e.fits"), e);
  write_stamp(d.file("f.fits"), a);
  // The last argument leaves out the final newline; f.fits must still be read, or the totals would
  // not be 3 out of 6.
  skyweave::synth::write_list_file(
      d.file("images.lst"), {"a.fits", "b.fits", "c.fits", "d.fits", "e.fits", "f.fits"}, false);
  skyweave::synth::write_text_file(
      d.file("run.nl"), skyweave::synth::class_namelist("RESPBUILD", {{"Reject_NaNs", "3"}}));
  const std::vector<std::string> args = {"-n",       "run.nl",  "-i", "images.lst", "-op",
                                         "prf.fits", "-prfXre", "4",  "-prfYre",    "4"};
  const ProgramResult quiet = run(d, args);
  EXPECT_EQ(quiet.exit_status, 0) << quiet.output;
  // The stamps kept are a, b and f: b's only NaN is away from the centre box and has neighbours to
  // be repaired from.
  EXPECT_TRUE(has(quiet.output, "Use 3 images out of 6 images\n")) << quiet.output;
  // Rejections are silent by default; the second run, with -d and -vv, must name each rejected
  // stamp and its reason.
  EXPECT_FALSE(has(quiet.output, "central box")) << quiet.output;
  std::vector<std::string> loud_args = args;
  loud_args.insert(loud_args.end(), {"-d", "-vv"});
  // Runs in the same folder, so the program must also accept the output files of the first run as
  // already there.
  const ProgramResult loud = run(d, loud_args);
  EXPECT_EQ(loud.exit_status, 0) << loud.output;
  for (const char* line :
       {"image c.fits has a NaN in the central box\n", "image d.fits has too many NaNs\n",
        "image e.fits; couldn't replace NaN in pixel 12\n"}) {
    EXPECT_TRUE(has(loud.output, line)) << line << "\n" << loud.output;
  }
}

TEST(Respbuild, AnEmptyListEndsWithStatus11AndOnlyTheLog) {
  TempDir d;
  // A list of no bytes is a valid list of 0 images, so the run gets as far as the count and ends
  // with its own status, unlike the argument errors above.
  skyweave::synth::write_text_file(d.file("images.lst"), "");
  const ProgramResult r = run(d, {"-i", "images.lst", "-op", "prf.fits", "-prfXre", "4", "-prfYre",
                                  "4", "-log", "run.log"});
  EXPECT_EQ(r.exit_status, 11) << r.output;
  EXPECT_TRUE(has(r.output, "Use 0 images out of 0 images\nNo images left to process\n"))
      << r.output;
  std::vector<std::string> names;
  for (const auto& [name, info] : skyweave::testing::folder_files(d.path())) names.push_back(name);
  // Comparing all the names makes the test fail on any further file, such as a prf.fits created
  // before the stamps were counted.
  EXPECT_EQ(names, (std::vector<std::string>{"images.lst", "run.log"}));
}

TEST(Respbuild, EchoesTheParametersInTheirOrder) {
  TempDir d;
  write_stamp(d.file("a.fits"), centred_star());
  skyweave::synth::write_list_file(d.file("images.lst"), {"a.fits"});
  skyweave::synth::write_text_file(
      d.file("run.nl"), skyweave::synth::class_namelist(
                            "RESPBUILD", {{"Fit_Seed", "-1"}, {"PRF_X", "31"}, {"Fit_X", "7"}}));
  // No flux.tbl is written to the folder, yet the run must end with status 0. The two factors
  // differ, 4 and 3, and each optional output file is named so that its label appears in the echo.
  const ProgramResult r =
      run(d, {"-n",         "run.nl", "-i",         "images.lst", "-op",     "prf.fits", "-ops",
              "sigma.fits", "-opc",   "cov.fits",   "-fit",       "fit.tbl", "-prfXre",  "4",
              "-prfYre",    "3",      "-if",        "flux.tbl",   "-fname",  "f",        "-star",
              "star.fits",  "-stat",  "status.lst", "-log",       "run.log"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  // The comparison covers order, repeats and absences: Input_Image_List has to come twice, and
  // PRF_X, though set in the namelist, has no entry. A parameter newly echoed by the program needs
  // its place here.
  const std::vector<std::string> expected = {
      "Input_Image_List", "MinNumber_Replacement_Pixels", "Reject_NaNs", "PRF_Filename",
      "PRFSigma_Filename", "PRFCoverage_Filename", "PRF_ResampleX_Factor", "PRF_ResampleY_Factor",
      "Alpha", "Outlier_Threshold", "Max_Number_Outliers", "Max_Ratio_Outliers",
      "Min_Outlier_Overlap", "Zero_Edge", "Fit_X", "Fit_Y", "Center_Box_X", "Center_Box_Y",
      "FitStat_File_Name", "Fit_Seed", "Reflux",
      // the star image's name, then the status list's and the list again
      "Star_File_Name", "StatusList_File_Name", "Input_Image_List",
      // added by the log writer as it opens the log
      "Log_Filename"};
  const std::string log = skyweave::synth::read_text_file(d.file("run.log"));
  EXPECT_EQ(echo_labels(log), expected) << log;
  // The labels carry no values, so these two lines check that what the namelist sets, a negative
  // number included, is what the log shows.
  EXPECT_TRUE(has(log, "Fit_X = 7")) << log;
  EXPECT_TRUE(has(log, "Fit_Seed = -1")) << log;
}

}  // namespace
