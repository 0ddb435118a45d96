// The point-source table's SNR column: the four noise models on one noise
// image and on tiles of it, each value computed here from the model's
// formula over a box found by this test's own rule; the tiles' overlaps,
// offsets and coverage lists; and the choice of estimate after the loop.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "pixcore/file.h"
#include "pixcore/object.h"
#include "pixcore/status.h"
#include "pixcore/tests/fits_image_fixtures.h"
#include "starfit/common/prf_table.h"
#include "starfit/descriptors.h"
#include "starfit/prf_readers.h"
#include "starfit/process.h"
#include "starfit/run_state.h"
#include "starfit/signal_to_noise.h"
#include "starfit/snr_box.h"
#include "starfit/tests/table_fixture.h"
#include "starfit/twoplane_transformation.h"
#include "synth/fits_frames.h"
#include "synth/prf_maps.h"
#include "synth/text_files.h"

namespace {

using namespace starfit;
using pixcore_test::captured_stdout;
using Table = MyTableOutputList;

constexpr float kBad = Table::kBadValue;

// A plane of GRF values, x fastest.
struct Grid {
  int nx = 0, ny = 0;
  std::vector<double> v;
  double at(int x, int y) const { return v[static_cast<size_t>(y) * nx + x]; }
  double& at(int x, int y) { return v[static_cast<size_t>(y) * nx + x]; }
};

Grid make_grid(int nx, int ny, double (*f)(int, int)) {
  Grid g{nx, ny, std::vector<double>(static_cast<size_t>(nx) * ny)};
  for (int y = 0; y < ny; ++y) {
    for (int x = 0; x < nx; ++x) g.at(x, y) = f(x, y);
  }
  return g;
}

// The model inputs of one estimate.
struct Inputs {
  int model = 1;
  double gain = 3.0, read_noise = 1.5, background = 4.0, conv = 2.5;
  double ratio = 1.0;  // frame over GRF pixel, both axes (tiles only)
};

// First 0-based column of a box of `w` pixels around the FITS coordinate
// x: an odd box is centred on the nearest pixel (halves toward zero), an
// even one on the pixel edge at trunc(x) + 0.5.
int box_start(double x, int w) {
  const int ix = static_cast<int>(x);
  if (w % 2 == 0) return ix - w / 2;
  const int nearest = (x - ix > 0.5) ? ix + 1 : ix;
  return nearest - 1 - w / 2;
}

// The expected SNR from the model's formula. `noise` holds the GRF noise
// (NaN outside the data), `coverage` null without coverage. The box is
// w x h GRF pixels; np the PRF's noise pixels; for tiles the box noise is
// divided by ratio^2 unless conv is 1, and model 3 counts w h / ratio^2
// pixels.
double expected_snr(const Inputs& in, const Grid& noise, const Grid* coverage, double x, double y,
                    double flux, int w, int h, double np, bool tiles) {
  const int x0 = box_start(x, w), y0 = box_start(y, h);
  double squares = 0.0, cov_sum = 0.0;
  int n = 0, cov_n = 0;
  for (int yy = y0; yy < y0 + h; ++yy) {
    for (int xx = x0; xx < x0 + w; ++xx) {
      if (xx < 0 || yy < 0 || xx >= noise.nx || yy >= noise.ny) continue;
      const double s = noise.at(xx, yy);
      if (!std::isnan(s) && s != 0.0) {
        ++n;
        squares += s * s;
      }
      if (coverage != nullptr && coverage->at(xx, yy) > 0) {
        cov_sum += coverage->at(xx, yy);
        ++cov_n;
      }
    }
  }
  const double a = cov_n > 0 ? cov_sum / cov_n : 1.0;
  const double d = (tiles && in.conv != 1.0) ? in.ratio * in.ratio : 1.0;
  const double g = in.gain, f = flux / in.conv;
  double sigma = -1.0;
  if (in.model == 0) {
    sigma = np * std::sqrt(squares) / d;  // a 1 x 1 box: the pixel's own noise
    if (n != w * h) sigma = -1.0;
  } else if (in.model == 1) {
    sigma = n == w * h ? std::sqrt(squares) / d : -1.0;
  } else if (in.model == 2) {
    sigma = n == w * h ? std::sqrt(squares / (d * d) + f / (a * g)) : -1.0;
  } else {
    const int pixels = tiles ? static_cast<int>(w * h / (in.ratio * in.ratio)) : w * h;
    const double r = in.read_noise;
    sigma = std::sqrt(pixels * std::fabs(in.background) / (g * a) + pixels * r * r / (g * g * a) +
                      f / (g * a));
  }
  if (!(sigma > 0) || !(flux > 0)) return kBad;
  return f / sigma;
}

double noise_value(int x, int y) { return 2.0 + 0.05 * x + 0.03 * y; }
double coverage_value(int x, int y) { return 1.0 + (x + 2 * y) % 3; }

class Snr : public starfit_test::TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    noise = make_grid(kNx, kNy, noise_value);
    coverage = make_grid(kNx, kNy, coverage_value);
    // One zero noise pixel: a missing pixel, not a noise of 0.
    noise.at(30, 20) = 0.0;
  }

  // The table (room for `rows` rows), then the namelist of the estimate:
  // a Gaussian PRF of 0.8 px sigma at resample factor 5 (a 5 x 5 noise
  // box) and `items`.
  void make(int rows, const std::vector<std::string>& items) {
    make_table({}, rows, 1);
    table->conversion_factor = in.conv;
    const std::string prf_image =
        image("prf.fits", 51, 51, starfit_test::gaussian(51, 51, 25, 25, 4, 4));
    const std::string map = skyweave::synth::write_prf_map(
        dir, "prfmap.tbl",
        {"\\int Number_PRF = 1", "\\int ImageX = 64", "\\int ImageY = 64",
         "\\char PRF_Filename_1 = " + prf_image},
        {{1, 64, 64, 1, 1}});
    std::vector<std::string> all = {"PRF_Map = " + map, "PRF_ResampleX_Factor = 5",
                                    "PRF_ResampleY_Factor = 5"};
    all.insert(all.end(), items.begin(), items.end());
    run_with(all);
    prf = std::make_unique<PRF_ARRAY>(PRFResampleXLabel, PRFResampleYLabel,
                                      NormalizationRadiusLabel, pixcore::kOptionalFatal);
    prf->Parse();
    Read_PRF(*prf);
    np = prf->getNoisePixels(32, 32);
    ASSERT_EQ(prf->getNoiseBoxX(32, 32), 5);
    ASSERT_EQ(prf->getNoiseBoxY(32, 32), 5);
  }

  int add_row(double x, double y, double flux, int status = 1) {
    const int row = table->row_count++;
    table->fset(static_cast<float>(x), Table::kX, row);
    table->fset(static_cast<float>(y), Table::kY, row);
    table->fset(static_cast<float>(flux), Table::kFlux, row);
    table->iset(status, Table::kStatus, row);
    table->fset(123.0f, Table::kSNR, row);
    return row;
  }
  float snr(int row) const { return table->columns[Table::kSNR].fvalues[row]; }

  // A FITS image of part of a grid: columns x0 .. x0 + w - 1, rows y0 ..;
  // with its offsets unless `offsets` is false.
  std::string tile(const std::string& name, const Grid& g, int x0, int y0, int w, int h,
                   bool offsets = true) {
    pixcore_test::FitsFixture f;
    f.axes = {w, h};
    for (int y = y0; y < y0 + h; ++y) {
      for (int x = x0; x < x0 + w; ++x) f.pixels.push_back(g.at(x, y));
    }
    if (offsets) f.int_keys = {{"OFFSET_X", x0}, {"OFFSET_Y", y0}};
    pixcore_test::write_fixture(dir.file(name), f);
    return dir.file(name);
  }
  std::string whole(const std::string& name, const Grid& g) {
    return tile(name, g, 0, 0, g.nx, g.ny, false);
  }
  // A tile list: "k name" a line.
  std::string tile_list(const std::string& name, const std::vector<std::string>& tiles) {
    std::string text;
    for (size_t k = 0; k < tiles.size(); ++k)
      text += std::to_string(k + 1) + "  " + tiles[k] + "\n";
    skyweave::synth::write_text_file(dir.file(name), text);
    return dir.file(name);
  }

  bool single(bool with_coverage) {
    if (with_coverage) {
      return table->ComputeSNR(NoiseLabel, *prf, CoverageMapLabel, nullptr, in.model, in.gain,
                               in.read_noise, in.background, 0, 0);
    }
    return table->ComputeSNR(NoiseLabel, *prf, nullptr, in.model, in.gain, in.read_noise,
                             in.background, 0, 0);
  }
  void tiled(bool with_coverage) {
    table->SetPixelRatios(in.ratio, -in.ratio);  // a mirrored axis counts as its size
    if (with_coverage) {
      table->ComputeSNR(NoiseListLabel, *prf, nullptr, TileCovListLabel, nullptr, in.model, in.gain,
                        in.read_noise, in.background, 0, 0, 32, 32);
    } else {
      table->ComputeSNR(NoiseListLabel, *prf, nullptr, nullptr, in.model, in.gain, in.read_noise,
                        in.background, 0, 0, 32, 32);
    }
  }

  static constexpr int kNx = 48, kNy = 36;
  Grid noise, coverage;
  Inputs in;
  std::unique_ptr<PRF_ARRAY> prf;
  double np = 0.0;
};

TEST(SnrBox, NearestPixelAndEvenBoxRule) {
  struct Case {
    float x;
    int nearest;
    int half_even4;  // box of 4
    int half_odd5;
  } cases[] = {
      {10.3f, 10, 1, 2}, {10.5f, 10, 1, 2}, {10.7f, 11, 2, 2},
      {11.0f, 11, 1, 2}, {-0.3f, 0, 1, 2},  {-0.7f, -1, 1, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nearest_pixel(c.x), c.nearest) << c.x;
    EXPECT_EQ(box_half_width(4, c.x), c.half_even4) << c.x;
    EXPECT_EQ(box_half_width(5, c.x), c.half_odd5) << c.x;
  }
}

// One flat-ish noise image: every model with and without coverage, at the
// centre, near the edge, over a zero pixel, with a negative flux and with
// the statuses of failed fits.
TEST_F(Snr, ModelsOnOneNoiseImage) {
  struct Row {
    double x, y, flux;
    int status;
  };
  const std::vector<Row> rows = {
      {20.3, 15.7, 500.0, 1},  // truncation would take the pixel to the right
      {21.6, 10.5, 80.0, 2},   // a half goes toward zero
      {2.2, 17.0, 300.0, 1},   // box over the left edge
      {46.9, 34.8, 300.0, 1},  // box over the far corner
      {31.0, 21.0, 300.0, 1},  // centred on the zero pixel
      {29.0, 19.0, 300.0, 1},  // the zero pixel inside the box
      {15.0, 15.0, -50.0, 1},  // negative flux
      {12.0, 8.0, 300.0, 0},   // failed fits are estimated from one image
      {12.0, 28.0, 300.0, -4}, {-3.0, 10.0, 300.0, 1},  // outside the image
  };
  for (int model = 0; model <= 3; ++model) {
    for (bool with_coverage : {false, true}) {
      SCOPED_TRACE("model " + std::to_string(model) + (with_coverage ? " with coverage" : ""));
      in.model = model;
      std::vector<std::string> items = {"NoiseFilename = " + whole("noise.fits", noise)};
      if (with_coverage) items.push_back("CoverageMap_Filename = " + whole("cov.fits", coverage));
      make(static_cast<int>(rows.size()), items);
      for (const Row& r : rows) add_row(r.x, r.y, r.flux, r.status);
      EXPECT_FALSE(single(with_coverage));
      EXPECT_EQ(table->snr_switch, 1);
      for (size_t k = 0; k < rows.size(); ++k) {
        const Row& r = rows[k];
        const int w = model == 0 ? 1 : 5;
        const double want = r.x < 0
                                ? kBad
                                : expected_snr(in, noise, with_coverage ? &coverage : nullptr, r.x,
                                               r.y, r.flux, w, w, model == 0 ? np : 1.0, false);
        EXPECT_NEAR(snr(static_cast<int>(k)), want, 2e-5 * std::fabs(want)) << "row " << k;
      }
      // The cases the table is about, stated outright.
      const bool edge_bad = model == 1 || model == 2;
      EXPECT_EQ(snr(2) == kBad, edge_bad);
      EXPECT_EQ(snr(3) == kBad, edge_bad);
      EXPECT_EQ(snr(4) == kBad, model != 3);
      EXPECT_EQ(snr(5) == kBad, edge_bad);
      EXPECT_EQ(snr(6), kBad);
      EXPECT_NE(snr(7), kBad);
      TearDown();
      SetUp();
    }
  }
}

// A position without a pixel (NaN, or beyond any grid) gets the bad value
// from either variant.
TEST_F(Snr, PositionsWithoutAPixel) {
  in.model = 3;
  const std::vector<std::string> tiles = {tile("t.fits", noise, 0, 0, kNx, kNy)};
  make(3, {"NoiseFilename = " + whole("noise.fits", noise),
           "NoiseFilenameList = " + tile_list("tiles.lst", tiles)});
  add_row(std::nan(""), 10.0, 300);
  add_row(10.0, 4e12, 300);
  add_row(-3e9, 10.0, 300);
  for (bool whole_image : {true, false}) {
    if (whole_image) {
      ASSERT_FALSE(single(false));
    } else {
      tiled(false);
    }
    for (int row = 0; row < 3; ++row) EXPECT_EQ(snr(row), kBad) << row;
  }
}

TEST_F(Snr, NoNoiseImageLeavesTheTableAlone) {
  make(1, {"NoiseFilename = " + dir.file("missing.fits")});
  add_row(10, 10, 100);
  EXPECT_TRUE(single(false));
  EXPECT_EQ(table->snr_switch, 0);
  EXPECT_EQ(snr(0), 123.0f);
}

TEST_F(Snr, CoverageImageOfAnotherSizeIsNotUsed) {
  in.model = 3;
  const Grid small = make_grid(kNx - 1, kNy, coverage_value);
  make(1, {"NoiseFilename = " + whole("noise.fits", noise),
           "CoverageMap_Filename = " + whole("cov.fits", small)});
  add_row(20.3, 15.7, 500);
  const std::string out = captured_stdout([&] { EXPECT_FALSE(single(true)); });
  EXPECT_NE(out.find("coverage map " + dir.file("cov.fits") + " is not used"), std::string::npos)
      << out;
  EXPECT_NEAR(snr(0), expected_snr(in, noise, nullptr, 20.3, 15.7, 500, 5, 5, 1, false), 1e-4);
}

// The same noise as tesssum-shaped tiles: a row of two, and below it an
// overlapping pair. At ratio 1 every row gets the whole image's SNR, boxes
// straddling tiles and lying in the overlap included; a pixel valid in
// both tiles of the pair is counted once.
TEST_F(Snr, TilesGiveTheWholeImagesSnr) {
  const std::vector<std::pair<double, double>> positions = {
      {20.3, 15.7}, {24.5, 18.4}, {22.0, 18.4}, {26.0, 25.0}, {27.0, 17.0},
      {35.0, 30.0}, {2.2, 17.0},  {46.9, 34.8}, {29.0, 19.0}, {10.0, 33.0}};
  for (int model = 0; model <= 3; ++model) {
    SCOPED_TRACE("model " + std::to_string(model));
    in.model = model;
    std::vector<std::string> tiles = {
        tile("t1.fits", noise, 0, 0, 24, 18), tile("t2.fits", noise, 24, 0, 24, 18),
        tile("t3.fits", noise, 0, 18, 30, 18), tile("t4.fits", noise, 25, 18, 23, 18)};
    make(static_cast<int>(positions.size()),
         {"NoiseFilename = " + whole("noise.fits", noise),
          "NoiseFilenameList = " + tile_list("tiles.lst", tiles)});
    for (const auto& p : positions) add_row(p.first, p.second, 400);
    ASSERT_FALSE(single(false));
    std::vector<float> whole_snr;
    for (size_t k = 0; k < positions.size(); ++k) whole_snr.push_back(snr(static_cast<int>(k)));
    tiled(false);
    EXPECT_EQ(table->snr_switch, 1);
    for (size_t k = 0; k < positions.size(); ++k) {
      EXPECT_NEAR(snr(static_cast<int>(k)), whole_snr[k], 1e-6 * std::fabs(whole_snr[k]))
          << "row " << k;
    }
    EXPECT_NE(snr(1), kBad);  // straddles all four tiles
    EXPECT_NE(snr(4), kBad);  // its missing row lies in both tiles of the pair
    TearDown();
    SetUp();
  }
}

// Tiles at a frame pixel twice the GRF's: a 10 x 10 box (an even one), the
// box noise divided by 4 unless conv is 1, model 3 counting 25 pixels;
// statuses 0 and -4 are not estimated; coverage from the holding tile.
TEST_F(Snr, TilesScaleTheBoxByThePixelRatio) {
  struct Row {
    double x, y, flux;
    int status;
  };
  const std::vector<Row> rows = {{20.3, 15.7, 500.0, 1}, {20.7, 15.2, 500.0, 1},
                                 {12.0, 10.0, 300.0, 0}, {12.0, 10.0, 300.0, -4},
                                 {12.0, 10.0, -20.0, 1}, {3.0, 3.0, 300.0, 1}};
  in.ratio = 2.0;
  for (double conv : {2.5, 1.0}) {
    for (int model = 0; model <= 3; ++model) {
      for (bool with_coverage : {false, true}) {
        SCOPED_TRACE("model " + std::to_string(model) + " conv " + std::to_string(conv) +
                     (with_coverage ? " with coverage" : ""));
        in.model = model;
        in.conv = conv;
        std::vector<std::string> items = {
            "NoiseFilenameList = " +
            tile_list("tiles.lst", {tile("t.fits", noise, 0, 0, kNx, kNy)})};
        if (with_coverage) {
          items.push_back("TileCovList_Filename = " +
                          tile_list("cov.lst", {tile("c.fits", coverage, 0, 0, kNx, kNy)}));
        }
        make(static_cast<int>(rows.size()), items);
        for (const Row& r : rows) add_row(r.x, r.y, r.flux, r.status);
        tiled(with_coverage);
        const int w = model == 0 ? 2 : 10;
        for (size_t k = 0; k < rows.size(); ++k) {
          const Row& r = rows[k];
          const double want = (r.status == 0 || r.status == -4)
                                  ? kBad
                                  : expected_snr(in, noise, with_coverage ? &coverage : nullptr,
                                                 r.x, r.y, r.flux, w, w, np, true);
          EXPECT_NEAR(snr(static_cast<int>(k)), want, 2e-5 * std::fabs(want)) << "row " << k;
        }
        EXPECT_EQ(snr(5) == kBad, model == 1 || model == 2);  // box over the edge
        TearDown();
        SetUp();
      }
    }
  }
}

// A tile without offsets cannot place a source: rows only it holds get
// the bad value and -v names the keyword; a row its neighbour holds is
// estimated there. With a tile missing from the list, the estimate stops
// before any row.
TEST_F(Snr, TilesWithoutOffsetsAreNotUsed) {
  in.model = 1;
  std::vector<std::string> tiles = {tile("t1.fits", noise, 24, 0, 24, kNy, false),
                                    tile("t2.fits", noise, 0, 0, 30, kNy)};
  make(2, {"NoiseFilenameList = " + tile_list("tiles.lst", tiles)});
  add_row(40.0, 10.0, 300);  // only in the tile without offsets
  add_row(27.0, 10.0, 300);  // in both
  pixcore::object::Stat.verbose = 1;
  const std::string out = captured_stdout([&] { tiled(false); });
  pixcore::object::Stat.verbose = 0;
  EXPECT_NE(out.find("key is not found"), std::string::npos) << out;
  EXPECT_NE(out.find("OFFSET_X"), std::string::npos) << out;
  EXPECT_EQ(snr(0), kBad);
  EXPECT_NEAR(snr(1), expected_snr(in, noise, nullptr, 27.0, 10.0, 300, 5, 5, 1, true), 1e-4);

  make(1, {"NoiseFilenameList = " + tile_list("bad.lst", {tiles[1], dir.file("missing.fits")})});
  add_row(10.0, 10.0, 300);
  tiled(false);
  EXPECT_EQ(table->snr_switch, 0);
  EXPECT_EQ(snr(0), 123.0f);
}

// A coverage list that does not match the noise list (line count, a
// tile's size, a tile's offsets) is not used: a message says so without
// -v, and every row gets the estimate without coverage.
TEST_F(Snr, MismatchedCoverageListIsNotUsed) {
  in.model = 2;
  const std::vector<std::string> noise_tiles = {tile("t1.fits", noise, 0, 0, 24, kNy),
                                                tile("t2.fits", noise, 24, 0, 24, kNy)};
  const std::string c1 = tile("c1.fits", coverage, 0, 0, 24, kNy);
  struct Case {
    std::string what;
    std::vector<std::string> coverage;
    std::string message;
  } cases[] = {
      {"one line short", {c1}, "it lists 1 tiles, the noise tile list 2"},
      {"size", {c1, tile("c2.fits", coverage, 24, 0, 23, kNy)}, "its tile 2 differs in size"},
      {"offsets",
       {c1, tile("c3.fits", coverage, 0, 0, 24, kNy)},
       "its tile 2 differs in its offsets"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make(1, {"NoiseFilenameList = " + tile_list("tiles.lst", noise_tiles),
             "TileCovList_Filename = " + tile_list("cov.lst", c.coverage)});
    add_row(30.2, 12.4, 250);
    const std::string out = captured_stdout([&] { tiled(true); });
    EXPECT_NE(out.find("coverage tile list " + dir.file("cov.lst") + " is not used"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_NEAR(snr(0), expected_snr(in, noise, nullptr, 30.2, 12.4, 250, 5, 5, 1, true), 1e-4);
  }
}

// After the loop: the single noise image first (with the coverage map
// when it opens), else the tiles with the first frame's half sizes as the
// PRF position and the geometry's pixel ratios.
TEST_F(Snr, EstimateAfterTheLoopChoosesTheNoiseInput) {
  skyweave::synth::FrameDescription frame;
  frame.nx = 65;
  frame.ny = 49;
  frame.cdelt1 = -2.0 / 3600.0;
  frame.cdelt2 = 2.0 / 3600.0;
  skyweave::synth::write_frame(dir.file("frame.fits"), frame);
  skyweave::synth::FrameDescription grf;
  grf.nx = kNx;
  grf.ny = kNy;
  skyweave::synth::write_frame(dir.file("grf.fits"), grf);
  skyweave::synth::write_text_file(dir.file("images.lst"), dir.file("frame.fits") + "\n");
  const std::string noise_file = whole("noise.fits", noise);
  const std::string cov_file = whole("cov.fits", coverage);
  const std::string tiles = tile_list("tiles.lst", {tile("t.fits", noise, 0, 0, kNx, kNy)});
  struct Case {
    std::vector<std::string> items;
    bool tiles, coverage;
  } cases[] = {
      {{"NoiseFilename = " + noise_file, "NoiseFilenameList = " + tiles}, false, false},
      {{"NoiseFilename = " + noise_file, "CoverageMap_Filename = " + cov_file}, false, true},
      {{"NoiseFilenameList = " + tiles, "CoverageMap_Filename = " + cov_file}, true, false},
  };
  in.model = 3;
  for (const Case& c : cases) {
    std::vector<std::string> items = c.items;
    items.push_back("GRF_Filename = " + dir.file("grf.fits"));
    items.push_back("ImageListName = " + dir.file("images.lst"));
    make(1, items);
    add_row(20.3, 15.7, 500);
    // As Process::Parse leaves them.
    USE_PHOTERR_FOR_SNR = 3;
    GAIN_FOR_SNR = in.gain;
    READN_FOR_SNR = in.read_noise;
    AVGBKG_FOR_SNR = in.background;
    Process process = MakeProcess();
    TwoPlane_Transformation geometry(UseRefinedPointingLabel, 1);
    geometry.InitializeGRF(GRFLabel);
    pixcore::File images(ImageListLabel, pixcore::kRequired);
    images.Parse();
    images.Open("r");
    geometry.ComputePixelRatio(images);
    EstimateSignalToNoise(*table, images, *prf, geometry, process);
    EXPECT_DOUBLE_EQ(std::fabs(table->PixelRatioX()), 2.0);
    in.ratio = c.tiles ? 2.0 : 1.0;
    const int w = c.tiles ? 10 : 5;
    EXPECT_NEAR(snr(0),
                expected_snr(in, noise, c.coverage ? &coverage : nullptr, 20.3, 15.7, 500, w, w, 1,
                             c.tiles),
                1e-4);
    TearDown();
    SetUp();
  }
}

}  // namespace
