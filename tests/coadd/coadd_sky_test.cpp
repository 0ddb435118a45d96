// Flux and position on the sky through the minimal road, noise-free with
// coverage weights only: every star's aperture flux in the mosaic against
// its injected flux times the true area of a detector pixel at the star in
// grid pixels (coverage-weighted over the frames that hold it), its
// flux-weighted centroid (placed by astropy through the mosaic's WCS)
// against its injected sky position, and frames of one constant value
// co-adding to that value.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/common/wcstools.h"
#include "synth/fits_frames.h"
#include "synth/fits_readback.h"
#include "synth/synthsky.h"
#include "tests/coadd/coadd_road.h"
#include "tests/support/python_check.h"
#include "tests/support/run_program.h"

namespace {

using skyweave::synth::FrameDescription;
using skyweave::testing::Mosaics;
using skyweave::testing::Road;

constexpr double kClearance = 12.0;  // star to every frame edge [detector px]

// The road's frames, larger and noise-free, with 30 stars of sigma >= 1.5
// clear of every frame edge and of each other. The reverse SIP is fitted to
// a high order: the regridding maps grid pixels into the frames with it, and
// the default fit leaves up to 0.1 pixel there.
SynthSpec sky_spec() {
  SynthSpec s = skyweave::testing::road_spec();
  s.size = 256;
  s.step_arcsec = 14.0;
  s.sip_reverse_order = 7;
  s.noise_sigma = 0.0;
  s.star_sigma_min = 1.6;
  s.star_sigma_max = 2.0;
  s.star_clearance_px = kClearance;
  return s;
}

// Shoelace area of a polygon given as x, y pairs.
double shoelace(const std::vector<std::array<double, 2>>& p) {
  double twice = 0.0;
  for (std::size_t k = 0; k < p.size(); ++k) {
    const auto& a = p[k];
    const auto& b = p[(k + 1) % p.size()];
    twice += a[0] * b[1] - b[0] * a[1];
  }
  return std::fabs(0.5 * twice);
}

// The area in grid pixels of the detector pixel of `frame` centred on (x, y):
// its corners mapped to the sky with the frame's distortion, then into the
// grid with the grid's libwcs record.
double pixel_area_on_grid(const FrameDescription& frame, WorldCoor* wcs, WorldCoor* grid, double x,
                          double y) {
  std::vector<std::array<double, 2>> corners;
  for (const auto& [dx, dy] :
       {std::array<double, 2>{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}}) {
    double ra = 0, dec = 0, gx = 0, gy = 0;
    int off = 0;
    skyweave::synth::frame_pixel_to_sky(frame, wcs, x + dx, y + dy, &ra, &dec);
    wcs2pix(grid, ra, dec, &gx, &gy, &off);
    corners.push_back({gx, gy});
  }
  return shoelace(corners);
}

// One injected star as the mosaic should show it.
struct ExpectedStar {
  double ra = 0, dec = 0;
  double flux = 0;   // injected flux times the coverage-weighted mean area
                     // of a detector pixel at the star [grid px]
  double sigma = 0;  // [grid px]
  int frames = 0;    // frames holding it
};

// A frame's regridded value is the mean of its detector pixels under a grid
// pixel, so the frame gives a star the mosaic flux F * A (A the area of one
// detector pixel at the star in grid pixels); its coverage there, the
// number of its detector pixels under a grid pixel, is proportional to 1/A.
// The coverage-weighted mean over the frames holding the star is then
// F * n / sum(1/A).
std::vector<ExpectedStar> expected_stars(const SynthSpec& spec, WorldCoor* grid) {
  const std::vector<FrameDescription> frames = synth_frames(spec);
  std::vector<skyweave::WcsPtr> wcs;
  for (const FrameDescription& f : frames) wcs.push_back(skyweave::synth::frame_wcs(f));
  std::vector<ExpectedStar> out;
  for (const SynthStar& star : synth_sky_stars(spec)) {
    ExpectedStar s;
    s.ra = star.ra;
    s.dec = star.dec;
    double inverse_area = 0.0;
    int held = 0;
    for (std::size_t k = 0; k < frames.size(); ++k) {
      const FrameDescription& f = frames[k];
      double x = 0, y = 0;
      skyweave::synth::frame_sky_to_pixel(f, wcs[k].get(), s.ra, s.dec, &x, &y);
      if (x < 0.5 || y < 0.5 || x > f.nx + 0.5 || y > f.ny + 0.5) continue;
      inverse_area += 1.0 / pixel_area_on_grid(f, wcs[k].get(), grid, x, y);
      ++held;
    }
    if (held == 0) continue;
    s.frames = held;
    s.flux = star.flux * held / inverse_area;
    s.sigma = star.sigma * std::sqrt(held / inverse_area);
    out.push_back(s);
  }
  return out;
}

// Aperture sum and flux-weighted centroid (FITS pixels) of the mosaic
// around grid position (x, y), the background removed.
struct Aperture {
  double flux = 0, x = 0, y = 0;
  bool complete = true;  // every pixel of the aperture finite
};

Aperture measure(const skyweave::synth::FitsImageData& mosaic, double background, double x,
                 double y, double radius) {
  Aperture a;
  double sx = 0, sy = 0;
  for (long j = std::lround(y - radius) - 1; j <= std::lround(y + radius) + 1; ++j) {
    for (long i = std::lround(x - radius) - 1; i <= std::lround(x + radius) + 1; ++i) {
      if (std::hypot(i - x, j - y) > radius) continue;
      if (i < 1 || j < 1 || i > mosaic.nx() || j > mosaic.ny()) {
        a.complete = false;
        continue;
      }
      const double v = mosaic.pixels[(j - 1) * mosaic.nx() + (i - 1)];
      if (!std::isfinite(v)) {
        a.complete = false;
        continue;
      }
      a.flux += v - background;
      sx += (v - background) * i;
      sy += (v - background) * j;
    }
  }
  a.x = sx / a.flux;
  a.y = sy / a.flux;
  return a;
}

TEST(CoaddSky, StarFluxesAndPositions) {
  const SynthSpec spec = sky_spec();
  const Road road(spec);
  const Mosaics m = skyweave::testing::tiled_road(road, "sky", road.nx / 2, road.ny / 2, false);
  const skyweave::WcsPtr grid = skyweave::synth::frame_wcs(skyweave::testing::grid_of(road));
  ASSERT_TRUE(grid);
  const std::vector<ExpectedStar> stars = expected_stars(spec, grid.get());
  ASSERT_EQ(stars.size(), 30u);

  std::vector<std::string> args = {"sky", road.dir.file("sky/image.fits"),
                                   std::to_string(stars.size())};
  for (const ExpectedStar& s : stars) {
    double x = 0, y = 0;
    int off = 0;
    wcs2pix(grid.get(), s.ra, s.dec, &x, &y, &off);
    EXPECT_GE(s.sigma, 1.5);
    const Aperture a = measure(m.image, spec.background, x, y, 5.0 * s.sigma);
    EXPECT_TRUE(a.complete) << s.ra << " " << s.dec;
    const double dev = (a.flux - s.flux) / s.flux;
    EXPECT_LT(std::fabs(dev), 2e-5) << "star at " << x << "," << y << " in " << s.frames
                                    << " frames: " << a.flux << " vs " << s.flux;
    char at[64];
    std::snprintf(at, sizeof at, "%.9f %.9f", a.x, a.y);
    std::istringstream words(at);
    for (std::string w; words >> w;) args.push_back(w);
  }

  const skyweave::testing::ProgramResult py = skyweave::testing::run_python(
      skyweave::testing::source_dir() + "/coadd/tesssum/tests/tile_readback.py", args);
  if (py.exit_status == skyweave::testing::kPythonModuleMissing) {
    GTEST_SKIP() << "astropy is not installed";
  }
  ASSERT_EQ(py.exit_status, 0) << py.output;
  std::istringstream lines(py.output);
  const double scale = std::fabs(skyweave::testing::grid_of(road).cdelt2);
  for (const ExpectedStar& s : stars) {
    std::array<double, 2> centroid{};
    lines >> centroid[0] >> centroid[1];
    ASSERT_TRUE(lines) << py.output;
    const double px = skyweave::testing::angle_deg(centroid, {s.ra, s.dec}) / scale;
    EXPECT_LT(px, 0.003) << s.ra << " " << s.dec;
  }
}

// Frames of one value co-add to that value at every grid pixel with data,
// frame edges included.
TEST(CoaddSky, ConstantFramesCoAddToTheirValue) {
  SynthSpec spec = skyweave::testing::road_spec();
  spec.stars = 0;
  spec.noise_sigma = 0.0;
  spec.background = 37.25;
  const Road road(spec);
  const Mosaics m = skyweave::testing::tiled_road(road, "flat", road.nx / 2, road.ny / 3, false);
  long checked = 0, differ = 0;
  for (int y = 0; y < road.ny; ++y) {
    for (int x = 0; x < road.nx; ++x) {
      const double v = m.image.pixels[static_cast<long>(y) * road.nx + x];
      if (!std::isfinite(v)) continue;
      ++checked;
      if (std::fabs(v - spec.background) > 1e-6 * spec.background && differ++ < 3) {
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << v;
      }
    }
  }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(checked, road.nx * road.ny / 2);
}

}  // namespace
