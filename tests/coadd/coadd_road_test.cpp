// The co-addition road on 8 dithered frames with SIP distortion and
// uncertainty images: refgrid makes the grid, tesswarp regrids, tesssum
// co-adds into 6 tiles. From tesswarp's files alone the test co-adds with
// its own loops, in double, and every tile pixel agrees; the boxes of the
// regridded-frame fixtures are those tesswarp gives the same frames.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "synth/fits_readback.h"
#include "synth/synthsky.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/coadd/coadd_road.h"
#include "tests/support/geometry/regridded_box.h"
#include "tests/support/run_program.h"
#include "tests/support/tables/tarn_readback.h"
#include "tests/support/warp_outputs.h"

namespace {

using skyweave::synth::FitsImageData;
using skyweave::synth::read_fits_image;
using skyweave::synth::TempDir;
using skyweave::testing::agrees;
using skyweave::testing::co_add;
using skyweave::testing::ProgramResult;
using skyweave::testing::Road;
using skyweave::testing::road_spec;
using skyweave::testing::run_program;
using skyweave::testing::Weights;

// Pairs a set of tesssum options with the weighting co_add must use to reproduce it; the two have
// to be changed together.
struct RunCase {
  const char* what;
  Weights weights;
  std::vector<std::string> options;
  bool uncertainty;  // uncertainty tiles written
};

TEST(CoaddRoad, TilesAgreeWithAnIndependentCoAdd) {
  Road road;
  ASSERT_EQ(road.rows.size(), 8u);
  const std::vector<RunCase> cases = {
      {"-u -uu -c",
       Weights::kInverseVariance,
       {"-u", "uncs.lst", "-uu", "-c", "covs.lst", "-tu", "unc_tiles.lst"},
       true},
      {"-c", Weights::kCoverage, {"-c", "covs.lst"}, false},
      {"plain mean", Weights::kPlain, {}, false},
  };
  for (const RunCase& c : cases) {
    // The integer divisions can leave up to two columns and one row over. Six tiles are still
    // expected, and the pixel count after the loops shows whether their sizes add up to the whole
    // grid.
    std::vector<std::string> args = {"-f",  "grf.tbl",
                                     "-g",  "geom.tbl",
                                     "-to", "t.tbl",
                                     "-ti", "t.map",
                                     "-tx", std::to_string(road.nx / 3),
                                     "-ty", std::to_string(road.ny / 2)};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProgramResult r = run_program("tesssum", args, road.dir.path());
    ASSERT_EQ(r.exit_status, 0) << c.what << "\n" << r.output;
    const auto table = skyweave::testing::read_int_rows(road.dir.file("t.tbl"), 5);
    EXPECT_EQ(table.keywords.at("NumTiles"), "6") << c.what;
    long checked = 0, differ = 0;
    for (std::size_t t = 0; t < table.rows.size(); ++t) {
      const auto& [id, w, h, ox, oy] = table.rows[t];
      // The table names the image tile; cutting the 11 characters of "_Image.fits" leaves the stem
      // that its coverage and uncertainty tiles share.
      const std::string stem = road.dir.file(table.texts[t].substr(0, table.texts[t].size() - 11));
      const FitsImageData image = read_fits_image(stem + "_Image.fits");
      const FitsImageData cov = read_fits_image(stem + "_Cov.fits");
      FitsImageData unc;
      // The other cases request no uncertainty tiles, so unc stays empty and the comparison below
      // must not index it.
      if (c.uncertainty) unc = read_fits_image(stem + "_Unc.fits");
      for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
          // Tile pixels are counted from the tile's own corner, while co_add takes grid pixels:
          // column 2 of a tile with x offset 35 is grid column 37.
          const std::array<double, 3> e = co_add(road, c.weights, i + ox, j + oy);
          const long at = j * w + i;
          const bool ok = agrees(image.pixels[at], e[0]) && agrees(cov.pixels[at], e[1]) &&
                          (!c.uncertainty || agrees(unc.pixels[at], e[2]));
          // The increment runs for each mismatch but only the first three are printed: 50 bad
          // pixels give three messages and a final count of 50.
          if (!ok && differ++ < 3) {
            ADD_FAILURE() << c.what << ": tile " << id << " pixel " << i << "," << j << " image "
                          << image.pixels[at] << " vs " << e[0] << ", coverage " << cov.pixels[at]
                          << " vs " << e[1];
          }
          ++checked;
        }
      }
    }
    EXPECT_EQ(checked, static_cast<long>(road.nx) * road.ny) << c.what;  // every tile written
    EXPECT_EQ(differ, 0) << c.what;
  }
}

// A fixture placed by the shared box rule stands where tesswarp put the
// same SIP frame.
TEST(CoaddRoad, FixtureBoxesAreTesswarpsBoxes) {
  Road road;
  const auto grf = skyweave::testing::read_tarn_keywords(road.dir.file("grf.tbl"));
  // The box rule needs the same grid that tesswarp was given, so its size and WCS come from this
  // road's own GRF table and not from fixed numbers.
  skyweave::synth::FrameDescription grid;
  grid.form = skyweave::synth::LinearForm::kCdeltCrota;
  grid.nx = road.nx;
  grid.ny = road.ny;
  grid.ra = std::stod(grf.at("CRVAL1"));
  grid.dec = std::stod(grf.at("CRVAL2"));
  grid.crpix1 = std::stod(grf.at("CRPIX1"));
  grid.crpix2 = std::stod(grf.at("CRPIX2"));
  grid.cdelt1 = std::stod(grf.at("CDELT1"));
  grid.cdelt2 = std::stod(grf.at("CDELT2"));
  grid.crota2 = std::stod(grf.at("CROTA2"));
  // Must be the spec that Road used by default above; frames made from another one would not
  // correspond to the rows of geom.tbl.
  const auto frames = synth_frames(road_spec());
  for (std::size_t k = 0; k < frames.size(); ++k) {
    const skyweave::synth::GeometryRow box = skyweave::testing::regridded_box(frames[k], grid);
    // Geometry ids start at 1, so frame k has id k + 1. The values follow the column order of
    // road.rows, which lets one comparison cover id, size and offsets exactly.
    const std::array<int, 5> expected = {static_cast<int>(k + 1), box.nx, box.ny, box.x_offset,
                                         box.y_offset};
    EXPECT_EQ(road.rows[k], expected) << "frame " << k + 1;
  }
}

}  // namespace
