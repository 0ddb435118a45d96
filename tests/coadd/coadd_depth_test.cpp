// tessdepth on the co-addition road: the depth mosaic that tessjoin makes of
// tessdepth's tile table, over tesswarp's regridded dithered SIP frames,
// against a count of the regridded frames' valid pixels made here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "synth/fits_readback.h"
#include "tests/coadd/coadd_road.h"
#include "tests/support/run_program.h"
#include "tests/support/tables/tarn_readback.h"

namespace {

using skyweave::synth::FitsImageData;
using skyweave::testing::ProgramResult;
using skyweave::testing::Road;
using skyweave::testing::run_program;

// Frames placed by their geometry rows: how many hold a non-NaN value at
// every GRF pixel.
std::vector<double> direct_count(const Road& road) {
  std::vector<double> count(static_cast<std::size_t>(road.nx) * road.ny, 0.0);
  for (std::size_t k = 0; k < road.rows.size(); ++k) {
    const auto& [id, w, h, ox, oy] = road.rows[k];
    for (int j = 0; j < h; ++j) {
      for (int i = 0; i < w; ++i) {
        if (std::isnan(road.images[k].pixels[static_cast<std::size_t>(j) * w + i])) continue;
        count[static_cast<std::size_t>(j + oy) * road.nx + (i + ox)] += 1.0;
      }
    }
  }
  return count;
}

// Tiles small enough that the grid's empty corners get tiles of their own.
TEST(CoaddDepth, JoinedDepthMosaicEqualsAnIndependentCount) {
  const Road road;
  ASSERT_EQ(road.rows.size(), 8u);
  ProgramResult r = run_program(
      "tessdepth",
      {"-f", "grf.tbl", "-g", "geom.tbl", "-to", "depth.tbl", "-tx", "8", "-ty", "8", "-o", "covg"},
      road.dir.path());
  ASSERT_EQ(r.exit_status, 0) << r.output;
  r = run_program("tessjoin", {"-f", "grf.tbl", "-g", "depth.tbl", "-o", "depth.fits"},
                  road.dir.path());
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const FitsImageData mosaic = skyweave::synth::read_fits_image(road.dir.file("depth.fits"));
  ASSERT_EQ(mosaic.nx(), road.nx);
  ASSERT_EQ(mosaic.ny(), road.ny);

  const std::vector<double> count = direct_count(road);
  std::vector<bool> written(count.size(), false);
  for (const auto& [id, w, h, ox, oy] :
       skyweave::testing::read_int_rows(road.dir.file("depth.tbl"), 5).rows) {
    for (int j = oy; j < oy + h; ++j) {
      for (int i = ox; i < ox + w; ++i) written[static_cast<std::size_t>(j) * road.nx + i] = true;
    }
  }
  long differ = 0, unwritten = 0, deepest = 0;
  std::vector<float> nonzero;
  for (std::size_t k = 0; k < count.size(); ++k) {
    const double v = mosaic.pixels[k];
    unwritten += !written[k];
    const bool ok = written[k] ? v == count[k] : std::isnan(v) && count[k] == 0.0;
    if (!ok && differ++ < 3) ADD_FAILURE() << "pixel " << k << ": " << v << " vs " << count[k];
    if (count[k] != 0.0) nonzero.push_back(static_cast<float>(count[k]));
    deepest = std::max(deepest, static_cast<long>(count[k]));
  }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(unwritten, 0) << road.nx << " x " << road.ny;  // corner tiles without a valid pixel
  EXPECT_GE(deepest, 4);                                   // the frames overlap

  // MINCOV, MAXCOV and MEDCOV of the mosaic, from its nonzero values.
  std::sort(nonzero.begin(), nonzero.end());
  const std::size_t n = nonzero.size();
  const float median = n % 2 ? nonzero[n / 2] : (nonzero[n / 2 - 1] + nonzero[n / 2]) * 0.5f;
  const double expected[] = {nonzero.front(), nonzero.back(), median};
  const char* keys[] = {"MINCOV", "MAXCOV", "MEDCOV"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(skyweave::synth::keyword_double(mosaic.cards, keys[i]).value_or(-1.0), expected[i])
        << keys[i];
  }
}

}  // namespace
