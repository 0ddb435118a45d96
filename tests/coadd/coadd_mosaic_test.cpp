// The minimal mosaic road end to end: refgrid, tesswarp, tesssum and then
// tessjoin of the image tiles (with the coverage tiles), of the coverage
// tiles and of the uncertainty tiles. The mosaics are checked against an
// independent co-addition of tesswarp's files, against a single-tile run,
// and on the sky through libwcs and astropy.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/common/wcstools.h"
#include "synth/fits_frames.h"
#include "synth/fits_readback.h"
#include "synth/text_files.h"
#include "tests/coadd/coadd_road.h"
#include "tests/support/python_check.h"
#include "tests/support/run_program.h"
#include "tests/support/tables/tarn_readback.h"

namespace {

using skyweave::synth::FitsImageData;
using skyweave::synth::read_fits_image;
using skyweave::testing::angle_deg;
using skyweave::testing::grid_of;
using skyweave::testing::header_wcs;
using skyweave::testing::Mosaics;
using skyweave::testing::ProgramResult;
using skyweave::testing::Road;
using skyweave::testing::run_program;
using skyweave::testing::sky;
using skyweave::testing::tiled_road;
using skyweave::testing::Weights;

// MINCOV, MAXCOV, MEDCOV of a coverage mosaic, by a full sort.
std::vector<double> direct_stats(const FitsImageData& cov) {
  std::vector<float> v;
  for (double c : cov.pixels) {
    if (c != 0.0 && !std::isnan(c)) v.push_back(static_cast<float>(c));
  }
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size();
  const float median = m % 2 ? v[m / 2] : (v[m / 2 - 1] + v[m / 2]) * 0.5f;
  return {v.front(), v.back(), median};
}

std::vector<double> header_stats(const FitsImageData& image) {
  std::vector<double> s;
  for (const char* key : {"MINCOV", "MAXCOV", "MEDCOV"}) {
    s.push_back(skyweave::synth::keyword_double(image.cards, key).value_or(-1.0));
  }
  return s;
}

// One road and its 6-tile mosaics serve every test: the road's runs are
// the slow part.
class CoaddMosaic : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    road_ = new Road();
    tiled_ = new Mosaics(tiled_road(*road_, "tiled", road_->nx / 3, road_->ny / 2));
  }
  static void TearDownTestSuite() {
    delete tiled_;
    delete road_;
  }
  static Road* road_;
  static Mosaics* tiled_;
};

Road* CoaddMosaic::road_ = nullptr;
Mosaics* CoaddMosaic::tiled_ = nullptr;

TEST_F(CoaddMosaic, MosaicsAgreeWithAnIndependentCoAdd) {
  const Road& road = *road_;
  const Mosaics& m = *tiled_;
  ASSERT_EQ(m.image.nx(), road.nx);
  ASSERT_EQ(m.image.ny(), road.ny);
  long differ = 0, empty = 0;
  for (int y = 0; y < road.ny; ++y) {
    for (int x = 0; x < road.nx; ++x) {
      const std::array<double, 3> e = co_add(road, Weights::kInverseVariance, x, y);
      const long at = static_cast<long>(y) * road.nx + x;
      const double cov = m.cov.pixels[at];
      // Where no frame gives a sample the coverage is 0, or NaN in a tile
      // that got no file.
      const bool cov_ok =
          e[1] == 0.0 ? (cov == 0.0 || std::isnan(cov)) : skyweave::testing::agrees(cov, e[1]);
      empty += e[1] == 0.0;
      const bool ok = skyweave::testing::agrees(m.image.pixels[at], e[0]) && cov_ok &&
                      skyweave::testing::agrees(m.unc.pixels[at], e[2]);
      if (!ok && differ++ < 3) {
        ADD_FAILURE() << "pixel " << x << "," << y << ": image " << m.image.pixels[at] << " vs "
                      << e[0] << ", coverage " << cov << " vs " << e[1] << ", uncertainty "
                      << m.unc.pixels[at] << " vs " << e[2];
      }
    }
  }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(empty, 0);  // the grid's corners hold no frame

  // The statistics describe the joined coverage, from coverage tiles alone
  // and from image tiles given their coverage tiles; the uncertainty mosaic
  // has none, though its template tile had them.
  // The cards hold 7 significant digits.
  const std::vector<double> expected = direct_stats(m.cov);
  for (const FitsImageData* mosaic : {&m.cov, &m.image}) {
    const std::vector<double> written = header_stats(*mosaic);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(written[k], expected[k], 1e-6 * expected[k]);
  }
  for (const char* key : {"MINCOV", "MAXCOV", "MEDCOV"}) {
    EXPECT_FALSE(skyweave::synth::find_card(m.unc.cards, key)) << key;
  }
  const FitsImageData last_unc_tile = read_fits_image(road.dir.file("tiled/sum_Tile_006_Unc.fits"));
  EXPECT_TRUE(skyweave::synth::find_card(last_unc_tile.cards, "MEDCOV"));
}

TEST_F(CoaddMosaic, OddTilesReproduceTheSingleTileRun) {
  const Road& road = *road_;
  const Mosaics tiled = tiled_road(road, "odd", 37, 29);
  const Mosaics whole = tiled_road(road, "whole", road.nx, road.ny);
  const auto tiles = skyweave::testing::read_int_rows(road.dir.file("odd/tiles.tbl"), 5);
  EXPECT_GT(tiles.rows.size(), 4u);
  const std::pair<const FitsImageData*, const FitsImageData*> pairs[] = {
      {&tiled.image, &whole.image}, {&tiled.cov, &whole.cov}, {&tiled.unc, &whole.unc}};
  for (const auto& [a, b] : pairs) {
    ASSERT_EQ(a->pixels.size(), b->pixels.size());
    long differ = 0;
    for (std::size_t k = 0; k < a->pixels.size(); ++k) {
      const double p = a->pixels[k], q = b->pixels[k];
      if (!(p == q || (std::isnan(p) && std::isnan(q)))) ++differ;
    }
    EXPECT_EQ(differ, 0);
  }
  EXPECT_EQ(header_stats(tiled.image), header_stats(whole.image));
  EXPECT_EQ(header_stats(tiled.cov), header_stats(whole.cov));
}

TEST_F(CoaddMosaic, HeaderAndSkyPositions) {
  const Road& road = *road_;
  const Mosaics& m = *tiled_;
  const std::vector<std::string>& cards = m.image.cards;
  for (const char* key : {"CROTA2", "CDELT1", "CDELT2", "OFFSET_X", "OFFSET_Y"}) {
    EXPECT_FALSE(skyweave::synth::find_card(cards, key)) << key;
  }
  for (const char* start : {"COMMENT CROTA2 = ", "COMMENT CDELT1 = ", "COMMENT CDELT2 = "}) {
    EXPECT_EQ(std::count_if(cards.begin(), cards.end(),
                            [&](const std::string& c) { return c.rfind(start, 0) == 0; }),
              1)
        << start;
  }
  EXPECT_EQ(skyweave::synth::keyword_long(cards, "NAXIS1"), road.nx);
  EXPECT_EQ(skyweave::synth::keyword_long(cards, "NAXIS2"), road.ny);

  const skyweave::WcsPtr grf = skyweave::synth::frame_wcs(grid_of(road));
  const skyweave::WcsPtr mosaic = header_wcs(cards);
  ASSERT_TRUE(grf && mosaic);
  // Nine GRF pixels (FITS coordinates), each also inside frame 1.
  const auto& [id, fw, fh, ox, oy] = road.rows[0];
  const skyweave::WcsPtr frame = header_wcs(road.images[0].cards);
  ASSERT_TRUE(frame);
  std::vector<std::array<double, 2>> pixels;
  for (double fx : {0.1, 0.5, 0.9}) {
    for (double fy : {0.1, 0.5, 0.9})
      pixels.push_back({ox + 1 + fx * (fw - 1), oy + 1 + fy * (fh - 1)});
  }
  std::vector<std::string> args = {road.dir.file("tiled/image.fits"),
                                   std::to_string(pixels.size())};
  for (const auto& [x, y] : pixels) {
    const std::array<double, 2> expected = sky(grf.get(), x, y);
    EXPECT_LT(angle_deg(sky(mosaic.get(), x, y), expected), 1e-10) << x << "," << y;
    EXPECT_LT(angle_deg(sky(frame.get(), x - ox, y - oy), expected), 1e-10) << x << "," << y;
    args.push_back(std::to_string(x));
    args.push_back(std::to_string(y));
  }
  args.insert(args.begin(), "sky");
  const ProgramResult py = skyweave::testing::run_python(
      skyweave::testing::source_dir() + "/coadd/tesssum/tests/tile_readback.py", args);
  if (py.exit_status == skyweave::testing::kPythonModuleMissing) {
    GTEST_SKIP() << "astropy is not installed";
  }
  ASSERT_EQ(py.exit_status, 0) << py.output;
  std::istringstream lines(py.output);
  for (const auto& [x, y] : pixels) {
    std::array<double, 2> read{};
    lines >> read[0] >> read[1];
    EXPECT_LT(angle_deg(read, sky(grf.get(), x, y)), 1e-10) << x << "," << y;
  }
  for (const char* name : {"tiled/image.fits", "tiled/cov.fits", "tiled/unc.fits"}) {
    EXPECT_EQ(run_program("/usr/bin/fitsverify", {"-q", road.dir.file(name)}).exit_status, 0)
        << name;
  }
}

}  // namespace
