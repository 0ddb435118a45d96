// The average, the star image and the status-list sentences in-process.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pixcore/fits_output_image.h"
#include "pixcore/tests/test_support.h"
#include "pointsource/respbuild/respbuild.h"
#include "pointsource/respbuild/tests/grid_reference.h"
#include "synth/fits_readback.h"
#include "synth/temp_dir.h"

namespace {

using respbuild::ImageStack;

// Checks the averaging, the star image and the status sentences by calling them directly, with
// grids filled by hand so that each expected pixel can be worked out on paper. The averaging tests
// build a stack, set the output size and pass three images to AveragePRF, then read the pixels
// from memory. Tests that need parameters set the static Buffer, Argc and Argv of pixcore::object
// first, since parsing reads them from there.
char const* kPrf[] = {"P", "p", "P"};
char const* kSigma[] = {"S", "s", "S"};
char const* kCoverage[] = {"C", "c", "C"};

class AverageTest : public pixcore_test::PixcoreTest {};

// A stack of usable stamps whose grids of the given sizes hold `fill(s, e)`.
void grids(ImageStack& stack, const std::vector<int>& sizes,
           double (*fill)(size_t stamp, size_t element)) {
  // The stamps are single zero pixels because the grids set below replace whatever would be
  // computed from them.
  std::vector<std::vector<float>> pixels(sizes.size(), std::vector<float>(1, 0.0f));
  respbuild_test::fill_stack(stack, pixels, std::vector<std::pair<int, int>>(sizes.size(), {1, 1}));
  for (size_t s = 0; s < sizes.size(); ++s) {
    stack.prf_x[s] = stack.prf_y[s] = sizes[s];
    const size_t n = static_cast<size_t>(sizes[s] * sizes[s]);
    stack.prf[s].resize(n);
    for (size_t e = 0; e < n; ++e) stack.prf[s][e] = fill(s, e);
    stack.prf_cov[s].assign(n, 1);
    // The output must be at least as large as the largest grid; a test may raise it further after
    // this call.
    stack.out_prf_x = std::max(stack.out_prf_x, sizes[s]);
    stack.out_prf_y = std::max(stack.out_prf_y, sizes[s]);
  }
}

struct Outputs {
  pixcore::FitsOutputImage prf{kPrf, pixcore::kPixelFloat, pixcore::kOptionalQuiet};
  pixcore::FitsOutputImage sigma{kSigma, pixcore::kPixelFloat, pixcore::kOptionalQuiet};
  pixcore::FitsOutputImage coverage{kCoverage, pixcore::kPixelInt, pixcore::kOptionalQuiet};
};

// The smaller grid is centred in the larger: (45 - 41) / 2 = 2, so it covers output pixels 2 to 42
// and leaves a border two wide to the larger grid alone.
TEST_F(AverageTest, GridsOfTwoSizesAndTheCoverage) {
  ImageStack stack;
  grids(stack, {41, 45}, [](size_t s, size_t) { return s == 0 ? 1.0 : 3.0; });
  // Two samples of the small grid touched by a repaired pixel.
  stack.prf_cov[0][0] = stack.prf_cov[0][20 * 41 + 20] = 0;
  Outputs out;
  stack.AveragePRF(out.prf, out.sigma, out.coverage);
  ASSERT_EQ(out.prf.getX(), 45);
  ASSERT_EQ(out.prf.getY(), 45);
  for (int y = 0; y < 45; ++y) {
    for (int x = 0; x < 45; ++x) {
      const size_t i = static_cast<size_t>(y * 45 + x);
      const bool outer = x < 2 || y < 2 || x > 42 || y > 42;
      EXPECT_FLOAT_EQ(out.prf.fdata[i], outer ? 3.0f : 2.0f) << x << "," << y;
      // Values 1 and 3 give a mean of 2 and a sigma of 1; in the border a single value gives a
      // sigma of 0.
      EXPECT_FLOAT_EQ(out.sigma.fdata[i], outer ? 0.0f : 1.0f) << x << "," << y;
      const bool touched = (x == 2 && y == 2) || (x == 22 && y == 22);
      EXPECT_EQ(out.coverage.idata[i], outer ? 1 : (touched ? 1 : 2)) << x << "," << y;
    }
  }
}

// A requested width of 80 is raised to 81, which leaves (81 - 73) / 2 = 4 empty columns on each
// side of the grid. With 80 the margins could not be equal.
TEST_F(AverageTest, AnEvenLeastSizeGivesAnOddOutputWithEveryPixelWritten) {
  skyweave::synth::TempDir d;
  const std::string list = d.file("images.lst");
  std::FILE* f = std::fopen(list.c_str(), "w");
  std::fclose(f);
  ImageStack stack;
  grids(stack, {73}, [](size_t, size_t e) { return 1.0 + static_cast<double>(e); });
  std::string namelist = " PRF_ResampleX_Factor = 4 ,\n PRF_ResampleY_Factor = 4 ,\n PRF_X = 80\n";
  // Buffer points into the local string, which therefore has to outlive the parsing.
  pixcore::object::Buffer = namelist.data();
  pixcore_test::Argv argv({"respbuild", "-i", list});
  pixcore::object::Argc = argv.argc();
  pixcore::object::Argv = argv.argv();
  ImageStack parsed(respbuild::stack_descriptors(), pixcore::kRequired);
  parsed.Parse();
  ASSERT_EQ(parsed.out_prf_x, 81);
  // Only the width was requested, so the height stays at 73, the size of the grid.
  stack.out_prf_x = std::max(73, parsed.out_prf_x);
  Outputs out;
  stack.AveragePRF(out.prf, out.sigma, out.coverage);
  ASSERT_EQ(out.prf.getX(), 81);
  for (int y = 0; y < 73; ++y) {
    for (int x = 0; x < 81; ++x) {
      const size_t i = static_cast<size_t>(y * 81 + x);
      const bool inside = x >= 4 && x < 77;
      // Each element holds its own index plus 1, so a shifted or transposed copy fails, and a 0
      // can only come from the margin.
      EXPECT_FLOAT_EQ(out.prf.fdata[i], inside ? 1.0f + static_cast<float>(y * 73 + x - 4) : 0.0f)
          << x << "," << y;
      EXPECT_EQ(out.coverage.idata[i], inside ? 1 : 0);
    }
  }
}

// Both sizes give 19 samples but start differently: 73 / 2 = 36 leaves remainder 0 on division by
// 4, and 75 / 2 = 37 leaves 1.
TEST_F(AverageTest, TheStarImageTakesTheWholePixelOffsets) {
  struct Case {
    int size;
    int first;  // output pixel of the star image's first column
  };
  for (const Case& c : {Case{73, 0}, Case{75, 1}}) {
    SCOPED_TRACE(c.size);
    skyweave::synth::TempDir d;
    ImageStack stack;
    stack.out_prf_x = stack.out_prf_y = c.size;
    stack.resample_x = stack.resample_y = 4;
    std::vector<float> prf(static_cast<size_t>(c.size * c.size));
    // The period of 97 divides neither grid size, so neighbouring rows differ and a wrong starting
    // row or column changes the result.
    for (size_t i = 0; i < prf.size(); ++i) prf[i] = 1.0f + static_cast<float>(i % 97);
    pixcore_test::Argv argv({"respbuild", "-star", d.file("star.fits")});
    pixcore::object::Argc = argv.argc();
    pixcore::object::Argv = argv.argv();
    ASSERT_TRUE(stack.WriteStar(prf.data(), respbuild::kStarFile));
    const auto star = skyweave::synth::read_fits_image(d.file("star.fits"));
    ASSERT_EQ(star.nx(), 19);
    ASSERT_EQ(star.ny(), 19);
    double sum = 0;
    for (int y = c.first; y < c.size; y += 4)
      for (int x = c.first; x < c.size; x += 4) sum += prf[static_cast<size_t>(y * c.size + x)];
    for (int j = 0; j < 19; ++j) {
      for (int l = 0; l < 19; ++l) {
        const double expected =
            prf[static_cast<size_t>((c.first + 4 * j) * c.size + c.first + 4 * l)] / sum;
        EXPECT_NEAR(star.pixels[static_cast<size_t>(j * 19 + l)], expected, 1e-7);
      }
    }
  }
  // A PRF that does not sum to a positive value there: no star image.
  skyweave::synth::TempDir d;
  ImageStack stack;
  stack.out_prf_x = stack.out_prf_y = 5;
  stack.resample_x = stack.resample_y = 1;
  std::vector<float> prf(25, 0.0f);
  pixcore_test::Argv argv({"respbuild", "-star", d.file("star.fits")});
  pixcore::object::Argc = argv.argc();
  pixcore::object::Argv = argv.argv();
  // All 25 samples are 0, so the sum is not positive and the call returns before it creates a
  // file.
  EXPECT_FALSE(stack.WriteStar(prf.data(), respbuild::kStarFile));
  EXPECT_FALSE(std::filesystem::exists(d.file("star.fits")));
}

// Pixel numbers are stored as -(16 + pixel), so -61 gives pixel 45 and -23 gives pixel 7. Flag 3
// carries both outlier bits and must get the joint sentence, which is why that test comes before
// the single ones.
TEST_F(AverageTest, StatusSentencesInTheirOrderOfTests) {
  struct Case {
    int nan, flag;
    std::string sentence;
  };
  const std::vector<Case> cases = {
      {4, 0, "image #3 a.fits has too many NaNs"},
      {8, 0, "image #3 a.fits has a NaN in the central box"},
      {-(16 + 45), 0, "image #3 a.fits; couldn't replace NaN in pixel 45"},
      {0, -(16 + 7), "image #3 a.fits; couldn't replace outlier - NaN in pixel 7"},
      {0, 16, "image #3 a.fits has an unusable star"},
      {0, 32, "image #3 a.fits has too many outliers"},
      {0, 8, "image #3 a.fits has an outlier in the central box"},
      {0, 3, "image #3 a.fits has a sigma outlier and a chi2 outlier"},
      {0, 2, "image #3 a.fits has a chi2 outlier"},
      {0, 1, "image #3 a.fits has a sigma outlier"},
      {0, 0, "image #3 a.fits was used for prf estimation"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(respbuild::status_sentence(3, "a.fits", c.nan, c.flag), c.sentence);
  }
}

}  // namespace
