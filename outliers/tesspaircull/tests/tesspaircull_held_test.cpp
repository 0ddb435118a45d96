// tesspaircull's held images: sparse or whole, every element comes back bit
// for bit; and a run over a mix of sparse and whole images thins as an
// independent count of the images with data and with a detection predicts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "outliers/tesspaircull/tesspaircull.h"
#include "synth/fits_readback.h"
#include "synth/regridded_frames.h"
#include "synth/seeded_random.h"
#include "synth/temp_dir.h"
#include "tests/support/run_program.h"

namespace {

using skyweave::synth::FitsImageData;
using skyweave::synth::PlacedFrame;
using skyweave::synth::TempDir;

// Comparing bits rather than floats is what makes these tests strict: as floats, a NaN never
// equals itself and -0.0 equals +0.0.
std::uint32_t bits_of(float v) { return tesspaircull_bits(v); }

float from_bits(std::uint32_t b) {
  float v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

// Makes a copy, so the result stays valid after the buffer it was taken from is swapped away or
// cleared.
std::vector<std::uint32_t> bits_of(const std::vector<float>& values) {
  std::vector<std::uint32_t> bits;
  for (float v : values) bits.push_back(bits_of(v));
  return bits;
}

// One image to hold: its size, its elements that are not +0.0 and the form it should be held in.
struct HoldCase {
  const char* what;
  int nx, ny;
  std::vector<std::pair<int, std::uint32_t>> set;  // element, bits; the rest +0.0
  bool sparse;
};

std::vector<HoldCase> hold_cases() {
  // Puts 15 of 30 elements in place, three in each row of six. The sparse limit is 30 / 4 = 7, and
  // the running count goes 3, 6, 9, so the third row passes it and the image is held whole.
  std::vector<std::pair<int, std::uint32_t>> dense;
  for (int i = 0; i < 30; i += 2) dense.push_back({i, bits_of(1.0f + static_cast<float>(i))});
  // The sparse cases aim at edges. In the 9-wide image the elements sit in the first and last
  // columns, so both the eight-element block and the single leftover column are read. In the
  // 21-wide one, 7 and 8 lie on either side of a block boundary, while 20 and 37 (row 1, column
  // 16) fall in the leftover part of their rows.
  return {
      {"all +0.0", 9, 4, {}, true},
      {"-0.0, NaN payloads, infinities, a denormal, detections",
       9,
       4,
       {{0, 0x80000000u},
        {8, 0x7fc00001u},
        {9, 0xffc12345u},
        {17, 0x7f800000u},
        {18, 0xff800000u},
        {26, 0x00000001u},
        {35, bits_of(5.5f)}},
       true},
      {"a row longer than the reading block",
       21,
       2,
       {{7, bits_of(2.0f)}, {8, bits_of(-3.0f)}, {20, bits_of(4.0f)}, {37, bits_of(1.0f)}},
       true},
      {"more than a quarter kept: held whole", 6, 5, dense, false},
  };
}

TEST(TesspaircullHeld, SparseAndWholeImagesComeBackBitForBit) {
  std::vector<float> zeros;  // shared by the cases, as in a run
  for (const HoldCase& c : hold_cases()) {
    SCOPED_TRACE(c.what);
    std::vector<float> pixels(static_cast<std::size_t>(c.nx * c.ny), 0.0f);
    for (const auto& [i, b] : c.set) pixels[static_cast<std::size_t>(i)] = from_bits(b);
    // Taken before the hold, since holding an image whole swaps its pixels out of this vector.
    const std::vector<std::uint32_t> want = bits_of(pixels);
    TesspaircullHeld held;
    // A value left over from earlier use; tesspaircull_hold must set it back to 0.
    held.negated = 7;
    tesspaircull_hold(&pixels, c.nx, c.ny, &held);
    EXPECT_EQ(held.sparse, c.sparse);
    EXPECT_EQ(held.negated, 0);
    if (c.sparse) {
      EXPECT_EQ(held.values.size(), c.set.size());
    }
    // The unfolded image may be the shared zeros buffer itself, so its bits are compared before
    // the fold back clears it.
    EXPECT_EQ(bits_of(tesspaircull_unfold(held, c.nx, c.ny, &zeros)), want);
    tesspaircull_fold_back(held, c.nx, &zeros);
    // The next case of the same size reuses the buffer without clearing it, so a single element
    // left behind would show up in that image. The first two cases are both 9 by 4 and depend on
    // this.
    for (float z : zeros) ASSERT_EQ(bits_of(z), 0u);
  }
}

// Ten images on a 30 x 26 grid: odd ones held sparse (a few detections,
// negatives, NaN and -0.0 on zeros), even ones whole (noise everywhere).
std::vector<PlacedFrame> mixed_frames() {
  // A fixed seed gives the same frames on each run, so a failing element can be reproduced.
  skyweave::synth::SeededRandom rng(77);
  std::vector<PlacedFrame> frames;
  for (int k = 0; k < 10; ++k) {
    PlacedFrame f;
    // The offsets reach at most 9 and 5, so an 18 by 16 frame always lies inside the 30 by 26
    // grid. Even frames cover grid rows 0 to 15 and odd ones rows 5 to 20, so rows 5 to 15 mix
    // both held forms.
    f.x_offset = (k * 3) % 12;
    f.y_offset = (k * 5) % 10;
    f.nx = 18;
    f.ny = 16;
    for (long i = 0; i < f.nx * f.ny; ++i) {
      // One draw picks the kind of element from separate bands: in odd frames about 6% detections,
      // 2% negatives, 1% -0.0 and 3% NaN. That is some 12% kept, well under the quarter at which
      // an image stops being sparse. Even frames take only the NaN band, over their noise.
      const double u = rng.uniform();
      float v = k % 2 == 0 ? static_cast<float>(rng.gaussian()) : 0.0f;
      if (k % 2 == 1 && u < 0.06) v = static_cast<float>(2.0 + 4.0 * rng.uniform());
      if (k % 2 == 1 && u >= 0.06 && u < 0.08) v = -3.0f;
      if (k % 2 == 1 && u >= 0.08 && u < 0.09) v = -0.0f;
      if (u >= 0.09 && u < 0.12) v = std::numeric_limits<float>::quiet_NaN();
      f.values.push_back(v);
    }
    f.uncs.assign(f.values.size(), 1.0f);
    frames.push_back(f);
  }
  return frames;
}

// The command-line words and the same limits as numbers, so the expected result is worked out
// without the program's own parsing.
struct Limits {
  const char* what;
  std::vector<std::string> args;
  int max_image;    // <= 0: off
  double max_frac;  // NaN: off
};

TEST(TesspaircullHeld, MixedSparseAndWholeImagesMatchAnIndependentCount) {
  constexpr int kW = 30, kH = 26;
  const std::vector<PlacedFrame> frames = mixed_frames();
  const double off = std::nan("");
  for (const Limits& l :
       {Limits{"-mi 2", {"-mi", "2"}, 2, off},
        Limits{"-mf 0.3 in 2x2 tiles", {"-mf", "0.3", "-tx", "15", "-ty", "13"}, 0, 0.3},
        Limits{"both", {"-mi", "3", "-mf", "0.5"}, 3, 0.5}}) {
    SCOPED_TRACE(l.what);
    TempDir dir;
    skyweave::synth::write_placed_frames(dir.path(), skyweave::synth::grf_grid(kW, kH), frames);
    std::vector<std::string> args = {"-f", "grf.tbl", "-g", "geom.tbl"};
    args.insert(args.end(), l.args.begin(), l.args.end());
    const auto r = skyweave::testing::run_program("tesspaircull", args, dir.path(), 30);
    ASSERT_EQ(r.exit_status, 0) << r.output;
    std::vector<int> p(kW * kH, 0), v(kW * kH, 0);
    // Maps a frame's element to its grid pixel. For the frame at offset (3, 5), element 20 is row
    // 1, column 2, which lands on grid row 6, column 5: 6 * 30 + 5 = 185.
    auto grf_index = [&](const PlacedFrame& f, long i) {
      return static_cast<std::size_t>((i / f.nx + f.y_offset) * kW + i % f.nx + f.x_offset);
    };
    for (const PlacedFrame& f : frames) {
      for (long i = 0; i < f.nx * f.ny; ++i) {
        const float w = f.values[static_cast<std::size_t>(i)];
        // The counts cover the whole grid before any element is judged, since a limit applies to
        // all frames at a pixel. A NaN adds to neither count: it is not data, and NaN > 0 is
        // false.
        v[grf_index(f, i)] += std::isnan(w) ? 0 : 1;
        p[grf_index(f, i)] += w > 0 ? 1 : 0;
      }
    }
    long negated_total = 0;
    for (std::size_t k = 0; k < frames.size(); ++k) {
      SCOPED_TRACE(k + 1);
      const PlacedFrame& f = frames[k];
      const FitsImageData out = skyweave::synth::read_fits_image(
          dir.file("frame_" + std::to_string(k + 1) + "_dualoutlier.fits"));
      long negated = 0;
      for (long i = 0; i < f.nx * f.ny; ++i) {
        const float w = f.values[static_cast<std::size_t>(i)];
        const int n = p[grf_index(f, i)], d = v[grf_index(f, i)];
        // w > 0 is tested first, and such an element was itself counted, so n and d are at least 1
        // and the division is sound. With the 0.3 limit, 2 detections among 7 images (0.286) are
        // flipped, while 2 among 6 (0.333) are kept.
        const bool flip = w > 0 && (l.max_image <= 0 || n <= l.max_image) &&
                          (std::isnan(l.max_frac) || static_cast<double>(n) / d <= l.max_frac);
        negated += flip ? 1 : 0;
        // A flip changes the sign bit and nothing else, so the NaN and -0.0 elements must come
        // through unchanged as well.
        ASSERT_EQ(bits_of(static_cast<float>(out.pixels[static_cast<std::size_t>(i)])),
                  bits_of(w) ^ (flip ? 0x80000000u : 0u))
            << "element " << i;
      }
      // The card counts a whole image. In the tiled case one frame can span several tiles, so this
      // also checks that the count adds up across them.
      EXPECT_EQ(skyweave::synth::keyword_long(out.cards, "NOUTLIER"), negated);
      negated_total += negated;
    }
    EXPECT_GT(negated_total, 10);  // the limits thin something in every case
  }
}

}  // namespace
