// Drizzle and point sampling: blank input pixels, bad coverage, the edges of
// the sub-image and parameters that give no samples.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "interpolation/methods/tests/warp_fixtures.h"
#include "support/polygon/nanvalue.h"
#include "synth/tarn_tables.h"
#include "synth/temp_dir.h"

namespace {

using namespace warp_test;

const double kNaN = nanvalue_blank_double();

std::unique_ptr<WarpSetup> setup_on(Grid kind, int n = 20) {
  const FrameDescription frame = input_frame(n);
  for (const GridSpec& g : all_grids())
    if (g.kind == kind) return make_setup(frame, grf_for(frame, g));
  return nullptr;
}

// Output index of the GRF pixel in which input pixel (i, j)'s centre lands.
std::size_t landing(const WarpSetup& s, int i, int j) {
  double X, Y;
  EXPECT_EQ(plane1_to_plane2_transform(i + 1.0, j + 1.0, &X, &Y, &s.plane), kTwoPlaneOnImage);
  return static_cast<std::size_t>(Y - 0.5) * s.opts.image_x + static_cast<std::size_t>(X - 0.5);
}

TEST(Drizzle, BlankPixelLowersCoverageOfItsNeighbours) {
  auto s = setup_on(Grid::kShift);
  s->opts.driz_fac = 1.0f;
  std::vector<double> input(s->input_size(), 5.0);
  input[10 * 20 + 7] = kNaN;
  const WarpResult r = run_method(*s, 2, input);
  double total = 0.0;
  int partial = 0;
  for (std::size_t k = 0; k < r.image.size(); ++k) {
    total += r.covg[k];
    if (r.covg[k] == 0.0) {
      EXPECT_TRUE(iznand(r.image[k]));
      continue;
    }
    EXPECT_NEAR(r.image[k], 5.0, 1e-12);
    partial += (r.covg[k] < 1.0 - 1e-9) ? 1 : 0;
  }
  EXPECT_NEAR(total, 399.0, 1e-9);  // every pixel but the blank one, one output pixel each
  EXPECT_GT(partial, 0);
}

TEST(Drizzle, BlankUncertaintySkipsThePixelWhole) {
  auto s = setup_on(Grid::kIdentity);
  s->opts.driz_fac = 0.6f;
  const std::vector<double> input = ramp_with_star(20);
  std::vector<double> unc(input.size(), 0.5);
  unc[3 * 20 + 4] = kNaN;
  const WarpResult r = run_method(*s, 2, input, unc);
  EXPECT_TRUE(iznand(r.image[3 * 20 + 4]));
  EXPECT_TRUE(iznand(r.unc[3 * 20 + 4]));
  EXPECT_EQ(r.covg[3 * 20 + 4], 0.0);
  EXPECT_NEAR(r.image[3 * 20 + 5], input[3 * 20 + 5], 1e-12);
  EXPECT_NEAR(r.unc[3 * 20 + 5], 0.5, 1e-12);  // mean of the uncertainties, not a sum in quadrature
}

TEST(Drizzle, FactorZeroSpreadsNothing) {
  auto s = setup_on(Grid::kIdentity);
  s->opts.driz_fac = 0.0f;
  const WarpResult r = run_method(*s, 2, ramp_with_star(20));
  for (std::size_t k = 0; k < r.image.size(); ++k) {
    EXPECT_TRUE(iznand(r.image[k]));
    EXPECT_EQ(r.covg[k], 0.0);
  }
}

// Scale 2 with one sample per pixel: each output pixel takes 2 x 2 input
// centres, each worth a quarter of the output pixel.
TEST(GridSampling, BadSamplesReshapeTheCoverage) {
  auto s = setup_on(Grid::kDouble);
  s->opts.grid_ratio = 1;
  std::vector<double> input(s->input_size(), 8.0);
  std::vector<double> unc(s->input_size(), 2.0);
  // One blank image pixel under output A, one blank uncertainty under B,
  // all four inputs of output C blank.
  const std::size_t a = landing(*s, 5, 7), b = landing(*s, 11, 13), c = landing(*s, 15, 3);
  input[7 * 20 + 5] = kNaN;
  unc[13 * 20 + 11] = kNaN;
  for (int j = 2; j < 20; ++j)
    for (int i = 14; i < 18; ++i)
      if (landing(*s, i, j) == c) input[j * 20 + i] = kNaN;
  const WarpResult r = run_method(*s, 3, input, unc);
  EXPECT_NEAR(r.covg[a], 0.75, 1e-12);
  EXPECT_NEAR(r.image[a], 8.0, 1e-12);  // three good quarters renormalised by 0.75
  EXPECT_NEAR(r.unc[a], 2.0, 1e-12);
  EXPECT_NEAR(r.bad[a], 0.25, 1e-12);
  EXPECT_NEAR(r.covg[b], 0.75, 1e-12);
  EXPECT_NEAR(r.image[b], 8.0, 1e-12);
  EXPECT_EQ(r.covg[c], 0.0);
  EXPECT_TRUE(iznand(r.image[c]));
  EXPECT_TRUE(iznand(r.unc[c]));
  EXPECT_NEAR(r.bad[c], 1.0, 1e-12);
}

TEST(GridSampling, NoGridGivesBlankFrame) {
  auto s = setup_on(Grid::kIdentity);
  for (int g : {0, -3}) {
    s->opts.grid_ratio = g;
    const WarpResult r = run_method(*s, 3, ramp_with_star(20));
    for (std::size_t k = 0; k < r.image.size(); ++k) {
      ASSERT_TRUE(iznand(r.image[k]));
      ASSERT_EQ(r.covg[k], 0.0);
    }
  }
}

// A sub-image of GRF columns 6 to 15 on the frame's own grid: input column
// 15 lands in column 10 (= ImageX) and is dropped; input column 4 lands at
// X = -0.5, which truncation toward zero puts into column 0 beside column 5.
TEST(GridSampling, SubImageEdges) {
  auto s = setup_on(Grid::kIdentity);
  s->opts.grid_ratio = 1;
  s->opts.image_x = 10;
  s->opts.offset_x = 5;
  s->opts.edge_x.clear();
  for (int i = 0; i <= 10; ++i) s->opts.edge_x.push_back(i + 5.5);
  std::vector<double> input(s->input_size());
  for (std::size_t k = 0; k < input.size(); ++k) input[k] = static_cast<double>(k % 20);
  const WarpResult r = run_method(*s, 3, input);
  for (int j = 0; j < 20; ++j) {
    EXPECT_NEAR(r.covg[j * 10 + 0], 2.0, 1e-12);
    EXPECT_NEAR(r.image[j * 10 + 0], 4.5, 1e-12);  // columns 4 and 5
    EXPECT_NEAR(r.image[j * 10 + 9], 14.0, 1e-12);
    EXPECT_NEAR(r.covg[j * 10 + 9], 1.0, 1e-12);
  }
}

// One free-form point of weight 4 per pixel at scale 2: every input pixel
// hands out a whole output pixel of coverage, so one blank input of four
// reaches a bad coverage of 1 and the output pixel is blank although three
// good samples reached it.
TEST(FreeFormSampling, BadCoverageOfOneBlanksGoodSamples) {
  skyweave::synth::TempDir dir;
  skyweave::synth::TarnTableSpec spec;
  spec.columns = {
      {"point_id", 0, "int"}, {"x", 0, "double"}, {"y", 0, "double"}, {"weight", 0, "double"}};
  spec.rows = {{"1", "0.5", "0.5", "4"}};
  const std::string path = skyweave::synth::write_tarn_table(dir, "w4.tbl", spec);
  auto s = setup_on(Grid::kDouble);
  s->opts.freeflow_in = path;
  std::vector<double> input(s->input_size(), 3.0);
  const std::size_t a = landing(*s, 9, 9);
  input[9 * 20 + 9] = kNaN;
  const WarpResult r = run_method(*s, 5, input);
  ASSERT_EQ(r.status, 0);
  EXPECT_NEAR(r.bad[a], 1.0, 1e-12);
  EXPECT_EQ(r.covg[a], 0.0);
  EXPECT_TRUE(iznand(r.image[a]));
  EXPECT_NEAR(r.image[landing(*s, 5, 5)], 3.0, 1e-12);
}

// The single centre point without a weight column is grid ratio 1.
TEST(FreeFormSampling, CentrePointEqualsGridRatioOne) {
  skyweave::synth::TempDir dir;
  const std::string path = grid_table_path(dir, 1, false);
  for (const GridSpec& g : all_grids()) {
    SCOPED_TRACE(g.name);
    const FrameDescription frame = input_frame(20);
    auto s = make_setup(frame, grf_for(frame, g));
    s->opts.freeflow_in = path;
    s->opts.grid_ratio = 1;
    const std::vector<double> input = ramp_with_star(20);
    const WarpResult five = run_method(*s, 5, input), three = run_method(*s, 3, input);
    ASSERT_EQ(five.status, 0);
    for (std::size_t k = 0; k < five.image.size(); ++k) {
      EXPECT_EQ(iznand(five.image[k]), iznand(three.image[k]));
      if (!iznand(three.image[k])) {
        EXPECT_DOUBLE_EQ(five.image[k], three.image[k]);
      }
      EXPECT_DOUBLE_EQ(five.covg[k], three.covg[k]);
    }
  }
}

// The trace lines run over every pixel and end with the count of non-blank
// output pixels.
TEST(PushMethods, VerboseTraceEndsWithTheRealCount) {
  skyweave::synth::TempDir dir;
  const std::string table = grid_table_path(dir, 2);
  for (int method : {2, 3, 5}) {
    SCOPED_TRACE(method);
    auto s = setup_on(Grid::kShift, 4);
    s->opts.driz_fac = 0.8f;
    s->opts.grid_ratio = 2;
    s->opts.freeflow_in = table;
    ::testing::internal::CaptureStdout();
    const WarpResult r = run_method(*s, method, ramp_with_star(4), std::vector<double>(16, 1.0), 1);
    std::fflush(stdout);
    const std::string out = ::testing::internal::GetCapturedStdout();
    long real = 0;
    for (double v : r.image) real += iznand(v) ? 0 : 1;
    EXPECT_NE(out.find("real k " + std::to_string(real) + " \n"), std::string::npos);
    EXPECT_GT(real, 0);
  }
}

}  // namespace
