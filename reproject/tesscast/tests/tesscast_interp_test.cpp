// do_interp's precedence: on a grid twice as coarse as the frame and
// aligned with it, grid pixel (1, 1) is covered by frame pixels (2..3,
// 2..3) only, so the values given to those four decide it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "reproject/tesscast/tesscast.h"
#include "reproject/tesscast/tests/tesscast_fixture.h"
#include "support/polygon/overlap.h"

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

// The projection as the two passes plainly state it: every usable pixel
// sets the box pixels it overlaps, zeros first, into the image and a
// coverage count; what the count leaves at 0 is NaN.
std::vector<double> reference_projection(const TwoPlaneRecord* rec, const TwinGrid& box, int nx,
                                         int ny, const std::vector<double>& pixels) {
  const std::size_t n = static_cast<std::size_t>(box.image_x) * box.image_y;
  std::vector<double> image(n, 0.0), coverage(n, 0.0);
  for (bool marks : {false, true}) {
    for (int j = 0; j < ny; ++j) {
      for (int i = 0; i < nx; ++i) {
        const double v = pixels[j * nx + i];
        if (std::isnan(v) || (v != 0.0) != marks) continue;
        const double cx[4] = {i + 0.5, i + 1.5, i + 1.5, i + 0.5};
        const double cy[4] = {j + 0.5, j + 0.5, j + 1.5, j + 1.5};
        double X[4], Y[4];
        bool usable = true;
        for (int k = 0; k < 4; ++k) {
          const int s = plane1_to_plane2_transform(cx[k], cy[k], &X[k], &Y[k], rec);
          usable = usable && (s == 0 || s == 1);
          X[k] -= box.offset_x + 0.5;
          Y[k] -= box.offset_y + 0.5;
        }
        if (!usable) continue;
        unweighted_distribute_quad(X[0], Y[0], X[1], Y[1], X[2], Y[2], X[3], Y[3], v,
                                   image.data(), box.image_x, box.image_y);
        unweighted_distribute_quad(X[0], Y[0], X[1], Y[1], X[2], Y[2], X[3], Y[3], 1.0,
                                   coverage.data(), box.image_x, box.image_y);
      }
    }
  }
  for (std::size_t k = 0; k < n; ++k) {
    if (coverage[k] == 0.0) image[k] = kNaN;
  }
  return image;
}

// A distorted frame with 5 % marks and 5 % NaN pixels on a finer grid
// turned 17 degrees: do_interp gives exactly the plain two-pass result.
TEST(TesscastInterp, EqualsThePlainTwoPassProjection) {
  FrameDescription frame;
  frame.nx = 48;
  frame.ny = 40;
  set_frame_sip(frame, 3, 1.5, 4, 21);
  FrameDescription grid = grid_frame(80, 80, frame.ra, frame.dec, 0.8 / 3600.0, 17.0);
  const skyweave::WcsPtr gw = skyweave::synth::frame_wcs(grid);
  const std::string header = skyweave::synth::frame_header_string(frame);
  TwoPlaneRecord rec{};
  ASSERT_EQ(Initialize_TwoPlane_FirstDistort(&rec, header.c_str(), gw.get()), 0);
  TwinGrid box;
  box.image_x = 70;
  box.image_y = 66;
  box.offset_x = 5;
  box.offset_y = 7;
  std::vector<double> pixels(48 * 40, 0.0);
  for (std::size_t k = 0; k < pixels.size(); ++k) {
    if (k % 19 == 3) pixels[k] = 1.0 + static_cast<double>(k % 7);
    if (k % 23 == 5) pixels[k] = kNaN;
  }
  TwinFrame tf{};
  tf.naxes[0] = 48;
  tf.naxes[1] = 40;
  tf.naxes[2] = 1;
  std::vector<double> image(static_cast<std::size_t>(70) * 66, 0.0);
  ModuleStatus status{0, 0};
  do_interp(&box, &status, &tf, &rec, pixels.data(), image.data());
  ASSERT_EQ(status.code, 0);
  const std::vector<double> want = reference_projection(&rec, box, 48, 40, pixels);
  int marks = 0, blanks = 0;
  for (std::size_t k = 0; k < want.size(); ++k) {
    if (std::isnan(want[k])) {
      EXPECT_TRUE(std::isnan(image[k])) << k;
      ++blanks;
    } else {
      EXPECT_EQ(image[k], want[k]) << k;
      marks += want[k] != 0.0;
    }
  }
  EXPECT_GT(marks, 100);  // the case is not trivial
  EXPECT_GT(blanks, 100);
  Release_TwoPlane(&rec);
}

}  // namespace
