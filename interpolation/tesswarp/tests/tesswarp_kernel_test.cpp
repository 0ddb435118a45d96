// In-process checks of the area-overlap kernel and the refined input.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "interpolation/tesswarp/tesswarp_steps.h"
#include "support/polygon/overlap.h"
#include "synth/fits_frames.h"

using skyweave::synth::FrameDescription;

namespace {

// The frame and grid of the kernel checks: a SIP frame onto a grid turned
// by 17 degrees with pixels 1.3 times larger.
struct PlanePair {
  FrameDescription frame, grid;
  TwoPlaneRecord rec{};
  PlanePair() {
    frame.nx = 40;
    frame.ny = 30;
    skyweave::synth::set_frame_sip(frame, 3, 1.2, 4, 5);
    grid.nx = grid.ny = 50;
    grid.crota2 = 17.0;
    grid.cdelt1 = -1.3 / 3600.0;
    grid.cdelt2 = 1.3 / 3600.0;
    const skyweave::WcsPtr g = skyweave::synth::frame_wcs(grid);
    const std::string header = skyweave::synth::frame_header_string(frame);
    EXPECT_EQ(Initialize_TwoPlane_FirstDistort(&rec, header.c_str(), g.get()), 0);
  }
  ~PlanePair() { Release_TwoPlane(&rec); }
};

TEST(TesswarpKernel, SharedCornersGiveTheSameResultAsFourTransformsPerPixel) {
  PlanePair p;
  std::vector<double> image(40 * 30), unc(40 * 30);
  for (std::size_t k = 0; k < image.size(); ++k) {
    image[k] = std::sin(0.37 * k) * 10.0 + 20.0;
    unc[k] = 1.0 + 0.01 * (k % 7);
  }
  image[123] = std::nan("");
  const int ix = 36, iy = 34, ox = 7, oy = 8;
  std::vector<double> xe(ix + 1), ye(iy + 1);
  for (int i = 0; i <= ix; ++i) xe[i] = i + ox + 0.5;
  for (int j = 0; j <= iy; ++j) ye[j] = j + oy + 0.5;
  const std::size_t n = static_cast<std::size_t>(ix) * iy;
  std::vector<double> out(n, std::nan("")), out_unc(n, std::nan("")), covg(n, 0.0);
  Interp1Input in{40, 30, 0, image.data(), unc.data()};
  Interp1Output o{ix, iy, xe.data(), ye.data(), out.data(), out_unc.data(), covg.data()};
  const long real = interp1_kernel(&p.rec, in, o, 0);
  EXPECT_GT(real, 500);

  const double rx = std::fabs(p.rec.inc1[0] / p.rec.inc2[0]);
  const double ry = std::fabs(p.rec.inc1[1] / p.rec.inc2[1]);
  long blank = 0;
  for (int j = 0; j < iy; ++j) {
    for (int i = 0; i < ix; ++i) {
      const double cx[4] = {xe[i], xe[i + 1], xe[i + 1], xe[i]};
      const double cy[4] = {ye[j], ye[j], ye[j + 1], ye[j + 1]};
      double x[4], y[4];
      bool ok = true;
      for (int c = 0; c < 4; ++c) {
        const int r = plane2_to_plane1_transform(cx[c], cy[c], &x[c], &y[c], &p.rec);
        ok = ok && (r == 0 || r == 1);
        x[c] -= 0.5;
        y[c] -= 0.5;
      }
      const std::size_t k = static_cast<std::size_t>(j) * ix + i;
      if (!ok) {
        EXPECT_TRUE(std::isnan(out[k]));
        continue;
      }
      double s = 0, su = 0, a = 0, au = 0;
      integrate_two_quad(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3], image.data(), unc.data(),
                         &s, &su, 40, 30, &a, &au);
      const double want = (s == 0 && a == 0) || std::isnan(s) ? std::nan("") : s / a;
      // The kernel maps a row of corners at once, plane 1's reverse SIP
      // restricted to the row's line, so the corners agree with the single
      // transforms to about 1e-13 px, and the pixels to 1e-12 of the image.
      ASSERT_EQ(std::isnan(out[k]), std::isnan(want)) << i << " " << j;
      if (!std::isnan(want)) {
        ASSERT_NEAR(out[k], want, 1e-12 * 30.0) << i << " " << j;
      }
      ASSERT_NEAR(covg[k], a * (rx * ry), 1e-12) << i << " " << j;
      if (std::isnan(want)) ++blank;
    }
  }
  EXPECT_GT(blank, 0);  // the grid reaches beyond the frame
}

struct RefineRow {
  const char* what;
  int nx, ny, fine;
  std::vector<double> image;
  std::vector<double> expected;  // F*nx x F*ny; NaN = blank
};

const double kNaN = std::nan("");

std::vector<RefineRow> refine_rows() {
  return {
      {"F 1 keeps every value, a blank stays blank",
       3,
       2,
       1,
       {1, kNaN, 3, 4, 5, 6},
       {1, kNaN, 3, 4, 5, 6}},
      // A constant image with one blank: the blank's sub-pixels stay blank and
      // its neighbours keep the constant (no pull toward 0).
      {"F 2 around a blank", 3, 2, 2, {7, 7, 7, 7, kNaN, 7}, {7, 7, 7, 7, 7,    7,    7,    7,
                                                              7, 7, 7, 7, 7,    7,    kNaN, kNaN,
                                                              7, 7, 7, 7, kNaN, kNaN, 7,    7}},
      // A ramp along x: interior sub-pixels follow it, the borders take only
      // the pixels there are (the first sub-pixel equals its pixel).
      {"F 2 ramp", 3, 1, 2, {0, 4, 8}, {0, 1, 3, 5, 7, 8, 0, 1, 3, 5, 7, 8}},
  };
}

TEST(TesswarpRefine, SubPixelsOfTheTable) {
  for (const RefineRow& row : refine_rows()) {
    SCOPED_TRACE(row.what);
    std::vector<double> out, unc_out;
    tesswarp_refine(row.nx, row.ny, row.image.data(), nullptr, row.fine, &out, &unc_out, 0);
    ASSERT_EQ(out.size(), row.expected.size());
    EXPECT_TRUE(unc_out.empty());
    for (std::size_t k = 0; k < out.size(); ++k) {
      if (std::isnan(row.expected[k])) {
        EXPECT_TRUE(std::isnan(out[k])) << k;
      } else {
        EXPECT_DOUBLE_EQ(out[k], row.expected[k]) << k;
      }
    }
  }
}

TEST(TesswarpRefine, UncertaintyHasItsOwnBlankTest) {
  const std::vector<double> image = {1, 2, 3, 4}, unc = {kNaN, 0.5, 0.5, 0.5};
  std::vector<double> out, unc_out;
  tesswarp_refine(2, 2, image.data(), unc.data(), 2, &out, &unc_out, 0);
  ASSERT_EQ(unc_out.size(), 16u);
  EXPECT_TRUE(std::isnan(unc_out[0]));  // sub-pixels of the blank uncertainty
  EXPECT_DOUBLE_EQ(unc_out[2], 0.5);    // its neighbour, partner left out
  EXPECT_FALSE(std::isnan(out[0]));     // the value itself is not blank
}

}  // namespace
