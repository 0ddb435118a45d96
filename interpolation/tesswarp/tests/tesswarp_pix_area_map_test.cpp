// The relative pixel-area map: 1 everywhere without distortion, the
// analytic value of an A_2_0 distortion, the warnings that switch flux
// conservation off, and the map file.
#include "interpolation/tesswarp/tesswarp_pix_area_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "interpolation/methods/relative_pix_area.h"
#include "synth/fits_frames.h"
#include "synth/fits_readback.h"
#include "synth/temp_dir.h"

namespace {

using skyweave::synth::FrameDescription;
using skyweave::synth::SipPolynomial;
using skyweave::synth::TempDir;

// Tests the relative pixel-area map on small synthetic frames whose areas are known in closed
// form. run_map calls tesswarp_pix_area_map in-process and gathers its return value, status code,
// printed text and filled records in a MapRun. The tests tell three outcomes apart: a map (result
// 0, code 0), a warning that gives up flux conservation (result 1, code 0) and a hard error (code
// not 0). One test calls the shared map functions directly with hand-made matrices.
struct MapRun {
  int result = 0;
  int code = 0;
  std::string out;
  TesswarpOptions opts{};
  TesswarpFrameNames names{};
};

// An empty out_name leaves names.out_image empty, for runs that look only at the map in
// opts.area_map.
MapRun run_map(const std::string& image, const std::string& out_name = "") {
  MapRun r;
  std::snprintf(r.names.image, sizeof r.names.image, "%s", image.c_str());
  std::snprintf(r.names.out_image, sizeof r.names.out_image, "%s", out_name.c_str());
  ModuleStatus status{0, 0};
  ::testing::internal::CaptureStdout();
  r.result = tesswarp_pix_area_map(&r.opts, &r.names, &status);
  std::fflush(stdout);
  r.out = ::testing::internal::GetCapturedStdout();
  r.code = status.code;
  return r;
}

// The only distortion coefficient given a value is A_2_0. With a20 = 0 the frame still carries its
// SIP cards, so it takes the normal path and not the one that warns about missing distortion.
FrameDescription sip_frame(long nx, long ny, double a20) {
  FrameDescription f;
  f.nx = nx;
  f.ny = ny;
  f.crota2 = 25.0;
  f.cdelt1 = -1.2 / 3600.0;
  f.cdelt2 = 1.2 / 3600.0;
  SipPolynomial a, b;
  a.order = b.order = 2;
  a.c[2][0] = a20;
  skyweave::synth::set_frame_sip(f, a, b, 3);
  return f;
}

// An integer cube with BZERO and a blank value must still give a
// two-axis double map with none of those keywords.
TEST(PixAreaMap, ZeroDistortionGivesOnesAndAClean2DMap) {
  TempDir dir;
  FrameDescription f = sip_frame(12, 9, 0.0);
  f.bitpix = 16;
  f.unsigned16 = true;
  f.nz = 2;
  f.nan_pixels = {{3, 3, -1}};
  const std::string image = dir.file("frame.fits"), map = dir.file("map.fits");
  skyweave::synth::write_frame(image, f);
  const MapRun r = run_map(image, map);
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.names.nx, 12);
  EXPECT_EQ(r.names.ny, 9);
  // 12 x 9 = 108 elements: the map has one plane although the input cube has two.
  ASSERT_EQ(r.opts.area_map.size(), 108u);
  for (double v : r.opts.area_map) EXPECT_NEAR(v, 1.0, 1e-12);

  const skyweave::synth::FitsImageData written = skyweave::synth::read_fits_image(map);
  EXPECT_EQ(written.bitpix, -64);
  EXPECT_EQ(written.naxes, (std::vector<long>{12, 9}));
  // Exact equality holds because the file stores 64-bit doubles, so nothing is rounded on the way
  // out.
  EXPECT_EQ(written.pixels, r.opts.area_map);
  for (const char* key : {"BZERO", "BSCALE", "BLANK", "NAXIS3"})
    EXPECT_FALSE(skyweave::synth::find_card(written.cards, key)) << key;
  EXPECT_TRUE(skyweave::synth::find_card(written.cards, "CD1_1"));
  EXPECT_TRUE(skyweave::synth::find_card(written.cards, "A_ORDER"));
  int comments = 0;
  bool version = false;
  for (const std::string& c : written.cards) {
    if (c.compare(0, 8, "COMMENT ") != 0) continue;
    ++comments;
    version |=
        c.find("TESSWARP Module Version 6.2 Pix Area Map image created") != std::string::npos;
  }
  EXPECT_TRUE(version);
  EXPECT_GE(comments, 2);
}

// x = u + a (u - crpix1)^2 with B = 0 stretches column i (0-based) to
// 1 + 2a (i + 1 - crpix1) pixels and leaves the rows alone.
TEST(PixAreaMap, AnalyticValueOfAnA20Distortion) {
  TempDir dir;
  const double a20 = 2e-3;
  const FrameDescription f = sip_frame(16, 6, a20);
  const std::string image = dir.file("frame.fits");
  skyweave::synth::write_frame(image, f);
  const MapRun r = run_map(image);
  ASSERT_EQ(r.code, 0) << r.out;
  ASSERT_EQ(r.result, 0);
  const double crpix1 = skyweave::synth::frame_crpix1(f);
  for (int j = 0; j < 6; ++j)
    for (int i = 0; i < 16; ++i)
      EXPECT_NEAR(r.opts.area_map[j * 16 + i], 1.0 + 2.0 * a20 * (i + 1 - crpix1), 1e-12)
          << i << ", " << j;
}

// The nominal area is the determinant for every matrix, so skew alone
// leaves the relative map at 1; a matrix of zeros has no nominal area.
TEST(PixAreaMap, SharedMapFunctions) {
  DistCoeff none{};
  none.crpix1 = none.crpix2 = 2.0;
  const double s = 1.0 / 3600.0;
  // The determinant is -s * s - 0.3s * 0.2s = -1.06 s^2. The area is its absolute value, hence
  // 1.06 in the check below.
  const double skew[4] = {-s, 0.3 * s, 0.2 * s, s};
  std::vector<double> map(6);
  EXPECT_EQ(relative_pix_area_map(3, 2, &none, skew, map.data()), 0);
  for (double v : map) EXPECT_NEAR(v, 1.0, 1e-12);
  pix_sky_area_map(3, 2, &none, skew, map.data());
  // The tolerance is scaled by s * s because the areas are near 8e-8 square degrees; a plain 1e-12
  // would test them to only about 1 part in 100000.
  for (double v : map) EXPECT_NEAR(v, 1.06 * s * s, 1e-12 * s * s);
  const double zero[4] = {0, 0, 0, 0};
  EXPECT_EQ(pix_nominal_area(zero), 0.0);
  // A nominal area of 0 cannot serve as divisor, so the function reports 1 and gives no relative
  // map.
  EXPECT_EQ(relative_pix_area_map(3, 2, &none, zero, map.data()), 1);

  TesswarpOptions opts{};
  TesswarpFrameNames names{};
  // The wrapper takes the map's size from the frame record, here 3 x 2 = 6 elements.
  names.nx = 3;
  names.ny = 2;
  ModuleStatus status{0, 0};
  EXPECT_EQ(compute_relative_pix_area_map(&opts, &names, &status, &none, zero), 1);
  EXPECT_EQ(compute_relative_pix_area_map(&opts, &names, &status, &none, skew), 0);
  ASSERT_EQ(opts.area_map.size(), 6u);
  EXPECT_NEAR(opts.area_map[5], 1.0, 1e-12);
}

TEST(PixAreaMap, WarningsSwitchFluxConservationOff) {
  TempDir dir;
  struct Case {
    const char* name;
    FrameDescription frame;
    const char* warning;
  };
  FrameDescription cdelt = sip_frame(8, 8, 0.0);
  // The SIP cards stay, but the scale and rotation are written as CDELT and CROTA2, so the four CD
  // elements are missing.
  cdelt.form = skyweave::synth::LinearForm::kCdeltCrota;
  FrameDescription plain;
  plain.nx = plain.ny = 8;
  FrameDescription no_order = sip_frame(8, 8, 0.0);
  // The frame without CRPIX1 still has its SIP cards, but SIP terms are measured from the
  // reference pixel, so they cannot be used without it.
  no_order.omit_keywords = {"CRPIX1"};
  const Case cases[] = {
      {"CDELT and CROTA2 only", cdelt,
       "Warning: Need 4 elements of the CD matrix in the header of the input file. Program "
       "continues without Flux Conservation.\n"},
      {"no -SIP", plain,
       "Warning: The input image header has no distortion coefficients. Program continues "
       "without Flux Conservation.\n"},
      {"unreadable SIP", no_order,
       "Warning: Couldn't read the distortion coefficients in the input image header. Program "
       "continues without Flux Conservation.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string image = dir.file("frame.fits"), map = dir.file("map.fits");
    // The cases share one directory, so a map left by an earlier case would make the check for a
    // missing file fail here.
    std::remove(map.c_str());
    skyweave::synth::write_frame(image, c.frame);
    const MapRun r = run_map(image, map);
    // A warning is not an error: the status stays 0 and only the return value tells the caller to
    // go on without the map.
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.result, 1);
    EXPECT_NE(r.out.find(c.warning), std::string::npos) << r.out;
    std::FILE* f = std::fopen(map.c_str(), "r");
    EXPECT_EQ(f, nullptr) << "no map file after a warning";
    if (f) std::fclose(f);
  }
}

TEST(PixAreaMap, HardErrors) {
  TempDir dir;
  const std::string image = dir.file("frame.fits");
  // This frame is valid, so the second run below can fail only at its output.
  skyweave::synth::write_frame(image, sip_frame(8, 8, 1e-3));
  const MapRun missing = run_map(dir.file("none.fits"));
  // Function 0x14, message 0x11; the failed creation below has the same message under function
  // 0x0F.
  EXPECT_EQ(missing.code, 0x140011);
  EXPECT_NE(missing.out.find("geom_trans:Error in opening FITS File for "), std::string::npos);
  const std::string nowhere = dir.file("no/such/dir/map.fits");
  const MapRun create = run_map(image, nowhere);
  EXPECT_EQ(create.code, 0xF0011);
  EXPECT_NE(create.out.find("Output: Error in creating " + nowhere + "\n"), std::string::npos);
}

}  // namespace
