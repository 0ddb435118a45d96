// tessveto's back-projection routines on their own: the selection table of
// the deviation, dual and box stages with the refine test, and the
// footprint a selected map pixel leaves on a SIP frame against an
// independent shoelace area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "outliers/tessveto/tessveto.h"
#include "synth/fits_frames.h"
#include "synth/regridded_frames.h"
#include "synth/temp_dir.h"

namespace {

using skyweave::synth::FrameDescription;
using skyweave::synth::TempDir;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One frame, one map on the grid reference frame and the transform
// between them, as setup_planes leaves them.
struct Projection {
  TessvetoParams p;
  TessvetoFiles f;
  TessvetoLists l;
  TessvetoWork w;
  ModuleStatus s;
  TwoPlaneRecord planes{};
  std::vector<double> proj;
  Projection(const TempDir& dir, const FrameDescription& frame, const FrameDescription& map) {
    skyweave::synth::write_frame(dir.file("frame.fits"), frame);
    skyweave::synth::write_float_image(
        dir.file("map.fits"), map, std::vector<float>(static_cast<std::size_t>(map.nx * map.ny)));
    tessveto_init_const(&p, &f, &l, &s);
    p.outlier_given = 1;
    l.frames = {dir.file("frame.fits")};
    l.outliers = {dir.file("map.fits")};
    w.map = dir.file("map.fits");
    setup_planes(&p, &s, &f, &w, &l, &planes, 0);
    w.map_nx = static_cast<int>(map.nx);
    w.map_ny = static_cast<int>(map.ny);
    proj.assign(static_cast<std::size_t>(p.frame_nx) * p.frame_ny, 0.0);
  }
  ~Projection() { Release_TwoPlane(&planes); }
  double total() const { return std::accumulate(proj.begin(), proj.end(), 0.0); }
};

enum class Stage { kDeviation, kDual, kBox };

// One case of the selection table: the centre pixel of a 3 x 3 map over the
// centre of a 3 x 3 frame on the same grid, so a selected pixel gives the
// frame's centre Proj_Img 1 (the other map pixels hold 0).
struct SelectionCase {
  const char* what;
  Stage stage;
  double v;
  float cov;         // -1: no coverage given
  double min_cov;    // MIN_COVERAGE and BOX_MIN_COVERAGE
  double max_cov;    // MAX_COVERAGE
  int refine;        // REFINE_OUTLIER
  double dual;       // dual-outlier value for the refine test
  double refine_at;  // REFINE_OUTLIER_THRESH, NaN: not given
  bool selected;
  long n_total, refined;
};

TEST(TessvetoSelection, TableOfValuesCoverageAndThresholds) {
  TempDir dir;
  FrameDescription frame;
  frame.nx = frame.ny = 3;
  const FrameDescription map =
      skyweave::synth::regridded_frame(skyweave::synth::grf_grid(3, 3), 0, 0, 3, 3);
  Projection run(dir, frame, map);
  ASSERT_EQ(run.s.code, 0);
  const float none = -1.0f;  // no coverage given
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const SelectionCase cases[] = {
      {"-BOTTOM exactly", Stage::kDeviation, -5.0, none, 0, 1e30, 0, 0, kNaN, true, 0, 0},
      {"TOP exactly", Stage::kDeviation, 5.0, none, 0, 1e30, 0, 0, kNaN, false, 0, 0},
      {"above TOP", Stage::kDeviation, 5.01, none, 0, 1e30, 0, 0, kNaN, true, 0, 0},
      {"between", Stage::kDeviation, -4.9, none, 0, 1e30, 0, 0, kNaN, false, 0, 0},
      {"zero", Stage::kDeviation, 0.0, none, 0, 1e30, 0, 0, kNaN, false, 0, 0},
      {"NaN value", Stage::kDeviation, kNaN, none, 0, 1e30, 0, 0, kNaN, false, 0, 0},
      {"cov 1.5", Stage::kDeviation, 9.0, 1.5f, 0, 1e30, 0, 0, kNaN, true, 0, 0},
      {"cov below 1.5", Stage::kDeviation, 9.0, 1.49f, 0, 1e30, 0, 0, kNaN, false, 0, 0},
      {"cov MIN", Stage::kDeviation, 9.0, 3.0f, 3, 1e30, 0, 0, kNaN, true, 0, 0},
      {"cov below MIN", Stage::kDeviation, 9.0, 2.9f, 3, 1e30, 0, 0, kNaN, false, 0, 0},
      {"cov NaN", Stage::kDeviation, 9.0, nan, 3, 1e30, 0, 0, kNaN, true, 0, 0},
      {"refine, no thresh", Stage::kDeviation, 9.0, none, 0, 1e30, 1, 2.0, kNaN, false, 1, 0},
      {"refine, below", Stage::kDeviation, 9.0, none, 0, 1e30, 1, 2.0, 10.0, false, 1, 0},
      {"refine, at", Stage::kDeviation, -10.0, none, 0, 1e30, 1, 2.0, 10.0, true, 1, 1},
      {"refine, at, within", Stage::kDeviation, 4.0, none, 0, 1e30, 1, 2.0, 4.0, false, 1, 1},
      {"refine, dual 0", Stage::kDeviation, 9.0, none, 0, 1e30, 1, 0.0, 100.0, true, 0, 0},
      {"refine, dual < 0", Stage::kDeviation, 9.0, none, 0, 1e30, 1, -3.0, 100.0, true, 0, 0},
      {"refine, dual NaN", Stage::kDeviation, 9.0, none, 0, 1e30, 1, kNaN, 100.0, true, 0, 0},
      {"dual negative", Stage::kDual, -0.1, none, 0, 1e30, 0, 0, kNaN, true, 0, 0},
      {"dual positive", Stage::kDual, 9.0, none, 0, 1e30, 0, 0, kNaN, false, 0, 0},
      {"dual zero", Stage::kDual, 0.0, none, 0, 1e30, 0, 0, kNaN, false, 0, 0},
      {"dual NaN", Stage::kDual, kNaN, none, 0, 1e30, 0, 0, kNaN, false, 0, 0},
      {"dual cov MAX", Stage::kDual, -9.0, 6.0f, 0, 6, 0, 0, kNaN, true, 0, 0},
      {"dual cov above MAX", Stage::kDual, -9.0, 6.1f, 0, 6, 0, 0, kNaN, false, 0, 0},
      {"dual cov NaN", Stage::kDual, -9.0, nan, 0, 6, 0, 0, kNaN, true, 0, 0},
      {"box cov NaN", Stage::kBox, 9.0, nan, 4, 1e30, 0, 0, kNaN, true, 0, 0},
      {"dual cov 1.5", Stage::kDual, -9.0, 1.5f, 0, 6, 0, 0, kNaN, true, 0, 0},
      {"dual cov below 1.5", Stage::kDual, -9.0, 1.4f, 0, 6, 0, 0, kNaN, false, 0, 0},
      {"box -BOTTOM exactly", Stage::kBox, -2.0, none, 0, 1e30, 0, 0, kNaN, true, 0, 0},
      {"box TOP exactly", Stage::kBox, 3.0, none, 0, 1e30, 0, 0, kNaN, false, 0, 0},
      {"box above TOP", Stage::kBox, 3.5, none, 0, 1e30, 0, 0, kNaN, true, 0, 0},
      {"box zero", Stage::kBox, 0.0, none, 0, 1e30, 0, 0, kNaN, false, 0, 0},
      {"box cov BOX_MIN", Stage::kBox, 9.0, 4.0f, 4, 1e30, 0, 0, kNaN, true, 0, 0},
      {"box cov below", Stage::kBox, 9.0, 3.9f, 4, 1e30, 0, 0, kNaN, false, 0, 0},
  };
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(c.what);
    TessvetoParams p = run.p;
    p.bottom_threshold = p.top_threshold = 5.0;
    p.box_bottom_threshold = 2.0;
    p.box_top_threshold = 3.0;
    p.coverage_given = c.cov != none;
    p.min_coverage = p.box_min_coverage = c.min_cov;
    p.max_coverage = c.max_cov;
    p.refine_outlier = c.refine;
    p.refine_thresh_given = !std::isnan(c.refine_at);
    p.refine_thresh = p.refine_thresh_given ? c.refine_at : 0.0;
    TessvetoCoverage cov;
    cov.values.assign(9, 5.0f);
    cov.values[4] = c.cov;
    run.proj.assign(9, 0.0);
    long n_total = 0, refined = 0;
    std::vector<double> values(9, 0.0), dual(9, 0.0);
    values[4] = c.v;
    dual[4] = c.dual;
    bool done = false;
    switch (c.stage) {
      case Stage::kDeviation:
        done = do_interp(&n_total, &refined, &p, &run.s, &run.w, &run.planes, cov, values, dual,
                         &run.proj);
        break;
      case Stage::kDual:
        done = do_dual_interp(&p, &run.s, &run.w, &run.planes, cov, values, &run.proj);
        break;
      case Stage::kBox:
        done = do_box_interp(&p, &run.s, &run.w, &run.planes, cov, values, &run.proj);
        break;
    }
    ASSERT_TRUE(done);
    EXPECT_NEAR(run.proj[4], c.selected ? 1.0 : 0.0, 1e-9);
    EXPECT_NEAR(run.total(), c.selected ? 1.0 : 0.0, 1e-9);
    EXPECT_EQ(n_total, c.n_total);
    EXPECT_EQ(refined, c.refined);
  }
}

// A coverage index outside the coverage values ends the stage with
// COMPUTE_RESULTS / COV MAP ARRAY OUT OF BOUND, in every stage.
TEST(TessvetoSelection, CoverageIndexOutsideTheCoverageValuesFails) {
  TempDir dir;
  FrameDescription frame;
  frame.nx = frame.ny = 4;
  const FrameDescription map =
      skyweave::synth::regridded_frame(skyweave::synth::grf_grid(4, 4), 0, 0, 4, 4);
  Projection run(dir, frame, map);
  ASSERT_EQ(run.s.code, 0);
  run.p.coverage_given = 1;
  const std::vector<double> values(16, -9.0);
  for (bool from_map : {false, true}) {
    TessvetoCoverage cov;
    cov.from_map = from_map;
    cov.values.assign(from_map ? 12 : 15, 5.0f);  // short of the map's last pixel(s)
    run.w.cov_nx = 4;
    long n_total = 0, refined = 0;
    run.s.code = 0;
    EXPECT_FALSE(do_interp(&n_total, &refined, &run.p, &run.s, &run.w, &run.planes, cov, values, {},
                           &run.proj));
    EXPECT_EQ(run.s.code, 0x11001F);
    run.s.code = 0;
    EXPECT_FALSE(do_dual_interp(&run.p, &run.s, &run.w, &run.planes, cov, values, &run.proj));
    EXPECT_EQ(run.s.code, 0x11001F);
    run.s.code = 0;
    EXPECT_FALSE(do_box_interp(&run.p, &run.s, &run.w, &run.planes, cov, values, &run.proj));
    EXPECT_EQ(run.s.code, 0x11001F);
  }
}

// Shoelace area of the quadrilateral of one map pixel's corners, mapped
// from the map to the sky with WCSTools and onto the frame with the
// fixture's own inverse SIP.
double footprint_area(const FrameDescription& frame, const FrameDescription& map, int j, int i) {
  const skyweave::WcsPtr map_wcs = skyweave::synth::frame_wcs(map);
  const skyweave::WcsPtr frame_wcs = skyweave::synth::frame_wcs(frame);
  const double cx[4] = {j + 0.5, j + 1.5, j + 1.5, j + 0.5};
  const double cy[4] = {i + 0.5, i + 0.5, i + 1.5, i + 1.5};
  double x[4], y[4];
  for (int c = 0; c < 4; ++c) {
    double ra = 0, dec = 0, u = 0, v = 0;
    int offscale = 0;
    pix2wcs(map_wcs.get(), cx[c], cy[c], &ra, &dec);
    wcs2pix(frame_wcs.get(), ra, dec, &u, &v, &offscale);
    skyweave::synth::sip_reverse(*frame.sip, u, v, &x[c], &y[c]);
  }
  double twice = 0.0;
  for (int c = 0; c < 4; ++c) twice += x[c] * y[(c + 1) % 4] - x[(c + 1) % 4] * y[c];
  return std::fabs(twice) / 2.0;
}

TEST(TessvetoFootprint, OneSelectedPixelLeavesItsFootprintArea) {
  TempDir dir;
  FrameDescription frame;
  frame.nx = 50;
  frame.ny = 40;
  frame.crota2 = 10.0;
  skyweave::synth::set_frame_sip(frame, 3, 2.0, 4, 5);
  const FrameDescription grid = skyweave::synth::grf_grid(200, 200, 0.5, 30.0);
  const FrameDescription map = skyweave::synth::regridded_frame(grid, 40, 50, 120, 100);
  Projection run(dir, frame, map);
  ASSERT_EQ(run.s.code, 0);
  const double tolerance = 4.0 * frame.sip->inverse_residual_px + 1e-9;
  const std::pair<int, int> pixels[] = {{60, 50}, {50, 45}, {70, 58}};
  for (const auto& [j, i] : pixels) {
    SCOPED_TRACE(std::to_string(j) + " " + std::to_string(i));
    std::vector<double> values(static_cast<std::size_t>(map.nx * map.ny), 0.0);
    values[static_cast<std::size_t>(i * map.nx + j)] = 8.0;
    run.proj.assign(run.proj.size(), 0.0);
    long n_total = 0, refined = 0;
    ASSERT_TRUE(do_interp(&n_total, &refined, &run.p, &run.s, &run.w, &run.planes, {}, values, {},
                          &run.proj));
    const double area = footprint_area(frame, map, j, i);
    EXPECT_GT(area, 0.2);  // a 0.5" pixel on a frame of about 1" pixels
    EXPECT_LT(area, 0.3);
    EXPECT_NEAR(run.total(), area, tolerance);
  }
}

// Neighbouring selected pixels share their corners' transforms: a dense
// block selected at once leaves what its pixels leave one by one.
TEST(TessvetoFootprint, DenseSelectionEqualsPixelByPixel) {
  TempDir dir;
  FrameDescription frame;
  frame.nx = 30;
  frame.ny = 30;
  frame.crota2 = -20.0;
  skyweave::synth::set_frame_sip(frame, 3, 1.5, 4, 9);
  const FrameDescription grid = skyweave::synth::grf_grid(80, 80, 0.5, 15.0);
  const FrameDescription map = skyweave::synth::regridded_frame(grid, 10, 10, 60, 60);
  Projection run(dir, frame, map);
  ASSERT_EQ(run.s.code, 0);
  std::vector<double> block(static_cast<std::size_t>(map.nx * map.ny), 0.0);
  std::vector<double> one_by_one(run.proj.size(), 0.0);
  long n_total = 0, refined = 0;
  for (int i = 20; i < 40; ++i) {
    for (int j = (i % 3 == 0 ? 25 : 18); j < 38; ++j) {  // rows of unequal starts
      std::vector<double> single(block.size(), 0.0);
      single[static_cast<std::size_t>(i * map.nx + j)] =
          block[static_cast<std::size_t>(i * map.nx + j)] = 6.0;
      std::vector<double> proj(run.proj.size(), 0.0);
      ASSERT_TRUE(do_interp(&n_total, &refined, &run.p, &run.s, &run.w, &run.planes, {}, single, {},
                            &proj));
      for (std::size_t n = 0; n < proj.size(); ++n) one_by_one[n] += proj[n];
    }
  }
  ASSERT_TRUE(
      do_interp(&n_total, &refined, &run.p, &run.s, &run.w, &run.planes, {}, block, {}, &run.proj));
  double largest = 0.0;
  for (std::size_t n = 0; n < run.proj.size(); ++n) {
    largest = std::max(largest, std::fabs(run.proj[n] - one_by_one[n]));
  }
  EXPECT_LT(largest, 1e-12);
  EXPECT_GT(run.total(), 50.0);  // 351 map pixels of a quarter frame pixel each
}

// A map pixel across the frame's edge keeps the part that lies on the
// frame; one with a corner beyond the projection's limit is dropped.
TEST(TessvetoFootprint, EdgesAndUnprojectableCorners) {
  TempDir dir;
  FrameDescription frame;
  frame.nx = frame.ny = 10;
  // The map's pixels are the frame's, moved half a pixel left: map pixel
  // (0, 4) lies half off the frame.
  const FrameDescription grid = skyweave::synth::grf_grid(10, 10);
  FrameDescription map = skyweave::synth::regridded_frame(grid, 0, 0, 10, 10);
  map.crpix1 += 0.5;
  Projection run(dir, frame, map);
  ASSERT_EQ(run.s.code, 0);
  std::vector<double> values(100, 0.0);
  values[40] = values[49] = 7.0;  // (0, 4) half off the frame, (9, 4) half on (9, 4)
  long n_total = 0, refined = 0;
  ASSERT_TRUE(do_interp(&n_total, &refined, &run.p, &run.s, &run.w, &run.planes, {}, values, {},
                        &run.proj));
  EXPECT_NEAR(run.proj[40], 0.5, 1e-6);
  EXPECT_NEAR(run.proj[48], 0.5, 1e-6);
  EXPECT_NEAR(run.proj[49], 0.5, 1e-6);
  EXPECT_NEAR(run.total(), 1.5, 1e-6);

  // A SIN map of 1-degree pixels reaching 60 degrees either side of its
  // centre: its outer corners lie beyond the projection's horizon.
  TempDir far;
  FrameDescription coarse =
      skyweave::synth::regridded_frame(skyweave::synth::grf_grid(121, 1, 3600.0), 0, 0, 121, 1);
  coarse.projection = skyweave::synth::FrameProjection::kSin;
  Projection edge(far, frame, coarse);
  ASSERT_EQ(edge.s.code, 0);
  std::vector<double> dual(121, 0.0);
  int refused = 0;
  for (int j = 0; j < 121; ++j) {
    double x = 0, y = 0;
    const bool left =
        plane2_to_plane1_transform(j + 0.5, 0.5, &x, &y, &edge.planes) == kTwoPlaneUnmappable;
    const bool right =
        plane2_to_plane1_transform(j + 1.5, 0.5, &x, &y, &edge.planes) == kTwoPlaneUnmappable;
    if (left != right) dual[static_cast<std::size_t>(j)] = -1.0;  // one side refused
    refused += left != right;
  }
  ASSERT_EQ(refused, 2);  // one pixel on either side
  ASSERT_TRUE(do_dual_interp(&edge.p, &edge.s, &edge.w, &edge.planes, {}, dual, &edge.proj));
  EXPECT_EQ(edge.total(), 0.0);
}

}  // namespace
