// do_interp's precedence: on a grid twice as coarse as the frame and
// aligned with it, grid pixel (1, 1) is covered by frame pixels (2..3,
// 2..3) only, so the values given to those four decide it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "reproject/tesscast/tesscast.h"
#include "reproject/tesscast/tests/tesscast_fixture.h"

using namespace tesscast_test;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Case {
  const char* what;
  double p22, p32, p23, p33;  // frame pixels (2,2), (3,2), (2,3), (3,3)
  double want;                // grid pixel (1, 1)
};

TEST(TesscastInterp, LaterMarksBeatEarlierOnesAndMarksBeatZeros) {
  const std::vector<Case> cases = {
      {"later mark in the row wins", 3, 7, 0, 0, 7},
      {"later mark in the row wins, other order", 7, 3, 0, 0, 3},
      {"a later row wins", 7, 0, 3, 0, 3},
      {"mark after a zero", 0, 5, 0, 0, 5},
      {"mark before a zero", 5, 0, 0, 0, 5},
      {"mark before zeros and NaNs", 5, kNaN, 0, kNaN, 5},
      {"zeros and NaNs give zero", kNaN, 0, kNaN, kNaN, 0},
      {"only NaNs", kNaN, kNaN, kNaN, kNaN, kNaN},
  };
  const double cdelt = 1.0 / 3600.0;
  FrameDescription grid = grid_frame(4, 4, 10.0, 20.0, 2 * cdelt, 30.0);
  grid.crpix1 = grid.crpix2 = 2.5;
  FrameDescription frame = grid_frame(8, 8, 10.0, 20.0, cdelt, 30.0);
  frame.crpix1 = frame.crpix2 = 4.5;  // frame pixel edges on grid pixel edges
  const skyweave::WcsPtr gw = skyweave::synth::frame_wcs(grid);
  const skyweave::WcsPtr fw = skyweave::synth::frame_wcs(frame);
  TwoPlaneRecord rec{};
  ASSERT_EQ(Initialize_TwoPlane(&rec, fw.get(), gw.get()), 0);
  TwinGrid box;
  box.image_x = box.image_y = 4;
  TwinFrame tf{};
  tf.naxes[0] = tf.naxes[1] = 8;
  tf.naxes[2] = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> pixels(64, kNaN);
    pixels[2 * 8 + 2] = c.p22;
    pixels[2 * 8 + 3] = c.p32;
    pixels[3 * 8 + 2] = c.p23;
    pixels[3 * 8 + 3] = c.p33;
    std::vector<double> image(16, 0.0);
    ModuleStatus status{0, 0};
    do_interp(&box, &status, &tf, &rec, pixels.data(), image.data());
    ASSERT_EQ(status.code, 0);
    if (std::isnan(c.want)) {
      EXPECT_TRUE(std::isnan(image[1 * 4 + 1]));
    } else {
      EXPECT_EQ(image[1 * 4 + 1], c.want);
    }
    EXPECT_TRUE(std::isnan(image[3 * 4 + 3]));  // nothing but NaN pixels there
  }
  Release_TwoPlane(&rec);
}

}  // namespace
