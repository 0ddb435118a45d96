// The propagated uncertainty against the scatter it predicts: 100 seeded
// realisations of three aligned frames with sigma 1, 2 and 4, co-added with
// inverse-variance weights; over the realisations the co-added values
// scatter by the uncertainty tile's value.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "synth/fits_readback.h"
#include "synth/regridded_frames.h"
#include "synth/seeded_random.h"
#include "synth/temp_dir.h"
#include "tests/support/run_program.h"

namespace {

using skyweave::synth::PlacedFrame;

// Packs many independent trials into one tesssum run by placing them as separate blocks on one
// grid, three noisy frames stacked in each block. The run writes one image tile and one
// uncertainty tile. For each pixel position within a block, the test takes the sample variance
// over the blocks and divides it by the squared uncertainty the tile predicts. The mean of these
// ratios must have a square root close to 1.
constexpr int kBlock = 16;   // each realisation: 16 x 16 pixels
constexpr int kAcross = 10;  // 10 x 10 realisations side by side
constexpr int kGrid = kBlock * kAcross;

TEST(TesssumUncertainty, ScatterOverRealisationsMatchesTheUncertaintyTile) {
  skyweave::synth::TempDir dir;
  skyweave::synth::SeededRandom rng(2024);
  std::vector<PlacedFrame> frames;
  for (int r = 0; r < kAcross * kAcross; ++r) {
    for (double sigma : {1.0, 2.0, 4.0}) {
      PlacedFrame f;
      // Block r sits at column r % 10 and row r / 10: r = 23 starts at pixel (48, 32).
      f.x_offset = (r % kAcross) * kBlock;
      f.y_offset = (r / kAcross) * kBlock;
      f.nx = f.ny = kBlock;
      for (int i = 0; i < kBlock * kBlock; ++i) {
        f.values.push_back(static_cast<float>(50.0 + sigma * rng.gaussian()));
      }
      f.uncs.assign(f.values.size(), static_cast<float>(sigma));
      frames.push_back(f);
    }
  }
  skyweave::synth::write_placed_frames(dir.path(), skyweave::synth::grf_grid(kGrid, kGrid), frames);
  const auto r =
      skyweave::testing::run_program("tesssum",
                                     {"-f", "grf.tbl", "-g", "geom.tbl", "-to", "t.tbl", "-ti",
                                      "t.map", "-u", "uncs.lst", "-uu", "-tu", "unc_tiles.lst"},
                                     dir.path());
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const auto image = skyweave::synth::read_fits_image(dir.file("coadd_Tile_001_Image.fits"));
  const auto unc = skyweave::synth::read_fits_image(dir.file("coadd_Tile_001_Unc.fits"));
  double pooled = 0.0;
  for (int j = 0; j < kBlock; ++j) {
    for (int i = 0; i < kBlock; ++i) {
      double sum = 0.0, squares = 0.0;
      const int n = kAcross * kAcross;
      for (int b = 0; b < n; ++b) {
        // The inverse of the placement above: for b = 23 this reads grid row 32 + j, column 48 +
        // i.
        const double v =
            image.pixels[((b / kAcross) * kBlock + j) * kGrid + (b % kAcross) * kBlock + i];
        sum += v;
        squares += v * v;
      }
      // Dividing by n - 1 keeps the variance unbiased, since the mean comes from the same 100
      // values.
      const double variance = (squares - sum * sum / n) / (n - 1);
      const double predicted = unc.pixels[j * kGrid + i];
      // 1 / sqrt(1.3125) is about 0.873.
      ASSERT_NEAR(predicted, 1.0 / std::sqrt(1.0 + 1.0 / 4 + 1.0 / 16), 1e-6);
      pooled += variance / (predicted * predicted);
    }
  }
  // 256 positions with 99 degrees of freedom each give a relative standard error near 0.0044, so
  // 0.03 leaves more than six of them.
  EXPECT_NEAR(std::sqrt(pooled / (kBlock * kBlock)), 1.0, 0.03);
}

}  // namespace
