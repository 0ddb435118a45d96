// The solution driver on TAN-SIP frames, in process: SIP terms applied once
// when pooling, and matches carried into the reference frame's undistorted
// plane, also far outside that frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pointing/aimtune/aimtune_solution.h"
#include "synth/fits_frames.h"
#include "synth/tarn_tables.h"
#include "synth/temp_dir.h"

namespace {

using skyweave::synth::FrameDescription;

// Seven 128-pixel frames in a row, 100 pixels apart, with order-3 SIP.
std::vector<FrameDescription> row_of_frames() {
  std::vector<FrameDescription> frames(7);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    frames[i].nx = frames[i].ny = 128;
    frames[i].ra =
        150.0 + static_cast<double>(i) * 100.0 / 3600.0 / std::cos(2.0 * 0.017453292519943295);
    skyweave::synth::set_frame_sip(frames[i], 3, 1.4, 3, 11 + i);
  }
  return frames;
}

TEST(AimtunePlane, SipOnceAndTheUndistortedReferencePlane) {
  skyweave::synth::TempDir dir;
  const auto frames = row_of_frames();
  // Stars in the overlap of frames i and i + 1 (a higher RA lies to the
  // left, at smaller x).
  std::vector<std::pair<double, double>> stars;
  for (int i = 0; i < 6; ++i) {
    for (int k = 0; k < 3; ++k) {
      double ra = 0, dec = 0;
      skyweave::synth::frame_pixel_to_sky(frames[static_cast<std::size_t>(i)], 8 + 5.0 * k,
                                          20 + 40.0 * k, &ra, &dec);
      stars.emplace_back(ra, dec);
    }
  }
  AimtuneParams params;
  AimtuneFiles files;
  AimtuneStatus status;
  aimtune_init_constants(&params, &files, &status);
  AimtuneImages images;
  images.image_count = 7;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const std::string name = "f" + std::to_string(i);
    skyweave::synth::write_frame(dir.file(name + ".fits"), frames[i]);
    skyweave::synth::TarnTableSpec table;
    table.columns = {{"x"}, {"y"}, {"flux"}, {"delta_x"}, {"delta_y"}};
    for (std::size_t s = 0; s < stars.size(); ++s) {
      double x = 0, y = 0;
      skyweave::synth::frame_sky_to_pixel(frames[i], stars[s].first, stars[s].second, &x, &y);
      if (x < 0.5 || x > 128.5 || y < 0.5 || y > 128.5) continue;
      char cell[64];
      std::snprintf(cell, sizeof cell, "%.12f", x);
      const std::string xs = cell;
      std::snprintf(cell, sizeof cell, "%.12f", y);
      table.rows.push_back(
          skyweave::synth::TarnRow{xs, cell, std::to_string(100 + 10 * s), "0.1", "0.1"});
    }
    files.image_names.push_back(dir.file(name + ".fits"));
    files.table_names.push_back(skyweave::synth::write_tarn_table(dir, name + ".tbl", table));
  }
  AimtuneSolution solution;
  AimtuneTable table;
  AimtuneMatch match;
  AimtuneAbsolute absolute;
  AimtuneSolver solver;
  testing::internal::CaptureStdout();
  aimtune_compute_results(params, &images, &files, &solution, &table, &match, &solver, &absolute,
                          &status);
  const std::string printed = testing::internal::GetCapturedStdout();
  ASSERT_EQ(status.code, 0) << printed;

  EXPECT_EQ(match.npairs, 6);
  // Frames 2 to 6 take part in two pairs each: the latest is the reference.
  EXPECT_EQ(solution.ref_index, 5);
  EXPECT_NE(printed.find("Reference frame = " + files.image_names[5] + " (number 6 in list)"),
            std::string::npos);

  for (std::size_t i = 0; i < frames.size(); ++i) {
    for (const auto& [x, y] :
         {std::pair{10.0, 20.0}, std::pair{120.0, 100.0}, std::pair{-300.0, 64.0}}) {
      double ra = 0, dec = 0, want_ra = 0, want_dec = 0;
      aimtune_pixel_to_sky(solution, static_cast<int>(i), x, y, &ra, &dec);
      skyweave::synth::frame_pixel_to_sky(frames[i], x, y, &want_ra, &want_dec);
      EXPECT_NEAR(ra, want_ra, 1e-9);
      EXPECT_NEAR(dec, want_dec, 1e-9);
    }
  }
  // Every match, side A and side B, lies where its star falls in the
  // reference frame's linear plane.
  const skyweave::WcsPtr plane =
      skyweave::synth::frame_wcs(frames[static_cast<std::size_t>(solution.ref_index)]);
  double farthest = 0;
  for (std::size_t h = 0; h < match.xa.size(); ++h) {
    double best = 1e9, bx = 0, by = 0;
    for (const auto& [ra, dec] : stars) {
      double x = 0, y = 0;
      int off = 0;
      wcs2pix(plane.get(), ra, dec, &x, &y, &off);
      const double d = std::hypot(x - match.xa[h], y - match.ya[h]);
      if (d < best) best = d, bx = x, by = y;
    }
    EXPECT_NEAR(match.xa[h], bx, 1e-6);
    EXPECT_NEAR(match.ya[h], by, 1e-6);
    EXPECT_NEAR(match.xb[h], bx, 1e-6);
    EXPECT_NEAR(match.yb[h], by, 1e-6);
    farthest = std::fmax(farthest, std::fabs(bx - 64.5));
  }
  EXPECT_GT(farthest, 64.0 + 300.0);  // 300 pixels beyond the reference frame's edge
  EXPECT_EQ(match.pair_first[0], 0);
  EXPECT_EQ(match.pair_last[5], static_cast<int>(match.xa.size()) - 1);
}

// Sources given in RA/Dec carry uncertainties in degrees: each becomes
// pixels of its own image, then the reference plane's, whatever the scale
// of the image it came from.
TEST(AimtunePlane, DegreeUncertaintiesTakeEachImagesOwnScale) {
  skyweave::synth::TempDir dir;
  AimtuneParams params;
  AimtuneFiles files;
  AimtuneStatus status;
  aimtune_init_constants(&params, &files, &status);
  params.read_xy_extractions = 0;
  AimtuneImages images;
  images.image_count = 2;
  FrameDescription fine, coarse;
  fine.nx = fine.ny = 128;
  coarse.nx = coarse.ny = 64;
  coarse.cdelt1 = -2.0 / 3600.0, coarse.cdelt2 = 2.0 / 3600.0;
  const double unc = 1e-4;  // [deg]
  skyweave::synth::TarnTableSpec table;
  table.columns = {{"RA"}, {"Dec"}, {"flux"}, {"delta_RA"}, {"delta_Dec"}};
  for (int k = 0; k < 5; ++k) {
    double ra = 0, dec = 0;
    skyweave::synth::frame_pixel_to_sky(fine, 20.0 + 20 * k, 100.0 - 17 * k, &ra, &dec);
    char r[40], d[40];
    std::snprintf(r, sizeof r, "%.10f", ra);
    std::snprintf(d, sizeof d, "%.10f", dec);
    table.rows.push_back(
        skyweave::synth::TarnRow{r, d, std::to_string(100 + 10 * k), "0.0001", "0.0001"});
  }
  for (const auto& [name, frame] : {std::pair{"fine", fine}, std::pair{"coarse", coarse}}) {
    skyweave::synth::write_frame(dir.file(std::string(name) + ".fits"), frame);
    files.image_names.push_back(dir.file(std::string(name) + ".fits"));
    files.table_names.push_back(
        skyweave::synth::write_tarn_table(dir, std::string(name) + ".tbl", table));
  }
  AimtuneSolution solution;
  AimtuneTable sources;
  AimtuneMatch match;
  AimtuneAbsolute absolute;
  AimtuneSolver solver;
  testing::internal::CaptureStdout();
  aimtune_compute_results(params, &images, &files, &solution, &sources, &match, &solver, &absolute,
                          &status);
  const std::string printed = testing::internal::GetCapturedStdout();
  ASSERT_EQ(status.code, 0) << printed;
  ASSERT_EQ(solution.ref_index, 1);  // the later of two equally connected images
  ASSERT_EQ(match.dxa.size(), 5u);
  const double want = unc * 3600.0 / 2.0;  // reference pixels of 2"
  for (std::size_t h = 0; h < match.dxa.size(); ++h) {
    for (double d : {match.dxa[h], match.dya[h], match.dxb[h], match.dyb[h]})
      EXPECT_NEAR(d, want, 1e-3 * want);
  }
}

}  // namespace
