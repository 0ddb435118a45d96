// The FITS reader: requested pixel type against BITPIX, scaled and unsigned
// integer files, cubes, files without two axes, open modes, keywords and
// the bad-pixel limits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "pixcore/fits_image.h"
#include "pixcore/tests/fits_image_fixtures.h"
#include "pixcore/tests/test_support.h"
#include "synth/temp_dir.h"

namespace {

using namespace pixcore;
using pixcore_test::FitsFixture;
using pixcore_test::literal;
using pixcore_test::write_fixture;

// Writes small FITS files with known pixels and checks what FitsInputImage makes of them. A test
// puts its files into its temporary directory with write_fixture, builds a reader from a name, a
// requested type and a failure policy, and calls ReadImage, which opens the file itself when
// needed. expect_pixels then compares the result as doubles through pixel, so one list of expected
// values serves whichever typed buffer was filled. Failures are checked from two sides: a
// kRequired reader has to end the process, observed in an EXPECT_EXIT child, while a
// kOptionalQuiet reader has to return without data.
const double kNan = std::numeric_limits<double>::quiet_NaN();

class PixcoreFitsImage : public pixcore_test::PixcoreTest {
 protected:
  // GoogleTest builds a new fixture object for each test, so the two tests that write u16.fits
  // each go through a dir of their own.
  skyweave::synth::TempDir dir;
};

// Takes the first typed pointer that is set. The short buffer is the fallback and also serves
// images held as kPixelByte. The image must have data and i must be in range; neither is checked
// here, which is why expect_pixels asserts both first.
double pixel(Image& image, int i) {
  if (image.ddata) return image.ddata[i];
  if (image.fdata) return image.fdata[i];
  if (image.idata) return image.idata[i];
  return image.sdata[i];
}

// Equality is exact, with no tolerance, so expected values must already carry any float rounding.
// The ASSERT lines leave only this helper: after a failed one the calling test carries on.
void expect_pixels(Image& image, const std::vector<double>& want, const std::string& what) {
  ASSERT_TRUE(image.haveData()) << what;
  ASSERT_EQ(image.getNumPixels(), static_cast<int>(want.size())) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    const double got = pixel(image, static_cast<int>(i));
    // NaN compares unequal to itself, so an expected blank needs its own test.
    if (std::isnan(want[i]))
      EXPECT_TRUE(std::isnan(got)) << what << " #" << i;
    else
      EXPECT_EQ(got, want[i]) << what << " #" << i;
  }
}

// One read: bitpix picks the file, requested goes to the reader (0 asks for the file's own type),
// held is the data_type expected afterwards, and pixels are the expected values as doubles. held
// can differ from requested: 8-bit data asked for as short stays kPixelByte.
struct TypeRow {
  int bitpix;
  int requested;
  int held;
  std::vector<double> pixels;
};

// Conversions differ by source. Going from 32 bits to short, 70000 wraps to 70000 - 65536 = 4464,
// whereas 1e10 from a double file is clamped to 32767 or INT_MAX, and 2.7 is truncated to 2.
// Blanks are translated, not narrowed: INT_MIN has 16 zero low bits, yet it must arrive as -32768,
// as NaN does. An 8-bit 0 stays an ordinary value.
TEST_F(PixcoreFitsImage, RequestedTypeAgainstBitpix) {
  const std::vector<std::pair<int, std::vector<double>>> files = {
      {8, {0, 200, 255}},     {16, {-32768, 5, 300}},   {32, {INT_MIN, 70000, -3}},
      {-32, {2.7, kNan, -1}}, {-64, {2.7, kNan, 1e10}},
  };
  // One file per BITPIX is written up front; the rows below find it again through the same "b" +
  // BITPIX name.
  for (const auto& f : files) {
    FitsFixture fixture;
    fixture.bitpix = f.first;
    fixture.axes = {3, 1};
    fixture.pixels = f.second;
    write_fixture(dir.file("b" + std::to_string(f.first) + ".fits"), fixture);
  }
  // 2.7 has no exact float form, so a value that has passed through float must equal the rounded
  // one, even when read into doubles. 1e10 needs no such care because float holds it exactly.
  const double f27 = static_cast<float>(2.7);
  const std::vector<TypeRow> rows = {
      {8, 0, kPixelByte, {0, 200, 255}},
      {8, kPixelShort, kPixelByte, {0, 200, 255}},
      {8, kPixelByte, kPixelByte, {0, 200, 255}},
      {8, kPixelInt, kPixelInt, {0, 200, 255}},
      {8, kPixelFloat, kPixelFloat, {0, 200, 255}},
      {8, kPixelDouble, kPixelDouble, {0, 200, 255}},
      {16, 0, kPixelShort, {-32768, 5, 300}},
      {16, kPixelShort, kPixelShort, {-32768, 5, 300}},
      {16, kPixelInt, kPixelInt, {INT_MIN, 5, 300}},
      {16, kPixelFloat, kPixelFloat, {kNan, 5, 300}},
      {16, kPixelDouble, kPixelDouble, {kNan, 5, 300}},
      {32, 0, kPixelInt, {INT_MIN, 70000, -3}},
      {32, kPixelShort, kPixelShort, {-32768, 4464, -3}},
      {32, kPixelByte, kPixelByte, {-32768, 4464, -3}},
      {32, kPixelFloat, kPixelFloat, {kNan, 70000, -3}},
      {32, kPixelDouble, kPixelDouble, {kNan, 70000, -3}},
      {-32, 0, kPixelFloat, {f27, kNan, -1}},
      {-32, kPixelDouble, kPixelDouble, {f27, kNan, -1}},
      {-32, kPixelInt, kPixelInt, {2, INT_MIN, -1}},
      {-32, kPixelShort, kPixelShort, {2, -32768, -1}},
      {-64, 0, kPixelDouble, {2.7, kNan, 1e10}},
      {-64, kPixelFloat, kPixelFloat, {f27, kNan, 1e10f}},
      {-64, kPixelInt, kPixelInt, {2, INT_MIN, INT_MAX}},
      {-64, kPixelShort, kPixelShort, {2, -32768, 32767}},
  };
  for (const TypeRow& r : rows) {
    const std::string what =
        "BITPIX " + std::to_string(r.bitpix) + " as " + std::to_string(r.requested);
    FitsInputImage image(dir.file("b" + std::to_string(r.bitpix) + ".fits").c_str(), r.requested,
                         kRequired);
    image.ReadImage();
    EXPECT_EQ(image.data_type, r.held) << what;
    EXPECT_EQ(image.getX(), 3);
    EXPECT_EQ(image.getY(), 1);
    EXPECT_EQ(image.getNumFrames(), 1);
    EXPECT_EQ(image.getDataPlane(), kPlaneAll);
    expect_pixels(image, r.pixels, what);
  }
}

// With BZERO 32768 the physical values 40000, 0 and 65535 are stored as 7232, -32768 and 32767.
// Physical 0 therefore has the same raw bits as the usual 16-bit blank; it must stay 0 while the
// file has no BLANK keyword and turn into NaN once it has one.
TEST_F(PixcoreFitsImage, UnsignedAndScaledIntegersAreReadStraightIntoWideTypes) {
  FitsFixture unsigned16;
  unsigned16.bitpix = 16;
  unsigned16.bzero = 32768;
  unsigned16.axes = {3, 1};
  unsigned16.pixels = {40000, 0, 65535};
  write_fixture(dir.file("u16.fits"), unsigned16);
  for (int type : {kPixelFloat, kPixelDouble, kPixelInt}) {
    FitsInputImage image(dir.file("u16.fits").c_str(), type, kRequired);
    image.ReadImage();
    EXPECT_EQ(image.data_type, type);
    expect_pixels(image, {40000, 0, 65535}, "unsigned 16 as " + std::to_string(type));
  }
  // With a BLANK keyword, blank pixels of such a read become blanks.
  unsigned16.blank = true;
  write_fixture(dir.file("u16blank.fits"), unsigned16);  // physical 0 is the raw BLANK
  FitsInputImage blanks(dir.file("u16blank.fits").c_str(), kPixelFloat, kRequired);
  blanks.ReadImage();
  expect_pixels(blanks, {40000, kNan, 65535}, "unsigned 16 with BLANK");
  // No pixels are given here, because the fixture would write them as physical values; the raw
  // ones follow in a second step.
  FitsFixture scaled;
  scaled.bitpix = 16;
  scaled.keys = {{"BSCALE", 0.5}};
  scaled.axes = {2, 1};
  write_fixture(dir.file("scaled.fits"), scaled);
  {
    // Raw 16-bit values 3 and -7 scaled by 0.5.
    skyweave::FitsFile f;
    int status = 0;
    fits_open_file(f.out(), dir.file("scaled.fits").c_str(), READWRITE, &status);
    // Turns scaling off for this handle only. With the header's BSCALE of 0.5 in force, CFITSIO
    // would store 3 as 6, and the reader would return 3 instead of 1.5.
    fits_set_bscale(f.get(), 1.0, 0.0, &status);
    short raw[2] = {3, -7};
    fits_write_img(f.get(), TSHORT, 1, 2, raw, &status);
    ASSERT_EQ(status, 0);
  }
  FitsInputImage scaled_image(dir.file("scaled.fits").c_str(), kPixelDouble, kRequired);
  scaled_image.ReadImage();
  expect_pixels(scaled_image, {1.5, -3.5}, "BSCALE 0.5");
}

// 40000 exceeds the short maximum of 32767. An exit status keeps only the low 8 bits, so of
// 0x291000 | NUM_OVERFLOW (412, or 0x19C) the parent sees 0x9C. Death tests match stderr only,
// hence the dup2 of stdout onto it, after a flush that sends earlier buffered text to the old
// stdout. The final exit(0) makes the test fail if ReadImage returns.
TEST_F(PixcoreFitsImage, UnsignedSixteenRequestedAsShortFailsLoudly) {
  FitsFixture unsigned16;
  unsigned16.bitpix = 16;
  unsigned16.bzero = 32768;
  unsigned16.axes = {2, 1};
  unsigned16.pixels = {40000, 1};
  write_fixture(dir.file("u16.fits"), unsigned16);
  const std::string name = dir.file("u16.fits");
  EXPECT_EXIT(
      {
        FitsInputImage image(name.c_str(), kPixelShort, kRequired);
        std::fflush(stdout);
        dup2(2, 1);
        image.ReadImage();
        std::exit(0);
      },
      ::testing::ExitedWithCode((0x291000 | NUM_OVERFLOW) & 0xFF), literal("couldn't read image"));
  FitsInputImage quiet(name.c_str(), kPixelShort, kOptionalQuiet);
  quiet.ReadImage();
  EXPECT_FALSE(quiet.haveData());  // no clipped pixels passed on
}

// The file holds 12 pixels in three planes; only the first 2 x 2 = 4 may arrive, and the frame
// count must say 1, not 3.
TEST_F(PixcoreFitsImage, ACubeYieldsItsFirstPlane) {
  FitsFixture cube;
  cube.bitpix = -32;
  cube.axes = {2, 2, 3};
  cube.pixels = {1, 2, 3, 4, 10, 20, 30, 40, 100, 200, 300, 400};
  write_fixture(dir.file("cube.fits"), cube);
  FitsInputImage image(dir.file("cube.fits").c_str(), 0, kRequired);
  image.ReadImage();
  EXPECT_EQ(image.getNumFrames(), 1);
  expect_pixels(image, {1, 2, 3, 4}, "cube");
}

// Covers NAXIS 1 and NAXIS 0, the latter from an empty axes list with no pixels written. The
// policy decides the outcome: no data for the quiet reader, exit status 0x49 for the required one.
TEST_F(PixcoreFitsImage, FilesWithoutTwoAxesAreReported) {
  FitsFixture line;
  line.axes = {5};
  line.pixels = {1, 2, 3, 4, 5};
  write_fixture(dir.file("line.fits"), line);
  FitsFixture empty;
  empty.axes = {};
  write_fixture(dir.file("empty.fits"), empty);
  for (const char* file : {"line.fits", "empty.fits"}) {
    const std::string name = dir.file(file);
    FitsInputImage quiet(name.c_str(), kPixelFloat, kOptionalQuiet);
    quiet.ReadImage();
    EXPECT_FALSE(quiet.haveData()) << file;
    EXPECT_EXIT(
        {
          FitsInputImage image(name.c_str(), kPixelFloat, kRequired);
          std::fflush(stdout);
          dup2(2, 1);
          image.ReadImage();
          std::exit(0);
        },
        ::testing::ExitedWithCode(0x49),
        literal("ERROR: TESTTOOL: image has fewer than two axes  in " + name))
        << file;
  }
}

TEST_F(PixcoreFitsImage, OpenModesAndMissingNames) {
  char const* descriptor[] = {"Image_Filename", "i", "TSTIMG"};
  FitsInputImage unnamed(descriptor, kPixelFloat, kRequired);
  EXPECT_EQ(unnamed.Open("r"), 0x280040);  // silently: the image is optional and absent
  unnamed.ReadImage();
  // An arbitrary start value: finding it unchanged shows that ReadKey returned without touching
  // status.
  int status = 77;
  long value = 0;
  unnamed.ReadKey("NAXIS", &value, TLONG, &status);
  EXPECT_EQ(status, 77);
  unnamed.Close();
  EXPECT_FALSE(unnamed.haveData());
  FitsInputImage empty("", kPixelFloat, kOptionalQuiet);
  EXPECT_EQ(empty.Open("r"), 0x280040);
  FitsFixture fixture;
  fixture.pixels = {1, 2, 3, 4, 5, 6};
  write_fixture(dir.file("a.fits"), fixture);
  FitsInputImage image(dir.file("a.fits").c_str(), kPixelFloat, kOptionalQuiet);
  // The rejected mode must leave no handle behind, so that the same object can still be opened
  // properly afterwards.
  EXPECT_EQ(image.Open("a"), 0x1E0049);  // an unknown mode is no success
  EXPECT_EQ(image.fptr, nullptr);
  EXPECT_EQ(image.Open("r"), 0);
  EXPECT_NE(image.fptr, nullptr);
  FitsInputImage missing(dir.file("none.fits").c_str(), kPixelFloat, kOptionalQuiet);
  EXPECT_EQ(missing.Open("r"), 0x1E1000 | FILE_NOT_OPENED);
  const std::string none = dir.file("none.fits");
  EXPECT_EXIT(
      {
        FitsInputImage required(none.c_str(), kPixelFloat, kRequired);
        std::fflush(stdout);
        dup2(2, 1);
        required.ReadImage();
        std::exit(0);
      },
      ::testing::ExitedWithCode(FILE_NOT_OPENED),
      literal("ERROR: TESTTOOL: couldn't open FITS file   in " + none));
}

// There is no Open call before the first ReadKey. Starting status at -1 proves that the 0 was
// written by the call. A missing keyword is reported through status alone and leaves the shared
// object::Stat.code at 0.
TEST_F(PixcoreFitsImage, ReadKeyOpensOnDemandAndNeverFails) {
  FitsFixture fixture;
  fixture.keys = {{"T_INT", 50}};
  fixture.pixels = {1, 2, 3, 4, 5, 6};
  write_fixture(dir.file("k.fits"), fixture);
  FitsInputImage image(dir.file("k.fits").c_str(), 0, kRequired);
  double t = 0;
  char comment[FLEN_COMMENT] = "";
  int status = -1;
  image.ReadKey("T_INT", &t, TDOUBLE, comment, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(t, 50.0);
  image.ReadKey("NOSUCH", &t, TDOUBLE, &status);
  EXPECT_EQ(status, KEY_NO_EXIST);
  EXPECT_EQ(object::Stat.code, 0u);
}

// The argument's type selects the meaning: a float is a fraction of the pixels, an int a count.
// Reaching the limit is allowed: 2 of 4 is not above 0.5f or 2, but is above 1, while 3 of 4
// (0.75) exceeds 0.5f.
TEST_F(PixcoreFitsImage, BadPixelLimits) {
  FitsFixture fixture;
  fixture.axes = {2, 2};
  fixture.pixels = {kNan, kNan, 1, 2};
  write_fixture(dir.file("two.fits"), fixture);
  fixture.pixels = {kNan, kNan, kNan, 2};
  write_fixture(dir.file("three.fits"), fixture);
  FitsInputImage two(dir.file("two.fits").c_str(), kPixelFloat, kRequired);
  two.ReadImage();
  EXPECT_FALSE(two.MaxNumberBadPixelsExceeded(0.5f));
  EXPECT_TRUE(two.MaxNumberBadPixelsExceeded(1));
  EXPECT_FALSE(two.MaxNumberBadPixelsExceeded(2));
  // Has to return, since two bad pixels only equal the limit; the call on three below ends the
  // process.
  two.CheckBadPixels(2);
  FitsInputImage three(dir.file("three.fits").c_str(), kPixelFloat, kRequired);
  three.ReadImage();
  EXPECT_TRUE(three.MaxNumberBadPixelsExceeded(0.5f));
  FitsInputImage ints(dir.file("two.fits").c_str(), kPixelInt, kOptionalQuiet);
  ints.ReadImage();
  EXPECT_FALSE(ints.MaxNumberBadPixelsExceeded(0));  // not a float type: reported, false
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(2, 1);
        three.CheckBadPixels(2);
        std::exit(0);
      },
      ::testing::ExitedWithCode(35), literal("too many bad pixels"));
}

// The copy gets its own pixel buffer but neither name nor handle, so opening it gives the same
// code as an image that was never named.
TEST_F(PixcoreFitsImage, ACopyOwnsItsPixelsAndHasNoFile) {
  FitsFixture fixture;
  fixture.pixels = {1, 2, 3, 4, 5, 6};
  write_fixture(dir.file("c.fits"), fixture);
  FitsInputImage image(dir.file("c.fits").c_str(), 0, kRequired);
  image.ReadImage();
  FitsInputImage copy(image);
  EXPECT_EQ(copy.filename, nullptr);
  EXPECT_EQ(copy.fptr, nullptr);
  EXPECT_NE(copy.fdata, image.fdata);
  expect_pixels(copy, {1, 2, 3, 4, 5, 6}, "copy");
  EXPECT_EQ(copy.Open("r"), 0x280040);
}

}  // namespace
