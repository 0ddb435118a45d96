// The mask road end to end: ten dithered 16-bit masks with seeded bits
// 0-3 (some pixels 0, some with bit 15) co-added by tesssumflag in 2 x 2
// tiles and in one tile, and joined by tessjoinflag. The joined cubes and
// single-plane masks equal, at every GRF pixel, a prediction made here
// from the masks placed on the GRF by their offsets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "synth/fits_readback.h"
#include "synth/regridded_masks.h"
#include "synth/temp_dir.h"
#include "tests/support/run_program.h"

namespace {

using skyweave::synth::PlacedMask;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;

constexpr long kGrid = 40;
constexpr int kMinNumber = 2;
constexpr float kMinFraction = 0.3f;

struct Prediction {
  std::vector<int> counts, fractions;  // 4 planes of kGrid^2
  std::vector<int> single;             // kGrid^2
};

// Q, Q0 and M of every GRF pixel from the masks that cover it, then the
// three encodings.
Prediction predict(const std::vector<PlacedMask>& masks) {
  const std::size_t n = static_cast<std::size_t>(kGrid * kGrid);
  Prediction p{std::vector<int>(4 * n), std::vector<int>(4 * n), std::vector<int>(n)};
  for (long y = 0; y < kGrid; ++y) {
    for (long x = 0; x < kGrid; ++x) {
      std::vector<int> stack;
      for (const PlacedMask& m : masks) {
        const long i = x - m.x_offset, j = y - m.y_offset;
        if (i >= 0 && i < m.nx && j >= 0 && j < m.ny) stack.push_back(m.values[j * m.nx + i]);
      }
      const std::size_t at = static_cast<std::size_t>(y * kGrid + x);
      for (int b = 0; b < 4; ++b) {
        int q = 0, q0 = 0, marked = 0;
        for (int v : stack) {
          q += v > 0;
          q0 += v >= 0;
          marked += v >= 0 && ((v >> b) & 1);
        }
        p.counts[b * n + at] = marked > 255 ? 255 : marked;
        if (q > 0) {
          const float f = static_cast<float>(marked) / static_cast<float>(q);
          const float w = 100.0f * f;
          p.fractions[b * n + at] = w == 0.0f ? 0 : w < 100.0f ? static_cast<int>(w + 1.0f) : 101;
        }
        if (q0 > 0 && marked >= kMinNumber &&
            static_cast<float>(marked) / static_cast<float>(q0) >= kMinFraction) {
          p.single[at] |= 1 << b;
        }
      }
    }
  }
  return p;
}

void run(const TempDir& dir, const std::string& program, const std::vector<std::string>& args) {
  const ProgramResult r = skyweave::testing::run_program(program, args, dir.path(), 20);
  ASSERT_EQ(r.exit_status, 0) << program << "\n" << r.output;
}

// One tesssumflag run and the joins of its lists; the joined files are
// <prefix>.fits (the cube) and <prefix>_sp.fits (the single-plane mask).
void road(const TempDir& dir, const std::string& prefix, std::vector<std::string> more) {
  std::vector<std::string> args = {
      "-f", "grf.tbl", "-g",  "geom.tbl", "-to",  prefix + ".tbl", "-ti",          prefix + ".map",
      "-b", "15",      "-mp", "-o",       prefix, "-sp",           prefix + "_sp", "-mn",
      "2",  "-mf",     "0.3"};
  args.insert(args.end(), more.begin(), more.end());
  run(dir, "tesssumflag", args);
  for (const std::string& p : {prefix, prefix + "_sp"}) {
    run(dir, "tessjoinflag", {"-f", "grf.tbl", "-g", p + "_Tiles_List", "-o", p + ".fits"});
  }
}

void expect_planes(const std::string& path, const std::vector<int>& expected, long planes) {
  SCOPED_TRACE(path);
  const auto image = skyweave::synth::read_fits_image(path);
  ASSERT_EQ(image.nx(), kGrid);
  ASSERT_EQ(image.ny(), kGrid);
  ASSERT_EQ(image.nz(), planes);
  int wrong = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (image.pixels[i] != expected[i] && ++wrong <= 5) {
      ADD_FAILURE() << "element " << i << ": " << image.pixels[i] << ", predicted " << expected[i];
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(MaskRoad, JoinedTilesEqualThePrediction) {
  TempDir dir;
  const auto masks = skyweave::synth::seeded_masks(
      skyweave::synth::MaskSetSpec{kGrid, 30, 10, 4, 0.3, 0.2, 0.05, 11});
  skyweave::synth::write_placed_masks(dir.path(), skyweave::synth::grf_grid(kGrid, kGrid), masks);
  const Prediction p = predict(masks);
  // The fixture reaches every case: fractions of 0, between and 101,
  // counts above 1, single-plane bits set and clear.
  auto has = [](const std::vector<int>& v, auto test) {
    return std::any_of(v.begin(), v.end(), test);
  };
  EXPECT_TRUE(has(p.fractions, [](int b) { return b == 101; }));
  EXPECT_TRUE(has(p.fractions, [](int b) { return b > 0 && b < 101; }));
  EXPECT_TRUE(has(p.counts, [](int b) { return b > 2; }));
  EXPECT_TRUE(has(p.single, [](int b) { return b == 15; }));
  EXPECT_TRUE(has(p.single, [](int b) { return b != 15 && b != 0; }));
  road(dir, "four", {"-tx", "20", "-ty", "20"});
  road(dir, "four_fr", {"-tx", "20", "-ty", "20", "-fr"});
  road(dir, "one", {});
  road(dir, "one_fr", {"-fr"});
  for (const char* prefix : {"four", "one"}) {
    expect_planes(dir.file(std::string(prefix) + ".fits"), p.counts, 4);
    expect_planes(dir.file(std::string(prefix) + "_fr.fits"), p.fractions, 4);
    expect_planes(dir.file(std::string(prefix) + "_sp.fits"), p.single, 1);
  }
}

}  // namespace
