// tesswarpflag's other cases end to end: masks placed by pointing images,
// one mask without an output list, a mask off the grid, a mask around a
// small grid, a run that ends early, names too long for their slots and a
// failed pixel write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reproject/tesswarpflag/tests/tesswarpflag_fixture.h"
#include "synth/regridded_frames.h"
#include "synth/text_files.h"
#include "tests/support/folder_files.h"
#include "tests/support/program_limits.h"
#include "tests/support/tables/tarn_readback.h"

using namespace tesswarpflag_test;
using skyweave::synth::read_text_file;
using skyweave::synth::write_list_file;
using skyweave::testing::ProgramResult;

namespace {

const FrameDescription kGrid = grid_frame(110, 110, 150.0, 2.0, kArcsec / 1.7, 17.0);

// The same frame with its header's world coordinates left out.
FrameDescription without_wcs(FrameDescription f) {
  f.omit_keywords = {"CTYPE1", "CTYPE2", "CRVAL1", "CRVAL2", "CRPIX1",
                     "CRPIX2", "CD1_1",  "CD1_2",  "CD2_1",  "CD2_2"};
  return f;
}

void expect_same(const Projected& a, const Projected& b) {
  EXPECT_EQ(a.nx, b.nx);
  EXPECT_EQ(a.ny, b.ny);
  EXPECT_EQ(a.ox, b.ox);
  EXPECT_EQ(a.oy, b.oy);
  EXPECT_EQ(a.bits, b.bits);
}

// Masks without world coordinates take them from their pointing images: a
// list with a pointing list, and one mask with one pointing image, give the
// masks that carry their own WCS give; one mask writes no output list.
TEST(TesswarpflagCases, PointingImagesPlaceMasksWithoutWcs) {
  TempDir dir;
  const std::vector<FrameDescription> frames = {sip_frame(150.0 + 4 * kArcsec, 2.0, 21),
                                                sip_frame(150.0, 2.0 - 6 * kArcsec, 22)};
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const std::string k = std::to_string(i + 1);
    write_bits(dir.file("own" + k + ".fits"), frames[i], placement_bits(frames[i], i == 0), i == 0);
    write_bits(dir.file("bare" + k + ".fits"), without_wcs(frames[i]),
               placement_bits(frames[i], i == 0), i == 0);
    skyweave::synth::write_frame(dir.file("bcd" + k + ".fits"), frames[i]);
  }
  write_list_file(dir.file("own.lst"), {"own1.fits", "own2.fits"});
  write_list_file(dir.file("bare.lst"), {"bare1.fits", "bare2.fits"});
  write_list_file(dir.file("bcd.lst"), {"bcd1.fits", "bcd2.fits"});
  skyweave::synth::write_grf_table(dir.file("grid.tbl"), kGrid);
  ProgramResult r = run_flag(dir, {"-i", "bare.lst", "-fi", "grid.tbl", "-o", "a"});
  EXPECT_NE(r.output.find("Error initializing WCS structure for image bare1.fits"),
            std::string::npos)
      << r.output;  // the bare masks hold no world coordinates of their own
  r = run_flag(dir, {"-i", "own.lst", "-fi", "grid.tbl", "-o", "a"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  r = run_flag(dir, {"-i", "bare.lst", "-b", "bcd.lst", "-fi", "grid.tbl", "-o", "b"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  EXPECT_EQ(read_text_file(dir.file("b_bare.lst")), "b_bare1.fits\nb_bare2.fits\n");
  for (const char* k : {"1", "2"}) {
    SCOPED_TRACE(k);
    expect_same(read_projected(dir.file(std::string("a_own") + k + ".fits")),
                read_projected(dir.file(std::string("b_bare") + k + ".fits")));
  }
  const auto before = skyweave::testing::folder_files(dir.path());
  r = run_flag(
      dir, {"-i", "bare1.fits", "-b", "bcd1.fits", "-fi", "grid.tbl", "-o", "c", "-g", "geom.tbl"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  EXPECT_EQ(skyweave::testing::new_names(before, skyweave::testing::folder_files(dir.path())),
            (std::vector<std::string>{"c_bare1.fits", "geom.tbl"}));
  expect_same(read_projected(dir.file("a_own1.fits")), read_projected(dir.file("c_bare1.fits")));
  const auto table = skyweave::testing::read_int_rows(dir.file("geom.tbl"), 5);
  ASSERT_EQ(table.rows.size(), 1u);
  EXPECT_EQ(table.texts[0], "c_bare1.fits");
}

// A pointing image whose SIP order card is outside 0..9 is refused before
// libwcs sizes its tables by it, and nothing is written.
TEST(TesswarpflagCases, APointingImageWithASipOrderOutsideZeroToNineIsRefused) {
  TempDir dir;
  const FrameDescription frame = sip_frame(150.0, 2.0, 23);
  FrameDescription pointing = frame;
  pointing.omit_keywords = {"AP_ORDER"};
  pointing.extra_cards = {skyweave::synth::fits_card("AP_ORDER", 12)};
  write_bits(dir.file("bare1.fits"), without_wcs(frame), placement_bits(frame, false), false);
  skyweave::synth::write_frame(dir.file("bcd1.fits"), pointing);
  skyweave::synth::write_grf_table(dir.file("grid.tbl"), kGrid);
  const auto before = skyweave::testing::folder_files(dir.path());
  const ProgramResult r =
      run_flag(dir, {"-i", "bare1.fits", "-b", "bcd1.fits", "-fi", "grid.tbl", "-o", "c"});
  EXPECT_EQ(r.exit_status, 64) << r.output;
  EXPECT_NE(r.output.find("Error in keyword [AP_ORDER]: order 12 outside 0 to 9"),
            std::string::npos)
      << r.output;
  skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(dir.path()));
}

// On a grid of 5 x 4 pixels: a mask far off it gives a zero mask of its own
// size at offsets 0, and a mask around it the whole grid at offsets 0 with
// the bits of the mask's centre; both have a row and a list line. Verbose,
// the run prints the boxes it projects.
TEST(TesswarpflagCases, MasksOffAndAroundASmallGrid) {
  TempDir dir;
  FrameDescription far = sip_frame(151.0, 2.0, 31), around = sip_frame(150.0, 2.0, 32);
  std::vector<MaskBits> bits = placement_bits(around, false);
  for (long y = 8; y < 24; ++y) {
    for (long x = 12; x < 28; ++x) bits.push_back({x, y, 16});
  }
  write_bits(dir.file("far.fits"), far, bits, false);
  write_bits(dir.file("around.fits"), around, bits, false);
  write_list_file(dir.file("masks.lst"), {"far.fits", "around.fits"});
  skyweave::synth::write_grf_table(dir.file("grid.tbl"), grid_frame(5, 4, 150.0, 2.0, kArcsec, 0));
  const ProgramResult r =
      run_flag(dir, {"-i", "masks.lst", "-fi", "grid.tbl", "-g", "geom.tbl", "-v"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  EXPECT_NE(r.output.find("imx 5 imy 4\n"), std::string::npos);
  EXPECT_NE(r.output.find("i j k 4 3 19 img 16 \n"), std::string::npos);  // the box, verbose
  EXPECT_EQ(read_text_file(dir.file("interpmask_masks.lst")),
            "interpmask_far.fits\ninterpmask_around.fits\n");
  const auto table = skyweave::testing::read_int_rows(dir.file("geom.tbl"), 5);
  ASSERT_EQ(table.rows.size(), 2u);
  EXPECT_EQ(table.rows[0], (std::array<int, 5>{1, 40, 32, 0, 0}));
  EXPECT_EQ(table.rows[1], (std::array<int, 5>{2, 5, 4, 0, 0}));
  const Projected off = read_projected(dir.file("interpmask_far.fits"));
  EXPECT_EQ(off.nx, 40);
  EXPECT_EQ(off.ny, 32);
  EXPECT_EQ(off.ox, 0);
  EXPECT_EQ(off.oy, 0);
  EXPECT_EQ(off.bits, std::vector<std::uint16_t>(40 * 32, 0));
  const Projected whole = read_projected(dir.file("interpmask_around.fits"));
  EXPECT_EQ(whole.nx, 5);
  EXPECT_EQ(whole.ny, 4);
  EXPECT_EQ(whole.ox, 0);
  EXPECT_EQ(whole.oy, 0);
  EXPECT_EQ(whole.bits, std::vector<std::uint16_t>(5 * 4, 16));
  EXPECT_TRUE(fits_verified(dir.file("interpmask_far.fits")));
  EXPECT_TRUE(fits_verified(dir.file("interpmask_around.fits")));
}

// A run that ends at a mask it cannot read keeps the output, list line and
// row of the masks before it.
TEST(TesswarpflagCases, EarlyEndKeepsTheLinesOfFinishedMasks) {
  TempDir dir;
  const FrameDescription f = sip_frame(150.0, 2.0, 41);
  write_bits(dir.file("mask1.fits"), f, placement_bits(f, false), false);
  write_list_file(dir.file("masks.lst"), {"mask1.fits", "missing.fits"});
  skyweave::synth::write_grf_table(dir.file("grid.tbl"), kGrid);
  const ProgramResult r = run_flag(dir, {"-i", "masks.lst", "-fi", "grid.tbl", "-g", "geom.tbl"});
  EXPECT_EQ(r.exit_status, 64);
  EXPECT_NE(r.output.find("geom_trans:Error in opening FITS File for missing.fits"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(read_text_file(dir.file("interpmask_masks.lst")), "interpmask_mask1.fits\n");
  const auto table = skyweave::testing::read_int_rows(dir.file("geom.tbl"), 5);
  ASSERT_EQ(table.texts.size(), 1u);
  EXPECT_EQ(table.texts[0], "interpmask_mask1.fits");
  EXPECT_TRUE(fits_verified(dir.file("interpmask_mask1.fits")));
}

// Output names that do not fit a 255-character slot, and a pixel write that
// fails: the run stops with the output codes and leaves no file behind.
TEST(TesswarpflagCases, LongNamesAndFailedWritesLeaveNothing) {
  TempDir dir;
  FrameDescription big;
  big.nx = big.ny = 100;
  big.form = skyweave::synth::LinearForm::kCdeltCrota;
  write_bits(dir.file("mask1.fits"), big, {{5, 5, 3}}, false);
  write_list_file(dir.file("masks.lst"), {"mask1.fits"});
  skyweave::synth::write_grf_table(dir.file("grid.tbl"), big);
  const auto before = skyweave::testing::folder_files(dir.path());
  const std::vector<std::string> args = {"-i", "masks.lst", "-fi", "grid.tbl", "-g", "geom.tbl"};

  std::vector<std::string> long_prefix = args;
  long_prefix.insert(long_prefix.end(), {"-o", std::string(250, 'p')});
  const ProgramResult r = run_flag(dir, long_prefix);
  EXPECT_EQ(r.exit_status, 64);
  EXPECT_NE(r.output.find("tesswarpflag Error Message      0x0011: FOPEN_FAILED."),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("tesswarpflag Error in Function  0x001f: OUTPUT."), std::string::npos);
  skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(dir.path()));

  skyweave::testing::ProgramLimits limits;
  limits.file_size = 3 * 2880;  // the header fits, the 20000 bytes of pixels do not
  const auto limited =
      skyweave::testing::run_program_limited("tesswarpflag", args, dir.path(), limits);
  EXPECT_EQ(limited.exit_status, 64);
  EXPECT_NE(limited.output.find("Output: Error in writing data for  interpmask_mask1.fits"),
            std::string::npos)
      << limited.output;
  EXPECT_NE(limited.output.find("tesswarpflag Error Message      0x0002: WRITE_DATA."),
            std::string::npos);
  skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(dir.path()));
}

}  // namespace
