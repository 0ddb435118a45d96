// tesscarve and its large image: a cube is cut from its first plane,
// absent refined pointing leaves the header as it is, and a pixel write
// that fails leaves no output behind.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "reproject/tesscarve/tests/tesscarve_fixture.h"
#include "synth/fits_readback.h"
#include "tests/support/folder_files.h"
#include "tests/support/program_limits.h"

using namespace tesscarve_test;
using skyweave::synth::find_card;
using skyweave::synth::read_fits_image;

namespace {

// A 3-plane cube: plane 1 the field, planes 2 and 3 far from it.
void write_cube(const TempDir& dir, const FrameDescription& frame, const LinearField& f) {
  std::vector<double> pixels = field_pixels(frame, f);
  const std::size_t plane = pixels.size();
  pixels.resize(3 * plane, 5000.0);
  write_image(dir.file("big.fits"), frame, pixels);
}

TEST(TesscarveInputs, ACubeIsCutFromItsFirstPlaneWithRefinedPointingAbsent) {
  TempDir dir;
  FrameDescription big = large_image(100, 100, 10.0);
  big.nz = 3;
  const LinearField field;
  write_cube(dir, big, field);
  FrameRow row;
  row.crota2 = 30.0;
  skyweave::synth::write_tarn_table(dir, "frames.tbl", frame_table({row}, {"\\int N_Images = 1"}));
  const ProgramResult r = carve(dir, {"-f", "frames.tbl", "-i", "big.fits", "-r"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const auto img = read_fits_image(dir.file("split_0000_big.fits"));
  EXPECT_EQ(img.naxes, std::vector<long>({40, 30}));
  EXPECT_FALSE(find_card(img.cards, "NAXIS3").has_value());
  skyweave::WcsPtr large = skyweave::synth::frame_wcs(big);
  for (int j = 0; j < row.naxis2; ++j) {
    for (int i = 0; i < row.naxis1; ++i) {
      const double want = predicted(row, nullptr, large.get(), big, field, i, j);
      ASSERT_FALSE(std::isnan(want));
      ASSERT_NEAR(img.pixels[static_cast<std::size_t>(j * 40 + i)], want, 2e-6 * want);
    }
  }
  EXPECT_TRUE(fitsverify_ok(dir.file("split_0000_big.fits")));
}

TEST(TesscarveInputs, AFailedPixelWriteLeavesNoOutput) {
  TempDir dir;
  FrameDescription big = large_image(100, 100, 0.0);
  write_image(dir.file("big.fits"), big, field_pixels(big, LinearField{}));
  FrameRow row;
  row.naxis1 = row.naxis2 = 100;
  row.crpix1 = row.crpix2 = 50.5;
  skyweave::synth::write_tarn_table(dir, "frames.tbl", frame_table({row}, {"\\int N_Images = 1"}));
  const auto before = skyweave::testing::folder_files(dir.path());
  skyweave::testing::ProgramLimits limits;
  limits.file_size = 6 * 2880;  // the header fits, the 40000 bytes of pixels do not
  const auto r = skyweave::testing::run_program_limited(
      "tesscarve", {"-f", "frames.tbl", "-i", "big.fits", "-g", "geom.tbl"}, dir.path(), limits);
  EXPECT_EQ(r.exit_status, 64) << r.output;
  EXPECT_NE(r.output.find("Output: Error in writing data for  split_0000_big.fits"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("tesscarve Error Message      0x0002: WRITE_DATA."), std::string::npos);
  EXPECT_NE(r.output.find("tesscarve Error in Function  0x001f: OUTPUT."), std::string::npos);
  skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(dir.path()));
}

// libwcs sizes its SIP tables by the header's orders without a bound: a
// large image whose order card is outside 0..9 is refused before its WCS is
// made, for every order keyword.
TEST(TesscarveInputs, ALargeImageWithASipOrderOutsideZeroToNineIsRefused) {
  for (const char* keyword : {"A_ORDER", "AP_ORDER", "BP_ORDER"}) {
    SCOPED_TRACE(keyword);
    TempDir dir;
    FrameDescription big = large_image(60, 60, 0.0);
    big.extra_cards = {skyweave::synth::fits_card(keyword, 12)};
    write_image(dir.file("big.fits"), big, field_pixels(big, LinearField{}));
    skyweave::synth::write_tarn_table(dir, "frames.tbl",
                                      frame_table({FrameRow{}}, {"\\int N_Images = 1"}));
    const auto before = skyweave::testing::folder_files(dir.path());
    const ProgramResult r = carve(dir, {"-f", "frames.tbl", "-i", "big.fits"});
    EXPECT_EQ(r.exit_status, 64) << r.output;
    EXPECT_NE(
        r.output.find("Error in keyword [" + std::string(keyword) + "]: order 12 outside 0 to 9"),
        std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("tesscarve Error Message      0x0009"), std::string::npos) << r.output;
    skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(dir.path()));
  }
}

}  // namespace
