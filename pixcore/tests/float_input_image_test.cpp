// The float input image: integration time, normalisation, NaN replacement,
// mean subtraction, data range, mean and variance.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "pixcore/float_input_image.h"
#include "pixcore/tests/fits_image_fixtures.h"
#include "pixcore/tests/test_support.h"
#include "synth/temp_dir.h"

namespace {

using namespace pixcore;
using pixcore_test::FitsFixture;
using pixcore_test::literal;
using pixcore_test::write_fixture;

// Each test writes a one-row FITS file, reads it back through FloatInputImage and checks the
// pixels or the values derived from them. ReadImage has to come first, since it fills the buffer
// that normalisation, validation and mean subtraction then change in place. The mean and variance
// are kept in the image once computed, so the order of calls matters. NaN stands for a missing
// pixel and is checked with isnan, because NaN never compares equal, even to itself.
const double kNan = std::numeric_limits<double>::quiet_NaN();

class PixcoreFloatImage : public pixcore_test::PixcoreTest {
 protected:
  skyweave::synth::TempDir dir;

  // A 16-bit file (read as float) or float file of the given pixels.
  std::string write(const std::string& name, std::vector<double> pixels, int bitpix = -32,
                    std::vector<pixcore_test::KeyCard> keys = {},
                    std::vector<std::pair<std::string, long>> int_keys = {}) {
    FitsFixture f;
    f.bitpix = bitpix;
    // The size is taken before the pixels are moved below; afterwards the vector no longer tells
    // the count.
    f.axes = {static_cast<long>(pixels.size()), 1};
    f.pixels = std::move(pixels);
    f.keys = std::move(keys);
    f.int_keys = std::move(int_keys);
    write_fixture(dir.file(name), f);
    return dir.file(name);
  }
};

// Returns a copy, so a later change to the image does not alter it. The image must already hold
// data, as fdata is read without a check.
std::vector<float> pixels_of(FloatInputImage& image) {
  return std::vector<float>(image.fdata, image.fdata + image.getNumPixels());
}

TEST_F(PixcoreFloatImage, IntegrationTimeNormalisation) {
  const std::string path = write("t.fits", {100, kNan, -50, 7}, -32, {}, {{"T_INT", 50}});
  FloatInputImage image(path.c_str(), kRequired);
  image.ReadImage();
  EXPECT_EQ(image.data_type, kPixelFloat);
  EXPECT_EQ(image.getIntegrationTime(), 50);
  image.IntegrationTimeNormalization();
  const std::vector<float> p = pixels_of(image);
  EXPECT_FLOAT_EQ(p[0], 2.0f);
  EXPECT_TRUE(std::isnan(p[1]));
  EXPECT_FLOAT_EQ(p[2], -1.0f);
  // The expected value uses the reciprocal in double precision and is narrowed to float last: 7 *
  // 0.02 = 0.14.
  EXPECT_FLOAT_EQ(p[3], static_cast<float>(7 * (1.0 / 50)));
}

TEST_F(PixcoreFloatImage, SixteenBitFilesAreHeldAsFloats) {
  const std::string path = write("s.fits", {-32768, 3}, 16);
  FloatInputImage image(path.c_str(), kRequired);
  image.ReadImage();
  EXPECT_EQ(image.data_type, kPixelFloat);
  // In a 16-bit file the pixel value -32768 is read as NaN, while 3 comes through unchanged.
  EXPECT_TRUE(std::isnan(image.fdata[0]));
  EXPECT_EQ(image.fdata[1], 3.0f);
}

TEST_F(PixcoreFloatImage, WithoutIntegrationTime) {
  const std::string path = write("n.fits", {1, 2});
  // The file has no T_INT. At the quiet level this is not an error, so the test can go on in its
  // own process.
  FloatInputImage image(path.c_str(), kOptionalQuiet);
  image.ReadImage();
  ASSERT_TRUE(image.haveData());
  image.IntegrationTimeNormalization();
  EXPECT_EQ(pixels_of(image), (std::vector<float>{1, 2}));
  EXPECT_EQ(image.getIntegrationTime(), 0);  // level 0: reported with -v only
  EXPECT_EQ(object::Stat.code, 0u);
  // The death test matches standard error only, so standard output is redirected there. The flush
  // comes first to keep earlier buffered text out of the match. Reaching exit(0) fails the test,
  // because code 64 is expected.
  EXPECT_EXIT(
      {
        FloatInputImage required(path.c_str(), kRequired);
        required.ReadImage();
        std::fflush(stdout);
        dup2(2, 1);
        required.getIntegrationTime();
        std::exit(0);
      },
      ::testing::ExitedWithCode(64),
      literal("did not do integration time normalization, integration time isn't set"));
  // A time of 0 counts as no time, even at the required level: the pixels stay 1 and 2 instead of
  // being divided by zero.
  const std::string zero = write("z.fits", {1, 2}, -32, {}, {{"T_INT", 0}});
  FloatInputImage zero_time(zero.c_str(), kRequired);
  zero_time.ReadImage();
  zero_time.IntegrationTimeNormalization();
  EXPECT_EQ(pixels_of(zero_time), (std::vector<float>{1, 2}));
}

TEST_F(PixcoreFloatImage, AFractionalIntegrationTimeIsNotTruncated) {
  const std::string path = write("f.fits", {1, 2}, -32, {{"T_INT", 50.5}});
  FloatInputImage quiet(path.c_str(), kOptionalQuiet);
  quiet.ReadImage();
  // Truncation to 50 would have scaled the pixels to 0.02 and 0.04. The cell stays unset instead,
  // and the pixels are left alone.
  EXPECT_FALSE(quiet.integration_time->have_value);
  quiet.IntegrationTimeNormalization();
  EXPECT_EQ(pixels_of(quiet), (std::vector<float>{1, 2}));
  // At the required level the program ends inside ReadImage, before any normalisation is asked
  // for.
  EXPECT_EXIT(
      {
        FloatInputImage image(path.c_str(), kRequired);
        std::fflush(stdout);
        dup2(2, 1);
        image.ReadImage();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0x55),
      literal("integration time T_INT is not a whole number: 50.5"));
  // A real-valued card is accepted when its value is whole: 40.0 gives 40.
  const std::string whole = write("w.fits", {1, 2}, -32, {{"T_INT", 40.0}});
  FloatInputImage image(whole.c_str(), kRequired);
  image.ReadImage();
  EXPECT_EQ(image.getIntegrationTime(), 40);
}

TEST_F(PixcoreFloatImage, StatisticsTable) {
  struct Row {
    std::vector<double> pixels;
    float mean, variance, min, max;
  };
  // The variance divides by the pixel count, not the count less one: 30/4 - 2.5 * 2.5 = 1.25. The
  // mean skips NaN, so the second row gives 6/3 = 2. A NaN in first place makes the whole range
  // NaN, whereas a later one is passed over.
  const std::vector<Row> rows = {
      {{1, 2, 3, 4}, 2.5f, 1.25f, 1, 4},
      {{1, 2, kNan, 3}, 2.0f, std::nanf(""), 1, 3},  // the second moment keeps NaN
      {{kNan, 5, 1}, 3.0f, std::nanf(""), std::nanf(""), std::nanf("")},
  };
  for (size_t k = 0; k < rows.size(); ++k) {
    const Row& r = rows[k];
    FloatInputImage image(write("st" + std::to_string(k) + ".fits", r.pixels).c_str(), kRequired);
    image.ReadImage();
    EXPECT_FLOAT_EQ(image.getMean(), r.mean) << k;
    const float v = image.getVariance();
    if (std::isnan(r.variance)) {
      EXPECT_TRUE(std::isnan(v)) << k;
    } else {
      EXPECT_FLOAT_EQ(v, r.variance) << k;
    }
    // Recomputing the first row would now give a mean of 1009/4 = 252.25 instead of 2.5.
    image.fdata[0] = 1000;  // stored values are not recomputed
    EXPECT_FLOAT_EQ(image.getMean(), r.mean) << k;
    if (!std::isnan(r.variance)) {
      EXPECT_FLOAT_EQ(image.getVariance(), r.variance) << k;
    }
    // It also restores the first pixel from the file; otherwise the 1000 would show up as the
    // maximum.
    image.ReadImage();  // a fresh read starts the statistics again
    image.FindDataRange();
    if (std::isnan(r.min)) {
      EXPECT_TRUE(std::isnan(image.data_min) && std::isnan(image.data_max)) << k;
    } else {
      EXPECT_EQ(image.data_min, r.min) << k;
      EXPECT_EQ(image.data_max, r.max) << k;
    }
  }
}

TEST_F(PixcoreFloatImage, ValidationAndMeanSubtraction) {
  FloatInputImage image(write("v.fits", {1, 2, kNan, 3}).c_str(), kRequired);
  image.ReadImage();
  image.ValidateInput();
  // NaN is replaced by the mean of the other pixels, (1 + 2 + 3)/3 = 2.
  EXPECT_EQ(pixels_of(image), (std::vector<float>{1, 2, 2, 3}));
  FloatInputImage sub(write("m.fits", {1, 3}).c_str(), kRequired);
  sub.ReadImage();
  sub.MeanSubtractData();
  EXPECT_EQ(pixels_of(sub), (std::vector<float>{-1, 1}));
  // The stored mean follows the shifted data: it was 2 before the subtraction and is 0 after it.
  EXPECT_EQ(sub.mean, 0.0f);
  FloatInputImage zero(write("z.fits", {-1, 1}).c_str(), kRequired);
  zero.ReadImage();
  zero.MeanSubtractData();  // mean 0: nothing changes
  EXPECT_EQ(pixels_of(zero), (std::vector<float>{-1, 1}));
}

}  // namespace
