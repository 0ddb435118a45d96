// rejectcheck's figures on a field of three frames that all hold one star,
// with one hit in the second frame: the star's light on rejected pixels
// (away from the hit) against the light the three frames hold, and the
// hit's light on pixels left alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "harness/rejectcheck.h"
#include "synth/fits_frames.h"
#include "synth/tarn_tables.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

namespace {

using skyweave::synth::FrameDescription;
using skyweave::synth::MaskBits;

constexpr double kSigma = 1.6;
constexpr int kFrames = 3;
// The star's position in frame k, dithered by whole and half pixels.
double star_x(int k) { return 16.3 + 0.5 * k; }
double star_y(int k) { return 15.8 - 1.0 * k; }

// The share of a unit Gaussian in the FITS pixel (ix, iy) (1-based).
double share(double x, double y, long ix, long iy) {
  const double k = 1.0 / (kSigma * std::sqrt(2.0));
  auto axis = [k](double c, long i) {
    return 0.5 * (std::erf((i + 0.5 - c) * k) - std::erf((i - 0.5 - c) * k));
  };
  return axis(x, ix) * axis(y, iy);
}

class RejectcheckTest : public ::testing::Test {
 protected:
  // Frames whose headers put the star at (star_x(k), star_y(k)); the hit
  // sits at FITS pixel (6, 25) of frame 2. `flags[k]` are frame k's mask
  // values.
  RejectionFigures measure(const std::vector<std::vector<MaskBits>>& flags, long bits) {
    std::vector<std::string> frames, masks;
    for (int k = 0; k < kFrames; ++k) {
      FrameDescription f;
      f.nx = f.ny = 32;
      f.crpix1 = 16.5 + 0.5 * k;
      f.crpix2 = 16.0 - 1.0 * k;
      frames.push_back(dir.file("frame_" + std::to_string(k + 1) + ".fits"));
      masks.push_back(dir.file("rmask_" + std::to_string(k + 1) + ".fits"));
      skyweave::synth::write_frame(frames.back(), f);
      skyweave::synth::write_mask(masks.back(), f, flags[static_cast<size_t>(k)], 8);
      if (k == 0) {
        double ra = 0, dec = 0;
        skyweave::synth::frame_pixel_to_sky(f, star_x(0), star_y(0), &ra, &dec);
        write_table("stars.tbl", {{"ra", "double"}, {"dec", "double"}, {"flux", "double"}},
                    {fixed(ra), fixed(dec), "1000"});
      }
    }
    write_table("hits.tbl", {{"frame", "int"}, {"x", "double"}, {"y", "double"}}, {"2", "6", "25"});
    skyweave::synth::write_list_file(dir.file("frames.lst"), frames);
    skyweave::synth::write_list_file(dir.file("masks.lst"), masks);
    RejectionInputs in;
    in.stars = dir.file("stars.tbl");
    in.star_sigma = kSigma;
    in.hits = dir.file("hits.tbl");
    in.frames = dir.file("frames.lst");
    in.masks = dir.file("masks.lst");
    in.bits = bits;
    return measure_rejection(in);
  }

  // A table of one row.
  void write_table(const std::string& name,
                   const std::vector<std::pair<std::string, std::string>>& columns,
                   std::vector<std::string> cells) {
    skyweave::synth::TarnTableSpec t;
    for (const auto& c : columns) t.columns.emplace_back(c.first, 0, c.second);
    t.rows.emplace_back(std::move(cells));
    skyweave::synth::write_tarn_table(dir, name, t);
  }
  static std::string fixed(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.10f", v);
    return text;
  }

  skyweave::synth::TempDir dir;
};

// The star's peak pixel flagged in frame 3 and the hit's pixel in frame 2:
// the star loses its peak pixel's share of the three frames' light, the
// hit keeps only the light that falls beyond its pixel.
TEST_F(RejectcheckTest, TheStarLosesItsFlaggedPixelAndTheHitGoes) {
  const long px = std::lround(star_x(2)), py = std::lround(star_y(2));
  const RejectionFigures r = measure({{}, {{5, 24, 2}}, {{px - 1, py - 1, 4}}}, 7);
  EXPECT_EQ(r.stars, 1);
  EXPECT_EQ(r.worst_frames, 3);
  // The star's light inside each frame is all of it: it sits far from the edges.
  EXPECT_NEAR(r.worst_loss, 100.0 * share(star_x(2), star_y(2), px, py) / kFrames, 1e-6);
  EXPECT_EQ(r.star_pixels, 1);
  ASSERT_EQ(r.above.size(), 1u);
  EXPECT_EQ(r.hits, 1);
  // What is left is the hit's light beyond its pixel (a Gaussian of 0.15 px).
  const double in_pixel = std::erf(0.5 / (0.15 * std::sqrt(2.0)));
  EXPECT_NEAR(r.hit_left, 100.0 * (1.0 - in_pixel * in_pixel), 1e-9);
}

// Mask values without the bits asked for reject nothing: the star keeps
// all its light and the hit all of its own.
TEST_F(RejectcheckTest, OtherBitsRejectNothing) {
  const long px = std::lround(star_x(2)), py = std::lround(star_y(2));
  const RejectionFigures r = measure({{}, {{5, 24, 8}}, {{px - 1, py - 1, 8}}}, 7);
  EXPECT_EQ(r.worst_loss, 0.0);
  EXPECT_TRUE(r.above.empty());
  EXPECT_NEAR(r.hit_left, 100.0, 1e-9);
  EXPECT_NEAR(r.median_hit_left, 100.0, 1e-9);
}

}  // namespace
