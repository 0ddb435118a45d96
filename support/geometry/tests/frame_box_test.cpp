// The frame box on small tangent-plane pairs whose mapping is a plain
// shift (same tangent point, scale and orientation), so every expected box
// follows from the shift by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/geometry/frame_box.h"

namespace {

constexpr double kArcsec = 1.0 / 3600.0;
constexpr int kGridX = 20, kGridY = 15;
constexpr double kGridCrpix1 = 10.5, kGridCrpix2 = 8.0;

skyweave::WcsPtr plane(int nx, int ny, double crpix1, double crpix2) {
  testing::internal::CaptureStdout();  // wcs_qorv_init prints its header
  skyweave::WcsPtr w = wcs_qorv_init(nx, ny, "RA---TAN", "DEC--TAN", crpix1, crpix2, 150.0, 2.0,
                                     nullptr, -kArcsec, kArcsec, 0.0, 2000, 0.0);
  testing::internal::GetCapturedStdout();
  return w;
}

// A frame of nx x ny pixels whose pixel (x, y) lands on GRF (x + dx, y + dy).
struct ShiftedPair {
  ShiftedPair(int nx, int ny, double dx, double dy) {
    const skyweave::WcsPtr grid = plane(kGridX, kGridY, kGridCrpix1, kGridCrpix2);
    const skyweave::WcsPtr frame = plane(nx, ny, kGridCrpix1 - dx, kGridCrpix2 - dy);
    ok = Initialize_TwoPlane(&rec, frame.get(), grid.get()) == 0;
  }
  ~ShiftedPair() { Release_TwoPlane(&rec); }
  ShiftedPair(const ShiftedPair&) = delete;
  ShiftedPair& operator=(const ShiftedPair&) = delete;
  TwoPlaneRecord rec{};
  bool ok = false;
};

struct BoxCase {
  const char* what;
  int nx, ny;
  double dx, dy;
  int code;  // with the tesswarp rules
  FrameBox box;
};

TEST(FrameBox, BoxesOfShiftedFrames) {
  const std::vector<BoxCase> cases = {
      // x 3.2 .. 10.2 and y 4.95 .. 9.95: the low bound is the pixel that
      // holds 3.2 (column 3, spanning 2.5 .. 3.5), the high one holds 10.2.
      {"inside", 7, 5, 2.7, 4.45, 0, {8, 6, 2.0, 4.0}},
      // x -2.8 .. 4.2: the walk enters between 0.2 and 1.2 and takes 0.2.
      {"straddling the left edge", 7, 5, -3.3, 4.45, 0, {4, 6, 0.0, 4.0}},
      // x 17.6 .. 24.6: leaves after 19.6 at 20.6, clamped at 20.
      {"straddling the right edge", 7, 5, 17.1, 4.45, 0, {3, 6, 17.0, 4.0}},
      {"surrounding the grid", 60, 50, -20.0, -18.0, 0, {kGridX, kGridY, 0.0, 0.0}},
      {"outside", 7, 5, 40.0, 0.0, 0x130005, {}},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.what);
    ShiftedPair pair(c.nx, c.ny, c.dx, c.dy);
    ASSERT_TRUE(pair.ok);
    FrameBox box;
    const int code =
        Compute_Int_Image_Size(&pair.rec, c.nx, c.ny, frame_box_rules_tesswarp(), 0, &box);
    EXPECT_EQ(code, c.code);
    if (code != 0) continue;
    EXPECT_EQ(box.image_x, c.box.image_x);
    EXPECT_EQ(box.image_y, c.box.image_y);
    EXPECT_EQ(box.offset_x, c.box.offset_x);
    EXPECT_EQ(box.offset_y, c.box.offset_y);
  }
}

TEST(FrameBox, ModuleRulesDiffer) {
  FrameBox box;
  {
    ShiftedPair outside(7, 5, 40.0, 0.0);
    EXPECT_EQ(Compute_Int_Image_Size(&outside.rec, 7, 5, frame_box_rules_tessshape(), 0, &box),
              0x13001C);
  }
  TwoPlaneRecord unset{};
  EXPECT_EQ(Compute_Int_Image_Size(&unset, 7, 5, frame_box_rules_tesswarp(), 0, &box), 0x130008);
  EXPECT_EQ(Compute_Int_Image_Size(&unset, 7, 5, frame_box_rules_tessshape(), 0, &box), 0x13001B);
  // Without the surround rule a frame with no edge point on the grid has no overlap.
  FrameBoxRules no_surround = frame_box_rules_tesswarp();
  no_surround.surround_is_whole_grid = false;
  ShiftedPair around(60, 50, -20.0, -18.0);
  EXPECT_EQ(Compute_Int_Image_Size(&around.rec, 60, 50, no_surround, 0, &box), 0x130005);
}

TEST(FrameBox, VerboseLinesOfTheTwoPresets) {
  ShiftedPair pair(2, 2, 2.7, 4.45);
  FrameBox box;
  std::string out[2];
  const FrameBoxRules rules[2] = {frame_box_rules_tesswarp(), frame_box_rules_tessshape()};
  for (int k = 0; k < 2; ++k) {
    testing::internal::CaptureStdout();
    Compute_Int_Image_Size(&pair.rec, 2, 2, rules[k], 1, &box);
    std::fflush(stdout);
    out[k] = testing::internal::GetCapturedStdout();
  }
  EXPECT_NE(out[0].find("xin 0.500000 yin 0.500000 transforms into xout 3.200000 yout 4.950000 "
                        "stat 0\n"),
            std::string::npos);
  EXPECT_NE(out[0].find("debug 20 15 \n"), std::string::npos);
  EXPECT_NE(out[0].find("img xmin max ymin max "), std::string::npos);
  EXPECT_NE(out[0].find("For image 1: \n Xoff Yoff = 2.000000 4.000000  ImgX ImgY = 3 3\n"),
            std::string::npos);
  EXPECT_EQ(out[1].find("debug"), std::string::npos);
  EXPECT_EQ(out[1].find("img xmin"), std::string::npos);
  EXPECT_NE(out[1].find("For image 1: "), std::string::npos);
}

TEST(FrameBox, EdgeArrays) {
  const FrameBox box{3, 2, 5.0, 7.0};
  double x[4], y[3];
  testing::internal::CaptureStdout();
  Compute_Int_Image(box, x, y, 1);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "x[i] 0 5.500000\nx[i] 1 6.500000\nx[i] 2 7.500000\nx[i] 3 8.500000\n"
            "y[j] 0 7.500000\ny[j] 1 8.500000\ny[j] 2 9.500000\n");
  EXPECT_EQ(x[3], 8.5);
  EXPECT_EQ(y[0], 7.5);
}

}  // namespace
