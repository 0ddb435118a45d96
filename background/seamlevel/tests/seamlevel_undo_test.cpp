// seamlevel's combined table applied by offsetpeel and undone by
// offsetpile: a two-cluster run with a disconnected frame, whose table runs
// cluster by cluster and lists the disconnected frame after cluster 1.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "background/seamlevel/tests/seamlevel_fixture.h"
#include "synth/fits_readback.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

namespace {

using skyweave::synth::read_fits_image;

// The gap between |x|, rounded to single precision, and the next larger float. At 1.0 this is
// 2^-23, about 1.2e-7, and it doubles with each power of two.
double float_spacing(double x) {
  const float f = static_cast<float>(std::fabs(x));
  return std::nextafter(f, INFINITY) - f;
}

TEST(SeamlevelUndo, OffsetpeelMatchesTheCorrectedFramesAndOffsetpileUndoesIt) {
  skyweave::synth::TempDir dir;
  seamtest::SkySpec spec;
  spec.frames = {{0, 0, 100, 100, 3.0},   {50, 0, 100, 100, -1.0},  {500, 500, 100, 100, 7.0},
                 {0, 50, 100, 100, 0.5},  {50, 50, 100, 100, -2.5}, {800, 0, 100, 100, 1.5},
                 {850, 0, 100, 100, -0.7}};
  spec.sigma = 1.0;
  const seamtest::SkySet set = seamtest::write_sky_set(dir.path(), spec);
  const auto level =
      skyweave::testing::run_program("seamlevel",
                                     {"-i", set.regridded_list, "-d", set.regridded_list, "-u",
                                      set.unc_list, "-t", "off.tbl", "-o", "c"},
                                     set.dir, 60);
  ASSERT_EQ(level.exit_status, 0) << level.output;
  const auto rows = seamtest::read_offset_table(set.dir + "/off.tbl");
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[4].image_id, 3);  // the disconnected frame after cluster 1
  std::vector<double> offset(7, 0.0);
  // The table runs 1, 2, 4, 5, 3, 6, 7, so its rows are put back into list order by id. The third
  // row, for instance, belongs to image 4 and goes to index 3.
  for (const auto& r : rows) offset[static_cast<std::size_t>(r.image_id - 1)] = r.offset;

  const auto peel = skyweave::testing::run_program(
      "offsetpeel", {"-i", set.regridded_list, "-t", "off.tbl", "-o", "p"}, set.dir, 30);
  ASSERT_EQ(peel.exit_status, 0) << peel.output;
  std::vector<std::string> peeled;
  for (std::size_t k = 0; k < 7; ++k) {
    // Everything after the last slash. Without a slash rfind returns npos, and adding 1 wraps to
    // 0, which keeps the whole name.
    const std::string base = set.regridded[k].substr(set.regridded[k].rfind('/') + 1);
    // Collected in the order of the input list, so that position k in peeled.lst still means image
    // k + 1 of the table when offsetpile reads it.
    peeled.push_back(set.dir + "/p_" + base);
    const auto mine = read_fits_image(peeled.back());
    const auto theirs = read_fits_image(set.dir + "/c_" + base);
    ASSERT_EQ(mine.pixels.size(), theirs.pixels.size());
    // A sample of the pixels. The step 97 has no factor in common with the frame width of 100, so
    // the samples move through the columns.
    for (std::size_t i = 0; i < mine.pixels.size(); i += 97) {
      const double x = mine.pixels[i];
      // Allows one part in 100,000 of the offset plus two float steps at the pixel's own value.
      EXPECT_NEAR(x, theirs.pixels[i], 1e-5 * std::fabs(offset[k]) + 2.0 * float_spacing(x))
          << base << " pixel " << i;
    }
  }
  skyweave::synth::write_list_file(set.dir + "/peeled.lst", peeled);
  const auto pile = skyweave::testing::run_program(
      "offsetpile", {"-i", "peeled.lst", "-t", "off.tbl", "-o", "b"}, set.dir, 30);
  ASSERT_EQ(pile.exit_status, 0) << pile.output;
  for (std::size_t k = 0; k < 7; ++k) {
    const std::string base = set.regridded[k].substr(set.regridded[k].rfind('/') + 1);
    const auto back = read_fits_image(set.dir + "/b_p_" + base);
    const auto input = read_fits_image(set.regridded[k]);
    ASSERT_EQ(back.pixels.size(), input.pixels.size());
    for (std::size_t i = 0; i < back.pixels.size(); ++i) {
      const double x = input.pixels[i];
      // Handled before the comparison, since a difference with NaN satisfies no bound. An
      // undefined input pixel has to come back undefined.
      if (std::isnan(x)) {
        EXPECT_TRUE(std::isnan(back.pixels[i]));
        continue;
      }
      // The peeled value x - offset was stored in single precision too, so the spacing is taken at
      // the larger of the two magnitudes. With x = 1 and an offset of 100 the stored value is -99,
      // and the step there, about 7.6e-6, limits what can be restored.
      const double spacing = float_spacing(std::max(std::fabs(x), std::fabs(x - offset[k])));
      ASSERT_LE(std::fabs(back.pixels[i] - x), spacing) << base << " pixel " << i;
    }
  }
}

}  // namespace
