// respbuild end to end: the six outputs (sizes, star image against the
// PRF, headers, fitsverify, the tables read back), the status list, a run
// that leaves no stamp, a PRF with no star image, and outputs named like
// inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "pointsource/respbuild/tests/respbuild_fixtures.h"
#include "synth/fits_readback.h"
#include "synth/text_files.h"
#include "tests/support/folder_files.h"
#include "tests/support/tables/tarn_readback.h"

namespace {

namespace fs = std::filesystem;
using respbuild_test::has;
using respbuild_test::StampSpec;
using respbuild_test::write_stars;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;

// Runs the program in a fresh temporary folder on synthetic star stamps and judges it by its exit
// status, its messages and the files it leaves. Each test writes stamps and a list, builds the
// arguments, runs, and reads the outputs back. The complete run is checked pixel by pixel and
// header by header; the others drive single stamps or the whole run into failure and check which
// files are still written. The shared arguments fix the seed and a resample factor of 4, which the
// expected values rely on.
std::vector<std::string> all_outputs(const std::string& list) {
  return {"-i",      list,        "-op",   "prf.fits", "-ops",  "sigma.fits", "-opc",    "cov.fits",
          "-star",   "star.fits", "-fit",  "fit.tbl",  "-stat", "status.lst", "-prfXre", "4",
          "-prfYre", "4",         "-seed", "5",        "-mro",  "0.5"};
}

TEST(RespbuildRun, WritesThePrfItsUncertaintyCoverageStarImageAndTables) {
  TempDir d;
  skyweave::synth::write_list_file(d.file("images.lst"), write_stars(d, 10, 3));
  const ProgramResult r = respbuild_test::run(d, all_outputs("images.lst"));
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const auto prf = skyweave::synth::read_fits_image(d.file("prf.fits"));
  const auto sigma = skyweave::synth::read_fits_image(d.file("sigma.fits"));
  const auto cov = skyweave::synth::read_fits_image(d.file("cov.fits"));
  const auto star = skyweave::synth::read_fits_image(d.file("star.fits"));
  EXPECT_EQ(prf.bitpix, -32);
  EXPECT_EQ(cov.bitpix, 32);
  const long nx = prf.nx(), ny = prf.ny();
  // An odd size gives the grid a single centre element, which the star image is sampled through.
  EXPECT_EQ(nx % 2, 1);
  for (const auto* image : {&sigma, &cov}) {
    EXPECT_EQ(image->nx(), nx);
    EXPECT_EQ(image->ny(), ny);
  }
  // The star image: PRF pixels at whole-pixel offsets from the centre over
  // their sum.
  const long sx = star.nx(), sy = star.ny();
  // The 4 is the resample factor passed in the arguments. Starting at this remainder makes the
  // steps of 4 land on the centre: for nx = 75 the centre is 37, the start is 1, and 1 + 4 * 9 =
  // 37.
  const long x0 = (nx / 2) % 4, y0 = (ny / 2) % 4;
  double sum = 0, star_sum = 0;
  for (long y = y0; y < ny; y += 4)
    for (long x = x0; x < nx; x += 4) sum += prf.pixels[static_cast<size_t>(y * nx + x)];
  for (long j = 0; j < sy; ++j) {
    for (long l = 0; l < sx; ++l) {
      const double v = star.pixels[static_cast<size_t>(j * sx + l)];
      star_sum += v;
      // The reference sum is rebuilt from the PRF file as written, so the two files are checked
      // against each other and not against values held in the program.
      EXPECT_NEAR(v, prf.pixels[static_cast<size_t>((y0 + 4 * j) * nx + x0 + 4 * l)] / sum, 1e-7);
    }
  }
  EXPECT_NEAR(star_sum, 1.0, 1e-6);
  for (const char* name : {"prf.fits", "sigma.fits", "cov.fits", "star.fits"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(
        skyweave::testing::run_program("/usr/bin/fitsverify", {"-q", d.file(name)}).exit_status, 0);
    const auto cards = skyweave::synth::read_fits_cards(d.file(name));
    EXPECT_EQ(skyweave::synth::keyword_string(cards, "PRFPROC").value_or(""), "respbuild");
    EXPECT_NEAR(skyweave::synth::keyword_double(cards, "PRFVERSN").value_or(0), 2.4, 1e-9);
    EXPECT_TRUE(skyweave::synth::find_card(cards, "PRFIMAGE").has_value());
    EXPECT_TRUE(skyweave::synth::find_card(cards, "PRFRTIME").has_value());
    // The file name card holds the PRF's name in all four images, whichever file it is read from;
    // the PRF_STAR card below is what tells the star image apart.
    EXPECT_EQ(skyweave::synth::keyword_string(cards, "PRFFILNM").value_or(""), "prf.fits");
    EXPECT_EQ(skyweave::synth::find_card(cards, "PRF_STAR").has_value(),
              std::string(name) == "star.fits");
  }
  EXPECT_EQ(skyweave::testing::read_tarn_cells(d.file("fit.tbl")).rows.size(), 10u);
  const std::vector<std::string> status = skyweave::synth::read_list_file(d.file("status.lst"));
  ASSERT_EQ(status.size(), 10u);
  // The status list counts lines from 0, while the image_id column of the fit table counts from 1.
  EXPECT_EQ(status[0].rfind("image #0 s0.fits ", 0), 0u) << status[0];
}

TEST(RespbuildRun, TheStatusListSaysWhatBecameOfEachLine) {
  TempDir d;
  std::vector<std::string> names = write_stars(d, 5, 9);
  // The second line has a NaN in the centre box; the fourth line's stamp
  // (stamp 2) a hundred times the noise, so its fit's chi2 stands out.
  StampSpec centre_nan;
  centre_nan.stars = {{10.5, 10.5, 1.0e5, 1.06}};
  centre_nan.nans = {{10, 11}};
  // This overwrites a stamp that write_stars already made, so the names in the list stay valid.
  respbuild_test::write_stamp(d.file("s1.fits"), centre_nan);
  StampSpec bump;
  bump.stars = {{10.3, 10.6, 1.0e5, 1.06}};
  bump.noise_sigma = 200.0;
  respbuild_test::write_stamp(d.file("s3.fits"), bump);
  skyweave::synth::write_list_file(d.file("images.lst"), names, false);
  // No pixel is rejected by the outlier search: the wings' marks would
  // otherwise leave stamps out for "an outlier in the central box".
  std::vector<std::string> args = all_outputs("images.lst");
  args.insert(args.begin(), {"-over", "100"});
  const ProgramResult r = respbuild_test::run(d, args);
  ASSERT_EQ(r.exit_status, 0) << r.output;
  EXPECT_EQ(skyweave::synth::read_list_file(d.file("status.lst")),
            (std::vector<std::string>{"image #0 s0.fits was used for prf estimation",
                                      "image #1 s1.fits has a NaN in the central box",
                                      "image #2 s2.fits was used for prf estimation",
                                      "image #3 s3.fits has a chi2 outlier",
                                      "image #4 s4.fits was used for prf estimation"}));
}

// With a threshold of 0 no stamp is left to average. The run has to stop with its own status, yet
// still write the fit table and status list, which explain why nothing was left.
TEST(RespbuildRun, NoStampLeftEndsWithStatus11AndKeepsTheOlderPrf) {
  TempDir d;
  skyweave::synth::write_list_file(d.file("images.lst"), write_stars(d, 4, 5));
  // The text is not a FITS image on purpose: the comparison below fails if the program so much as
  // opens the file for writing.
  skyweave::synth::write_text_file(d.file("prf.fits"), "an older PRF");
  skyweave::synth::write_text_file(
      d.file("run.nl"), skyweave::synth::class_namelist("RESPBUILD", {{"Outlier_Threshold", "0"}}));
  std::vector<std::string> args = all_outputs("images.lst");
  args.insert(args.end(), {"-n", "run.nl"});
  const ProgramResult r = respbuild_test::run(d, args);
  EXPECT_EQ(r.exit_status, 11) << r.output;
  EXPECT_TRUE(has(r.output, "No images left to process\n")) << r.output;
  EXPECT_EQ(skyweave::synth::read_text_file(d.file("prf.fits")), "an older PRF");
  for (const char* name : {"sigma.fits", "cov.fits", "star.fits"})
    EXPECT_FALSE(fs::exists(d.file(name)));
  // One row for each of the four stamps: the fit comes before the rejection, so rejected stamps
  // keep their results.
  EXPECT_EQ(skyweave::testing::read_tarn_cells(d.file("fit.tbl")).rows.size(), 4u);
  const std::vector<std::string> status = skyweave::synth::read_list_file(d.file("status.lst"));
  ASSERT_EQ(status.size(), 4u);
  // The exact reason may differ from stamp to stamp, so the test only rules out the sentence for a
  // stamp that was used.
  for (const std::string& line : status) EXPECT_FALSE(has(line, "was used")) << line;
}

// Stars of negative signal average to a PRF whose sum at the pixel scale is below zero, so it
// cannot be scaled to a total of 1. WriteStar then returns false, and the run ends with an error.
TEST(RespbuildRun, APrfOfNoPositiveSumEndsTheRunAfterTheOtherOutputs) {
  TempDir d;
  std::vector<std::string> names;
  for (int k = 0; k < 3; ++k) {
    StampSpec s;
    s.stars = {{10.4 + 0.1 * k, 10.6, -1.0e4, 1.3}};
    names.push_back("n" + std::to_string(k) + ".fits");
    respbuild_test::write_stamp(d.file(names.back()), s);
  }
  skyweave::synth::write_list_file(d.file("images.lst"), names);
  // The negative seed turns the star fit off, so stars of negative signal get as far as the
  // average without a fit having to succeed on them.
  skyweave::synth::write_text_file(
      d.file("run.nl"),
      skyweave::synth::class_namelist("RESPBUILD", {{"Fit_Seed", "-1"}, {"Reflux", "0"}}));
  std::vector<std::string> args = {"-n",       "run.nl", "-i",        "images.lst", "-op",
                                   "prf.fits", "-star",  "star.fits", "-stat",      "status.lst",
                                   "-prfXre",  "2",      "-prfYre",   "2"};
  const ProgramResult r = respbuild_test::run(d, args);
  EXPECT_EQ(r.exit_status, 0x49) << r.output;
  EXPECT_TRUE(
      has(r.output, "the PRF does not sum to a positive value at the pixel scale: no star image"))
      << r.output;
  // The exit status is the low byte of the full status code: 0x250049 ends in 0x49.
  for (const std::string& line : respbuild_test::status_lines(0x250049)) {
    EXPECT_TRUE(has(r.output, line)) << r.output;
  }
  // The failure must not cost the outputs that do not depend on the star image; the star file is
  // absent because the sum is tested before that file is opened.
  EXPECT_TRUE(fs::exists(d.file("prf.fits")));
  EXPECT_TRUE(fs::exists(d.file("status.lst")));
  EXPECT_FALSE(fs::exists(d.file("star.fits")));
}

// Each case names one output after a file the run reads. The refusal has to come before the first
// write, or the list or stamp would already be lost when the error is reported.
TEST(RespbuildRun, AnOutputNamedLikeAnInputIsRefusedBeforeAnyWrite) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
  };
  // The third case spells the same file as another path, so comparing the names as plain text
  // would not find the clash.
  const Case cases[] = {
      {"the status list over the image list", {"-stat", "images.lst"}},
      {"the star image over a stamp", {"-star", "s1.fits"}},
      {"the fit table over the image list through another path", {"-fit", "./images.lst"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    skyweave::synth::write_list_file(d.file("images.lst"), write_stars(d, 3, 5));
    // The snapshot is taken once all inputs exist, so a changed input shows up in the comparison
    // after the run.
    const auto before = skyweave::testing::folder_files(d.path());
    std::vector<std::string> args = c.args;
    for (const char* a : {"-i", "images.lst", "-op", "prf.fits", "-prfXre", "4", "-prfYre", "4"})
      args.push_back(a);
    const ProgramResult r = respbuild_test::run(d, args);
    EXPECT_TRUE(has(r.output, "output would replace its input")) << r.output;
    for (const std::string& line : respbuild_test::status_lines(0x270040)) {
      EXPECT_TRUE(has(r.output, line)) << r.output;
    }
    EXPECT_EQ(r.exit_status, 0x40);
    skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(d.path()));
  }
}

}  // namespace
