// tessshape's placement table and tesswarp's geometry table agree: on a
// grid made by refgrid, five SIP frames (inside, across the left edge,
// turned by 180 degrees across the right edge, off the grid, around the
// whole grid) get the same rows, sizes and offsets from both programs, on
// the grid as read and rescaled to half-size pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "synth/fits_readback.h"
#include "synth/text_files.h"
#include "tests/frames/placement_fixture.h"
#include "tests/support/run_program.h"

namespace {

using namespace placement;
using skyweave::synth::keyword_long;
using skyweave::testing::ProgramResult;
using skyweave::testing::run_program;

constexpr long kFrameX = 40, kFrameY = 30;  // every frame: tesswarp wants one frame size

// The frames that refgrid derives the grid from: three dithered, turned
// 60 x 45 frames of 1 arcsec pixels.
std::vector<FrameDescription> survey_frames() {
  std::vector<FrameDescription> frames;
  const double offsets[3][2] = {{-12.3, 4.1}, {9.7, -6.2}, {2.2, 11.9}};
  for (int i = 0; i < 3; ++i) {
    FrameDescription f;
    f.nx = 60;
    f.ny = 45;
    f.ra = 150.0 + offsets[i][0] / 3600.0 / std::cos(2.0 * M_PI / 180.0);
    f.dec = 2.0 + offsets[i][1] / 3600.0;
    f.crota2 = 4.0 * (i + 1);
    frames.push_back(f);
  }
  return frames;
}

// The five frames of the test on `grid`: all 40 x 30, with pixel sizes
// chosen so one fits inside and one surrounds the grid.
std::vector<FrameDescription> test_frames(const Grid& grid) {
  const double grid_arcsec = std::max(grid.nx, grid.ny);  // the GRF has 1 arcsec pixels
  const double around = 1.6 * grid_arcsec / kFrameY;
  return {
      frame_on_grid(grid, 0.47 * grid.nx + 0.31, 0.52 * grid.ny + 0.17, kFrameX, kFrameY, 0.8, 20.0,
                    11),                                                                 // inside
      frame_on_grid(grid, 4.23, 0.48 * grid.ny + 0.29, kFrameX, kFrameY, 1.1, 0.0, 12),  // left
      frame_on_grid(grid, grid.nx - 3.61, 0.41 * grid.ny + 0.37, kFrameX, kFrameY, 1.1, 180.0,
                    13),  // right, 180
      frame_on_grid(grid, 6.0 * grid.nx, 5.0 * grid.ny, kFrameX, kFrameY, 1.0, 0.0, 14),  // off
      frame_on_grid(grid, 0.5 * grid.nx + 0.23, 0.5 * grid.ny - 0.41, kFrameX, kFrameY, around, 3.0,
                    15),  // around
  };
}

// Both programs round the box of each frame's edge points to grid pixels;
// keep the extremes of the points that fall inside the grid clear of pixel
// boundaries, so the rows do not hinge on the last bit of a transform.
void expect_extremes_clear_of_boundaries(const FrameDescription& f, const Grid& grid) {
  double lo[2] = {1e20, 1e20}, hi[2] = {-1e20, -1e20};
  for (const auto& p : edge_points_on_grid(f, grid)) {
    if (p[0] < 0.5 || p[0] > grid.nx + 0.5 || p[1] < 0.5 || p[1] > grid.ny + 0.5) continue;
    for (int a = 0; a < 2; ++a) {
      lo[a] = std::min(lo[a], p[a]);
      hi[a] = std::max(hi[a], p[a]);
    }
  }
  for (double v : {lo[0], hi[0], lo[1], hi[1]}) {
    if (std::fabs(v) > 1e19) continue;
    const double d = std::fabs(v + 0.5 - std::round(v + 0.5));
    EXPECT_GT(d, 1e-6) << "an extreme at " << v;
  }
}

struct RescaleCase {
  const char* name;
  std::vector<std::string> args;  // given to both programs
  int factor;                     // grid pixels per GRF table pixel, per axis
};

TEST(PlacementTables, TessshapeRowsEqualTesswarpGeometryRows) {
  const RescaleCase cases[] = {
      {"grid as read", {}, 1},
      {"pixels halved", {"-mr1", "2", "-mr2", "2"}, 2},
  };
  TempDir dir;
  const std::string grf = make_grf_with_refgrid(dir, survey_frames());
  const Grid grid = grid_of(read_keywords(grf));
  ASSERT_GT(grid.nx, 60);
  ASSERT_GT(grid.ny, 45);
  const std::vector<FrameDescription> frames = test_frames(grid);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    names.push_back("frame" + std::to_string(i + 1) + ".fits");
    skyweave::synth::write_frame(dir.file(names.back()), frames[i]);
    expect_extremes_clear_of_boundaries(frames[i], grid);
  }
  skyweave::synth::write_list_file(dir.file("images.lst"), names);

  for (const RescaleCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> shape_args = {"-i", "images.lst", "-f", "grf.tbl", "-o", "shape"};
    std::vector<std::string> warp_args = {"-id", "images.lst", "-fi", "grf.tbl", "-g", "geom.tbl"};
    shape_args.insert(shape_args.end(), c.args.begin(), c.args.end());
    warp_args.insert(warp_args.end(), c.args.begin(), c.args.end());
    const ProgramResult shape = run_program("tessshape", shape_args, dir.path());
    ASSERT_EQ(shape.exit_status, 0) << shape.output;
    const ProgramResult warp = run_program("tesswarp", warp_args, dir.path());
    ASSERT_EQ(warp.exit_status, 0) << warp.output;
    for (const ProgramResult* r : {&shape, &warp}) {
      EXPECT_NE(r->output.find("Projection  to reference frame fails for frame4.fits\n"),
                std::string::npos)
          << r->output;
    }

    const Rows placed = read_rows(dir.file("shape_Int_Img.tbl"));
    const Rows geometry = read_rows(dir.file("geom.tbl"), 5);
    EXPECT_EQ(placed.keywords.at("NumberImages"), "5");
    EXPECT_EQ(placed.columns,
              (std::vector<std::string>{"Image_id", "ImageX", "ImageY", "OffsetX", "OffsetY"}));
    EXPECT_EQ(geometry.columns, (std::vector<std::string>{"image_id", "ImageX", "ImageY", "OffsetX",
                                                          "OffsetY", "filename"}));
    EXPECT_EQ(placed.values, geometry.values);
    EXPECT_EQ(geometry.texts,
              (std::vector<std::string>{"interp_frame1.fits", "interp_frame2.fits",
                                        "interp_frame3.fits", "interp_frame5.fits"}));

    // The rows place the frames as built: frame 4 is off the grid, frame 2
    // starts at the left edge, frame 3 ends at the right edge and frame 5
    // covers the whole grid.
    const int nx = grid.nx * c.factor, ny = grid.ny * c.factor;
    ASSERT_EQ(placed.values.size(), 4u);
    EXPECT_EQ(placed.values[0][0], 1);
    EXPECT_GT(placed.values[0][3], 0);
    EXPECT_LT(placed.values[0][3] + placed.values[0][1], nx);
    EXPECT_EQ(placed.values[1][0], 2);
    EXPECT_EQ(placed.values[1][3], 0);
    EXPECT_EQ(placed.values[2][0], 3);
    EXPECT_EQ(placed.values[2][3] + placed.values[2][1], nx);
    EXPECT_EQ(placed.values[3], (std::array<int, 5>{5, nx, ny, 0, 0}));

    // Each regridded frame has its row's size and offsets.
    for (std::size_t k = 0; k < geometry.values.size(); ++k) {
      const std::array<int, 5>& row = geometry.values[k];
      SCOPED_TRACE(geometry.texts[k]);
      const std::vector<std::string> cards =
          skyweave::synth::read_fits_cards(dir.file(geometry.texts[k]));
      EXPECT_EQ(keyword_long(cards, "NAXIS1"), row[1]);
      EXPECT_EQ(keyword_long(cards, "NAXIS2"), row[2]);
      EXPECT_EQ(keyword_long(cards, "TWRPOFFX"), row[3]);
      EXPECT_EQ(keyword_long(cards, "TWRPOFFY"), row[4]);
    }
  }
}

}  // namespace
