/*
 * Runs refgrid on a table of frames, turns the keywords of the table it writes into a libwcs
 * record, and uses that record both ways: from grid position to sky to place a synthetic frame,
 * and from sky to grid to find where the frame's edges land. The grid must therefore be built
 * before frames are placed on it.
 */
#include "tests/frames/placement_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "synth/synthsky.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"

namespace placement {

namespace {

// An absent keyword throws, but atof turns text that does not start with a number into 0.
double number(const Keywords& k, const char* name) {
  const auto it = k.find(name);
  if (it == k.end()) throw std::runtime_error(std::string("GRF table lacks ") + name);
  return std::atof(it->second.c_str());
}

std::string text_or(const Keywords& k, const char* name, const char* fallback) {
  const auto it = k.find(name);
  return it == k.end() ? fallback : it->second;
}

}  // namespace

std::string make_grf_with_refgrid(const TempDir& dir, const std::vector<FrameDescription>& frames) {
  skyweave::synth::write_text_file(dir.file("refgrid_in.tbl"), synth_multi_frame_table(frames));
  const skyweave::testing::ProgramResult r = skyweave::testing::run_program(
      "refgrid", {"-i", "refgrid_in.tbl", "-o", "grf.tbl"}, dir.path());
  // ASSERT_EQ needs a void function, so a failed run is recorded here and the path is still
  // returned.
  EXPECT_EQ(r.exit_status, 0) << r.output;
  return dir.file("grf.tbl");
}

Grid grid_of(const Keywords& grf) {
  using skyweave::synth::fits_card;
  Grid g;
  g.nx = static_cast<int>(number(grf, "NAXIS1"));
  g.ny = static_cast<int>(number(grf, "NAXIS2"));
  std::string header;
  for (const std::string& card :
       {fits_card("NAXIS", 2L), fits_card("NAXIS1", static_cast<long>(g.nx)),
        fits_card("NAXIS2", static_cast<long>(g.ny)),
        fits_card("CTYPE1", text_or(grf, "CTYPE1", "RA---TAN")),
        fits_card("CTYPE2", text_or(grf, "CTYPE2", "DEC--TAN")),
        fits_card("CRVAL1", number(grf, "CRVAL1")), fits_card("CRVAL2", number(grf, "CRVAL2")),
        fits_card("CRPIX1", number(grf, "CRPIX1")), fits_card("CRPIX2", number(grf, "CRPIX2")),
        fits_card("CDELT1", number(grf, "CDELT1")), fits_card("CDELT2", number(grf, "CDELT2")),
        fits_card("CROTA2", number(grf, "CROTA2")), fits_card("EQUINOX", 2000.0)}) {
    header += card;
  }
  // A FITS header is a run of 80-character cards with no line breaks; the 3 letters of END and 77
  // blanks fill the last one.
  header += std::string("END") + std::string(77, ' ');
  g.wcs.reset(wcsinit(header.c_str()));
  if (!g.wcs) throw std::runtime_error("no WCS record of the GRF table");
  return g;
}

FrameDescription frame_on_grid(const Grid& grid, double gx, double gy, long nx, long ny,
                               double pixel_arcsec, double crota2, std::uint64_t seed) {
  FrameDescription f;
  f.nx = nx;
  f.ny = ny;
  pix2wcs(grid.wcs.get(), gx, gy, &f.ra, &f.dec);
  // The steps are in degrees, so 0.9 arcsec becomes 0.00025; the minus makes right ascension grow
  // towards smaller x in an unturned frame.
  f.cdelt1 = -pixel_arcsec / 3600.0;
  f.cdelt2 = pixel_arcsec / 3600.0;
  f.crota2 = crota2;
  f.background = 10.0;
  skyweave::synth::set_frame_sip(f, 3, 1.5, 4, seed);
  return f;
}

std::vector<std::array<double, 2>> edge_points_on_grid(const FrameDescription& f,
                                                       const Grid& grid) {
  std::vector<std::array<double, 2>> points;
  const double nx = static_cast<double>(f.nx), ny = static_cast<double>(f.ny);
  struct Edge {
    double x0, y0, dx, dy;
    long n;
  };
  // Pixel centres are whole numbers, so the outer borders lie at 0.5 and n + 0.5. As k runs to n
  // inclusive, a 40 x 30 frame gives 41 + 41 + 31 + 31 = 144 points, with each corner in twice.
  const Edge edges[4] = {{0.5, 0.5, 1, 0, f.nx},
                         {0.5, ny + 0.5, 1, 0, f.nx},
                         {0.5, 0.5, 0, 1, f.ny},
                         {nx + 0.5, 0.5, 0, 1, f.ny}};
  for (const Edge& e : edges) {
    for (long k = 0; k <= e.n; ++k) {
      double ra = 0, dec = 0, x = 0, y = 0;
      int offscale = 0;
      skyweave::synth::frame_pixel_to_sky(f, e.x0 + k * e.dx, e.y0 + k * e.dy, &ra, &dec);
      wcs2pix(grid.wcs.get(), ra, dec, &x, &y, &offscale);
      // Points beyond the grid are kept and offscale is not passed on, so a caller wanting only
      // those inside must compare x and y with the grid's size.
      points.push_back({x, y});
    }
  }
  return points;
}

Rows read_rows(const std::string& path, int text_column) {
  skyweave::testing::TarnIntRows t = skyweave::testing::read_int_rows(path, text_column);
  Rows r;
  r.columns = std::move(t.columns);
  r.values = std::move(t.rows);
  r.texts = std::move(t.texts);
  r.keywords = std::move(t.keywords);
  return r;
}

}  // namespace placement
