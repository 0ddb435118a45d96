// tessshape end to end on five synthetic SIP frames around one grid: the
// placement table must equal a box built here independently, by mapping
// every unit step of each frame edge through the frame's SIP and libwcs
// onto the grid and applying the box rule to the result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "frames/tessshape/tests/tessshape_tables.h"
#include "synth/fits_frames.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"

using namespace skyweave::synth;
using namespace skyweave::testing;
using skyweave::WcsPtr;
using tessshape_testing::grf_lines;
using tessshape_testing::IntTable;
using tessshape_testing::read_int_table;
using tessshape_testing::write_grf_table;

namespace {

constexpr int kGridX = 120, kGridY = 90;
constexpr double kGridRa = 150.0, kGridDec = 2.0, kGridRot = 7.5;
constexpr double kBoundaryGuard = 1e-6;  // px

// The grid's libwcs record, from a header in the standard eight-character form.
WcsPtr grid_wcs() {
  std::string header;
  for (const std::string& card :
       {fits_card("NAXIS", 2L), fits_card("NAXIS1", static_cast<long>(kGridX)),
        fits_card("NAXIS2", static_cast<long>(kGridY)),
        fits_card("CTYPE1", std::string("RA---TAN")), fits_card("CTYPE2", std::string("DEC--TAN")),
        fits_card("CRVAL1", kGridRa), fits_card("CRVAL2", kGridDec),
        fits_card("CRPIX1", kGridX / 2 + 0.5), fits_card("CRPIX2", kGridY / 2 + 0.5),
        fits_card("CDELT1", -1.0 / 3600), fits_card("CDELT2", 1.0 / 3600),
        fits_card("CROTA2", kGridRot), fits_card("EQUINOX", 2000.0)}) {
    header += card;
  }
  header += std::string("END") + std::string(77, ' ');
  WcsPtr w(wcsinit(header.c_str()));
  if (!w) throw std::runtime_error("no grid WCS");
  return w;
}

// A 1.2"/px SIP frame of nx x ny pixels centred on grid position (gx, gy).
FrameDescription frame_at(const WorldCoor* grid, double gx, double gy, long nx, long ny,
                          double crota2, std::uint64_t seed) {
  FrameDescription f;
  f.nx = nx;
  f.ny = ny;
  pix2wcs(const_cast<WorldCoor*>(grid), gx, gy, &f.ra, &f.dec);
  f.cdelt1 = -1.2 / 3600;
  f.cdelt2 = 1.2 / 3600;
  f.crota2 = crota2;
  set_frame_sip(f, 3, 1.5, 4, seed);
  return f;
}

struct Extent {
  double xmin = 1e20, xmax = -1e20, ymin = 1e20, ymax = -1e20;
  void take_min(double x, double y) {
    xmin = std::min(xmin, x);
    ymin = std::min(ymin, y);
  }
  void take_max(double x, double y) {
    xmax = std::max(xmax, x);
    ymax = std::max(ymax, y);
  }
};

double boundary_distance(double v) { return std::fabs(v - std::round(v)); }

// The expected placement row (ImageX, ImageY, OffsetX, OffsetY), or false
// when the frame does not touch the grid. *low_edge_matters is set when
// truncating the smallest coordinate would start the box one pixel late.
bool independent_box(const FrameDescription& f, WorldCoor* grid, std::array<int, 4>* box,
                     bool* low_edge_matters) {
  Extent touch, all;
  const double nx = static_cast<double>(f.nx), ny = static_cast<double>(f.ny);
  struct Edge {
    double x0, y0, dx, dy;
    long n;
  };
  const Edge edges[4] = {{0.5, 0.5, 1, 0, f.nx},
                         {0.5, ny + 0.5, 1, 0, f.nx},
                         {0.5, 0.5, 0, 1, f.ny},
                         {nx + 0.5, 0.5, 0, 1, f.ny}};
  for (const Edge& e : edges) {
    int prev = -1;
    double px = 0, py = 0;
    for (long k = 0; k <= e.n; ++k) {
      double ra, dec, X, Y;
      int offscale = 0;
      frame_pixel_to_sky(f, e.x0 + k * e.dx, e.y0 + k * e.dy, &ra, &dec);
      wcs2pix(grid, ra, dec, &X, &Y, &offscale);
      EXPECT_NE(offscale, 1);
      // Robust inside/outside decisions: no point close to the grid's edge.
      EXPECT_GT(std::fabs(X - 0.5), kBoundaryGuard);
      EXPECT_GT(std::fabs(X - kGridX - 0.5), kBoundaryGuard);
      EXPECT_GT(std::fabs(Y - 0.5), kBoundaryGuard);
      EXPECT_GT(std::fabs(Y - kGridY - 0.5), kBoundaryGuard);
      const bool inside = X >= 0.5 && X <= kGridX + 0.5 && Y >= 0.5 && Y <= kGridY + 0.5;
      const int s = inside ? 0 : 1;
      all.take_min(X, Y);
      all.take_max(X, Y);
      if (s == 0) {
        if (prev == 1) {
          touch.take_min(px, py);
        } else {
          touch.take_min(X, Y);
        }
        touch.take_max(X, Y);
      } else if (prev == 0) {
        touch.take_min(X, Y);
        touch.take_max(X, Y);
      }
      prev = s;
      px = X;
      py = Y;
    }
  }
  if (all.xmin < 0 && all.ymin < 0 && all.xmax >= kGridX && all.ymax >= kGridY) {
    touch = Extent{0, kGridX, 0, kGridY};
  }
  if (touch.xmax < touch.xmin) return false;
  // Unclamped extremes must not sit on a pixel boundary.
  for (double v : {touch.xmin, touch.xmax}) {
    if (v > 0 && v < kGridX) {
      EXPECT_GT(boundary_distance(v + 0.5), kBoundaryGuard);
    }
  }
  for (double v : {touch.ymin, touch.ymax}) {
    if (v > 0 && v < kGridY) {
      EXPECT_GT(boundary_distance(v + 0.5), kBoundaryGuard);
    }
  }
  const double x0 = std::clamp(touch.xmin, 0.0, 1.0 * kGridX);
  const double x1 = std::clamp(touch.xmax, 0.0, 1.0 * kGridX);
  const double y0 = std::clamp(touch.ymin, 0.0, 1.0 * kGridY);
  const double y1 = std::clamp(touch.ymax, 0.0, 1.0 * kGridY);
  // Low bound: the grid pixel holding the smallest coordinate.
  const int ix0 = std::max(0, static_cast<int>(std::floor(x0 - 0.5)));
  const int iy0 = std::max(0, static_cast<int>(std::floor(y0 - 0.5)));
  const int ix1 = static_cast<int>(x1 + 0.5), iy1 = static_cast<int>(y1 + 0.5);
  if (ix1 <= ix0 || iy1 <= iy0) return false;
  *low_edge_matters = static_cast<int>(x0) != ix0 || static_cast<int>(y0) != iy0;
  *box = {ix1 - ix0, iy1 - iy0, ix0, iy0};
  return true;
}

TEST(TessshapeFootprint, PlacementRowsEqualAnIndependentBox) {
  TempDir dir;
  WcsPtr grid = grid_wcs();
  const std::vector<FrameDescription> frames = {
      frame_at(grid.get(), 55.3, 41.7, 40, 30, 20.0, 11),    // inside
      frame_at(grid.get(), 4.2, 47.9, 40, 30, 0.0, 12),      // across the left edge
      frame_at(grid.get(), 117.6, 33.4, 40, 30, 180.0, 13),  // rotated, across the right edge
      frame_at(grid.get(), 400.0, 300.0, 40, 30, 0.0, 14),   // far outside
      frame_at(grid.get(), 60.2, 45.3, 200, 160, 3.0, 15),   // around the whole grid
  };
  std::vector<std::string> names, uncs;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    names.push_back(dir.file("frame" + std::to_string(i + 1) + ".fits"));
    uncs.push_back(dir.file("frame" + std::to_string(i + 1) + "_unc.fits"));
    write_frame(names.back(), frames[i]);
  }
  write_list_file(dir.file("images.lst"), names);
  write_list_file(dir.file("uncs.lst"), uncs);
  write_grf_table(dir, "grid.tbl", grf_lines(kGridRa, kGridDec, kGridX, kGridY, 1.0, kGridRot));

  const ProgramResult r = run_program(
      "tessshape", {"-i", "images.lst", "-u", "uncs.lst", "-f", "grid.tbl", "-o", "run"},
      dir.path());
  ASSERT_EQ(r.exit_status, 0) << r.output;
  EXPECT_NE(r.output.find("Projection  to reference frame fails for " + names[3] + "\n"),
            std::string::npos);

  const IntTable placed = read_int_table(dir.file("run_Int_Img.tbl"));
  EXPECT_EQ(placed.keywords.at("NumberImages"), "5");
  EXPECT_EQ(placed.columns,
            (std::vector<std::string>{"Image_id", "ImageX", "ImageY", "OffsetX", "OffsetY"}));
  std::vector<std::array<int, 5>> expected;
  std::vector<std::string> listed, listed_uncs;
  int low_edge_cases = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    std::array<int, 4> box{};
    bool low_edge_matters = false;
    if (!independent_box(frames[i], grid.get(), &box, &low_edge_matters)) continue;
    low_edge_cases += low_edge_matters ? 1 : 0;
    expected.push_back({static_cast<int>(i + 1), box[0], box[1], box[2], box[3]});
    listed.push_back(names[i]);
    listed_uncs.push_back(uncs[i]);
  }
  ASSERT_EQ(expected.size(), 4u) << "frame 4 alone is off the grid";
  EXPECT_GE(low_edge_cases, 1) << "the frames exercise the low-edge rule";
  EXPECT_EQ(placed.rows, expected);
  // The surrounding frame covers the whole grid; the left one starts at 0.
  EXPECT_EQ(expected[3], (std::array<int, 5>{5, kGridX, kGridY, 0, 0}));
  EXPECT_EQ(expected[1][3], 0);
  EXPECT_EQ(expected[2][3] + expected[2][1], kGridX);

  std::string list_text, unc_text;
  for (const std::string& n : listed) list_text += n + "\n";
  for (const std::string& n : listed_uncs) unc_text += n + "\n";
  EXPECT_EQ(read_text_file(dir.file("run_images.lst")), list_text);
  EXPECT_EQ(read_text_file(dir.file("run_uncs.lst")), unc_text);
}

}  // namespace
