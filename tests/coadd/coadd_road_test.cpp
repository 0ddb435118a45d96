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

#include "tests/synth/fits_readback.h"
#include "tests/support/geometry/regridded_box.h"
#include "tests/support/run_program.h"
#include "tests/support/warp_outputs.h"
#include "tests/support/tables/tarn_readback.h"
#include "tests/synth/temp_dir.h"
#include "tests/synth/text_files.h"
#include "tools/synthsky.h"

namespace {

using skyweave::synth::FitsImageData;
using skyweave::testing::ProgramResult;
using skyweave::synth::read_fits_image;
using skyweave::testing::run_program;
using skyweave::synth::TempDir;

SynthSpec road_spec() {
  SynthSpec s;
  s.frames = 8;
  s.size = 64;
  s.step_arcsec = 22.0;
  s.stars = 30;
  s.noise_sigma = 2.0;
  s.spike_frame = -1;
  return s;
}

// The regridded frames of one tesswarp run, as files and geometry rows.
struct Road {
  TempDir dir;
  int nx = 0, ny = 0;  // the grid
  std::vector<FitsImageData> images, uncs, covs;
  std::vector<std::array<int, 5>> rows;

  Road() {
    synth_write_dataset(road_spec(), dir.file("data"));
    ProgramResult r = run_program("refgrid", {"-i", "data/frames.tbl", "-o", "grf.tbl"}, dir.path());
    EXPECT_EQ(r.exit_status, 0) << r.output;
    r = skyweave::testing::run_tesswarp(dir, {"-id", "data/frames.lst", "-iu", "data/uncs.lst",
                                              "-fi", "grf.tbl", "-o", "interp", "-c", "cov", "-g",
                                              "geom.tbl"});
    EXPECT_EQ(r.exit_status, 0) << r.output;
    const auto grf = skyweave::testing::read_tarn_keywords(dir.file("grf.tbl"));
    nx = std::stoi(grf.at("NAXIS1"));
    ny = std::stoi(grf.at("NAXIS2"));
    rows = skyweave::testing::read_int_rows(dir.file("geom.tbl"), 5).rows;
    std::string covs_text, uncs_text;
    for (int i = 0; i < road_spec().frames; ++i) {
      const std::string root = synth_frame_name(i).substr(0, synth_frame_name(i).size() - 5);
      const skyweave::testing::WarpOutputs out =
          skyweave::testing::read_outputs(dir, root, synth_unc_name(i), false);
      images.push_back(out.image);
      uncs.push_back(out.unc);
      covs.push_back(out.cov);
      covs_text += "interp_" + root + "_cov.fits\n";
      uncs_text += "interp_unc_" + synth_unc_name(i) + "\n";
    }
    skyweave::synth::write_text_file(dir.file("covs.lst"), covs_text);
    skyweave::synth::write_text_file(dir.file("uncs.lst"), uncs_text);
  }
};

enum class Weights { kInverseVariance, kCoverage, kPlain };

// The co-added image, coverage and uncertainty of GRF pixel (x, y), from
// the regridded files in geometry order.
std::array<double, 3> co_add(const Road& road, Weights weights, int x, int y) {
  double signal = 0, weight = 0, coverage = 0;
  int used = 0;
  for (std::size_t k = 0; k < road.rows.size(); ++k) {
    const auto& [id, w, h, ox, oy] = road.rows[k];
    const int i = x - ox, j = y - oy;
    if (i < 0 || j < 0 || i >= w || j >= h) continue;
    const double v = road.images[k].pixels[j * w + i];
    const double s = weights == Weights::kInverseVariance ? road.uncs[k].pixels[j * w + i] : 1.0;
    if (std::isnan(v) || std::isnan(s) || s == 0.0) continue;
    const double c = weights == Weights::kPlain ? 1.0 : road.covs[k].pixels[j * w + i];
    const double wk = weights == Weights::kInverseVariance ? c / (s * s) : c;
    signal += v * wk;
    weight += wk;
    coverage += c;
    ++used;
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (used == 0) return {nan, 0.0, nan};
  return {signal / weight, coverage, 1.0 / std::sqrt(weight)};
}

bool agrees(double actual, double expected) {
  if (std::isnan(expected) || std::isnan(actual)) return std::isnan(expected) && std::isnan(actual);
  return std::fabs(actual - expected) <= 2e-6 * std::fabs(expected) + 1e-30;
}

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
      {"-u -uu -c", Weights::kInverseVariance,
       {"-u", "uncs.lst", "-uu", "-c", "covs.lst", "-tu", "unc_tiles.lst"}, true},
      {"-c", Weights::kCoverage, {"-c", "covs.lst"}, false},
      {"plain mean", Weights::kPlain, {}, false},
  };
  for (const RunCase& c : cases) {
    std::vector<std::string> args = {"-f", "grf.tbl", "-g", "geom.tbl", "-to", "t.tbl", "-ti",
                                     "t.map", "-tx", std::to_string(road.nx / 3), "-ty",
                                     std::to_string(road.ny / 2)};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProgramResult r = run_program("tesssum", args, road.dir.path());
    ASSERT_EQ(r.exit_status, 0) << c.what << "\n" << r.output;
    const auto table = skyweave::testing::read_int_rows(road.dir.file("t.tbl"), 5);
    EXPECT_EQ(table.keywords.at("NumTiles"), "6") << c.what;
    long checked = 0, differ = 0;
    for (std::size_t t = 0; t < table.rows.size(); ++t) {
      const auto& [id, w, h, ox, oy] = table.rows[t];
      const std::string stem = road.dir.file(table.texts[t].substr(0, table.texts[t].size() - 11));
      const FitsImageData image = read_fits_image(stem + "_Image.fits");
      const FitsImageData cov = read_fits_image(stem + "_Cov.fits");
      FitsImageData unc;
      if (c.uncertainty) unc = read_fits_image(stem + "_Unc.fits");
      for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
          const std::array<double, 3> e = co_add(road, c.weights, i + ox, j + oy);
          const long at = j * w + i;
          const bool ok = agrees(image.pixels[at], e[0]) && agrees(cov.pixels[at], e[1]) &&
                          (!c.uncertainty || agrees(unc.pixels[at], e[2]));
          if (!ok && differ++ < 3) {
            ADD_FAILURE() << c.what << ": tile " << id << " pixel " << i << "," << j
                          << " image " << image.pixels[at] << " vs " << e[0] << ", coverage "
                          << cov.pixels[at] << " vs " << e[1];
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
  const auto frames = synth_frames(road_spec());
  for (std::size_t k = 0; k < frames.size(); ++k) {
    const skyweave::synth::GeometryRow box = skyweave::testing::regridded_box(frames[k], grid);
    const std::array<int, 5> expected = {static_cast<int>(k + 1), box.nx, box.ny, box.x_offset,
                                         box.y_offset};
    EXPECT_EQ(road.rows[k], expected) << "frame " << k + 1;
  }
}

}  // namespace
