// The typed pixel buffer: the conversion table, frame copies, ownership and
// the severity rule of its reports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "pixcore/pixel_buffer.h"
#include "pixcore/tests/test_support.h"

namespace {

using namespace pixcore;
using pixcore_test::captured_stdout;
using pixcore_test::literal;

// Takes an Image through allocation, conversion between pixel types, frame copies, shared and
// adopted memory, and failures. The pixels sit in one buffer seen through typed pointers, and
// data_type decides which pointer is used, so it is set before Allocate. The helpers write and
// read pixels by type code, which lets one table of expected values check both CopyData and
// ConvertData. Failure handling depends on the image's state: without pixels a failure is only
// reported, with pixels it ends the run and is tested in a child process.
const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

class PixcoreImage : public pixcore_test::PixcoreTest {};

// A one-row image of `type` holding `values` (NaN: the type's blank).
void fill(Image& image, int type, const std::vector<double>& values) {
  // The type has to be known before Allocate, which sets up the view that the loop below writes
  // through.
  image.data_type = type;
  image.Allocate(static_cast<int>(values.size()), 1);
  for (size_t i = 0; i < values.size(); ++i) {
    const double v = values[i];
    switch (type) {
      case kPixelDouble: image.ddata[i] = v; break;
      case kPixelFloat: image.fdata[i] = static_cast<float>(v); break;
      // Integers have no NaN, so a reserved blank value stands for it.
      case kPixelInt: image.idata[i] = std::isnan(v) ? kBlankInt : static_cast<int>(v); break;
      // Covers short and byte alike, since byte images keep their pixels as shorts.
      default: image.sdata[i] = std::isnan(v) ? kBlankShort : static_cast<short>(v); break;
    }
  }
}

// Element i of a typed array as a double (integer blanks as themselves).
double element(const void* p, int type, size_t i) {
  // A double holds every int, short and float value exactly, so comparing through it loses
  // nothing.
  switch (type) {
    case kPixelDouble: return static_cast<const double*>(p)[i];
    case kPixelFloat: return static_cast<const float*>(p)[i];
    case kPixelInt: return static_cast<const int*>(p)[i];
    default: return static_cast<const short*>(p)[i];
  }
}

// The byte type falls through to 2, the size of the short that holds it.
size_t size_of(int type) {
  return type == kPixelDouble ? 8 : (type == kPixelFloat || type == kPixelInt) ? 4 : 2;
}

// NaN in a floating result must be the standard quiet NaN.
bool standard_nan(const void* p, int type, size_t i) {
  if (type == kPixelDouble) {
    // The bits are copied out because comparing NaN values says nothing about their pattern. The
    // copy also avoids reading the number through a pointer of another type.
    uint64_t b;
    std::memcpy(&b, static_cast<const double*>(p) + i, 8);
    return b == 0x7FF8000000000000ull;
  }
  uint32_t b;
  std::memcpy(&b, static_cast<const float*>(p) + i, 4);
  return b == 0x7FC00000u;
}

// One row gives a source type, its input values and the results wanted for each destination,
// position by position.
struct ConversionRow {
  int source;
  std::vector<double> values;
  // Expected per destination 82, 42, 31, 21 (11 as 21); NaN means NaN.
  std::vector<double> to_double, to_float, to_int, to_short;
};

TEST_F(PixcoreImage, ConversionTableOverEverySourceAndDestination) {
  // 2.7 has no exact float, so what comes back from a float differs from the double 2.7. The
  // expected value takes the same rounding.
  const double f27 = static_cast<float>(2.7), fm27 = static_cast<float>(-2.7);
  // Fractions are cut towards zero, and floating values out of range stop at the limit. The
  // negative limit is -INT_MAX or -32767, because the lowest value is the blank. Int to short
  // keeps the low 16 bits instead: 70000 - 65536 = 4464, and INT_MAX gives -1. The int blank is
  // translated first, as its low 16 bits alone would give 0.
  const std::vector<ConversionRow> rows = {
      {kPixelDouble, {2.7, -2.7, 70000, kNan, kInf, -kInf, -1e10, 1e300},
       {2.7, -2.7, 70000, kNan, kInf, -kInf, -1e10, 1e300},
       {f27, fm27, 70000, kNan, kInf, -kInf, -1e10f, kInf},
       {2, -2, 70000, INT_MIN, INT_MAX, -INT_MAX, -INT_MAX, INT_MAX},
       {2, -2, 32767, -32768, 32767, -32767, -32767, 32767}},
      {kPixelFloat, {2.7, -2.7, 70000, kNan, kInf, -kInf, -1e10, 3e9},
       {f27, fm27, 70000, kNan, kInf, -kInf, -1e10f, 3e9f},
       {f27, fm27, 70000, kNan, kInf, -kInf, -1e10f, 3e9f},
       {2, -2, 70000, INT_MIN, INT_MAX, -INT_MAX, -INT_MAX, INT_MAX},
       {2, -2, 32767, -32768, 32767, -32767, -32767, 32767}},
      {kPixelInt, {70000, -5, kNan, 32768, INT_MAX},
       {70000, -5, kNan, 32768, INT_MAX},
       {70000, -5, kNan, 32768, static_cast<float>(INT_MAX)},
       {70000, -5, INT_MIN, 32768, INT_MAX},
       {4464, -5, -32768, -32768, -1}},  // the low 16 bits
      {kPixelShort, {5, -7, kNan, 32767},
       {5, -7, kNan, 32767}, {5, -7, kNan, 32767}, {5, -7, INT_MIN, 32767}, {5, -7, -32768, 32767}},
      {kPixelByte, {200, 7, 0, kNan},
       {200, 7, 0, kNan}, {200, 7, 0, kNan}, {200, 7, 0, INT_MIN}, {200, 7, 0, -32768}},
  };
  const int destinations[] = {kPixelDouble, kPixelFloat, kPixelInt, kPixelShort, kPixelByte};
  // Byte and short count as the same storage, so ConvertData is not asked to change one into the
  // other. Such a call ends the run, as the fatal cases further down show.
  auto same_storage = [](int a, int b) {
    auto s = [](int t) { return t == kPixelByte ? kPixelShort : t; };
    return s(a) == s(b);
  };
  for (const ConversionRow& row : rows) {
    for (int dst : destinations) {
      const std::vector<double>& want = dst == kPixelDouble ? row.to_double
                                        : dst == kPixelFloat ? row.to_float
                                        : dst == kPixelInt   ? row.to_int
                                                             : row.to_short;
      const size_t n = row.values.size();
      // CopyData applies every cell, the diagonal included.
      Image image;
      fill(image, row.source, row.values);
      // The size is in bytes: eight values to double need 64, to short or byte 16.
      std::vector<char> out(n * size_of(dst), 0);
      image.CopyData(out.data(), 1, dst);
      for (size_t i = 0; i < n; ++i) {
        const double got = element(out.data(), dst, i);
        if (std::isnan(want[i])) {
          EXPECT_TRUE(std::isnan(got) && standard_nan(out.data(), dst, i))
              << row.source << "->" << dst << " #" << i;
        } else {
          EXPECT_EQ(got, want[i]) << "CopyData " << row.source << "->" << dst << " #" << i;
        }
      }
      // ConvertData applies the cells off the diagonal with other storage.
      if (same_storage(row.source, dst)) continue;
      // ConvertData changes the image itself, so it gets an image of its own, filled afresh for
      // each destination.
      Image converted;
      fill(converted, row.source, row.values);
      converted.ConvertData(dst);
      ASSERT_EQ(converted.data_type, dst);
      ASSERT_TRUE(converted.haveData());
      for (size_t i = 0; i < n; ++i) {
        const double got = element(converted.data, dst, i);
        // Only the presence of a NaN is checked here; the exact bit pattern is checked for
        // CopyData above.
        if (std::isnan(want[i])) EXPECT_TRUE(std::isnan(got)) << row.source << "->" << dst << " #" << i;
        else EXPECT_EQ(got, want[i]) << "ConvertData " << row.source << "->" << dst << " #" << i;
      }
    }
  }
}

TEST_F(PixcoreImage, ViewsFollowTheType) {
  Image image;
  EXPECT_EQ(image.getDataPlane(), 2);
  EXPECT_FALSE(image.haveData());
  image.data_type = kPixelByte;
  image.Allocate(2, 1);
  EXPECT_EQ(image.sdata, image.data);
  // 200 would not fit a signed byte; it is kept whole because the element is a short.
  image.sdata[0] = 200;
  image.sdata[1] = 7;
  EXPECT_EQ(image.sdata[0], 200);  // a TBYTE image holds bytes as shorts
  image.ConvertData(kPixelFloat);
  EXPECT_EQ(image.fdata, image.data);
  // The view of the old type is cleared, so a stale pointer cannot be used by mistake after a
  // conversion.
  EXPECT_EQ(image.sdata, nullptr);
  EXPECT_EQ(image.fdata[0], 200.0f);
}

TEST_F(PixcoreImage, CopyOfFrameTwoGoesToItsOwnPlace) {
  Image image;
  image.data_type = kPixelInt;
  image.Allocate(2, 2, 2);
  for (int i = 0; i < 8; ++i) image.idata[i] = i * 10;
  // The target has room for both frames, because CopyData places a frame at its own offset and not
  // at the start. Frame 2 begins at (2 - 1) * 2 * 2 = 4, and the -1 values before it must remain.
  std::vector<float> dst(8, -1.0f);
  image.CopyData(dst.data(), 2, kPixelFloat);
  EXPECT_EQ(dst, (std::vector<float>{-1, -1, -1, -1, 40, 50, 60, 70}));
  int value = 42;
  image.SetData(&value);  // the first frame only
  EXPECT_EQ(std::vector<int>(image.idata, image.idata + 8), (std::vector<int>{42, 42, 42, 42, 40, 50, 60, 70}));
  Image other;
  other.data_type = kPixelInt;
  other.Allocate(2, 2);
  // Width and height agree, but one frame against two makes the sizes differ.
  EXPECT_FALSE(image.SameSize(other));
  other.Allocate(2, 2, 2);
  EXPECT_TRUE(image.SameSize(other));
}

// This form copies the smaller of the two counts: 4 of 6 values in the first call, 2 of 2 in the
// second, which leaves the old 3 and 4 in place. Either mismatch is printed and does not end the
// run.
TEST_F(PixcoreImage, CopyDataOfAnArrayReportsTheShorterCount) {
  Image image;
  image.data_type = kPixelShort;
  image.Allocate(2, 2);
  short src[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(captured_stdout([&] { image.CopyData(src, 6); }),
            " 6 data is given in CopyData, the image is only 4, only this much is copied\n");
  EXPECT_EQ(image.sdata[3], 4);
  short less[2] = {9, 9};
  EXPECT_EQ(captured_stdout([&] { image.CopyData(less, 2); }),
            "the image is bigger 4, only 2 data is given in CopyData,  only this much is copied\n");
  EXPECT_EQ(std::vector<short>(image.sdata, image.sdata + 4), (std::vector<short>{9, 9, 3, 4}));
}

TEST_F(PixcoreImage, OwnershipAcrossReallocationViewsAndAdoption) {
  // Run under the sanitizer build these catch leaks and double frees.
  Image owner;
  owner.data_type = kPixelDouble;
  owner.Allocate(4, 4);
  owner.Allocate(8, 8);  // the first buffer is released
  EXPECT_EQ(owner.getNumPixels(), 64);
  owner.ddata[5] = 3.5;
  {
    // The inner block destroys the viewer while the owner is still in use; the check after it
    // reads the owner's pixel again.
    Image viewer;
    viewer.data_type = kPixelDouble;
    viewer.Allocate(2, 2);
    viewer.PointToImageXXX(owner);  // releases its own, views the owner's
    EXPECT_EQ(viewer.ddata, owner.ddata);
    EXPECT_EQ(viewer.getX(), 8);
    // This flag is what keeps the destructor from freeing pixels that belong to another image. The
    // owner must therefore outlive its viewers.
    EXPECT_FALSE(viewer.owns_data);
  }  // the viewer does not free the owner's pixels
  EXPECT_EQ(owner.ddata[5], 3.5);
  Image copy;
  copy.data_type = kPixelDouble;
  // No Allocate is needed first: the copy takes its size from the source and gets a buffer of its
  // own. Only the type must be set beforehand, and it must match the source.
  copy.CopyImage(owner);
  EXPECT_NE(copy.ddata, owner.ddata);
  EXPECT_EQ(copy.ddata[5], 3.5);
  Image adopter;
  // PointToMemory receives a bare pointer, so type and size must be set by hand and must fit the
  // array: 3 x 1 floats here.
  adopter.data_type = kPixelFloat;
  adopter.nx = 3;
  adopter.ny = 1;
  // The image owns the array from here on, so the caller must not delete it.
  adopter.PointToMemory(new float[3]{1, 2, 3});
  adopter.PointToMemory(new float[3]{4, 5, 6});  // the first array is released
  EXPECT_TRUE(adopter.owns_data);
  EXPECT_EQ(adopter.fdata[2], 6.0f);
}

TEST_F(PixcoreImage, FailuresWithoutABufferAreInformational) {
  // At verbose 1 the reports are printed. With 0 further down, the same kind of failure is silent,
  // and the error code is 0 in the end.
  object::Stat.verbose = 1;
  Image image;
  image.data_type = kPixelFloat;
  float dst[4];
  EXPECT_EQ(captured_stdout([&] { image.Allocate(0, 5); }), "TESTTOOL: couldn't allocate zero size image \n");
  EXPECT_FALSE(image.haveData());
  EXPECT_EQ(captured_stdout([&] { image.CopyData(dst, 1, kPixelFloat); }),
            "TESTTOOL: memory hasn't been allocated copying data for image \n");
  EXPECT_EQ(captured_stdout([&] { image.ConvertData(kPixelInt); }),
            "TESTTOOL: memory hasn't been allocated before converting data for image \n");
  object::Stat.verbose = 0;
  EXPECT_EQ(captured_stdout([&] { image.Allocate(3, 0); }), "");
  EXPECT_EQ(object::Stat.code, 0u);
  // A conversion to a code outside the five allocates nothing: informational,
  // and the image is left without pixels.
  image.Allocate(2, 2);
  // 41 is none of the five type codes. The old pixels are given up all the same, so callers must
  // test haveData after such a call.
  image.ConvertData(41);
  EXPECT_FALSE(image.haveData());
  EXPECT_EQ(object::Stat.code, 0u);
}

// The call is a plain function pointer, so the lambdas in the table cannot capture anything and
// work only on the image passed in.
struct FatalCase {
  const char* what;
  void (*call)(Image&);
  const char* printed;
  int exit_status;
};

TEST_F(PixcoreImage, FailuresWithABufferEndTheRun) {
  // The image under test is short, 2 x 2 with two frames, so frame 3 is the first one too high.
  // The case "byte to short" asks for byte from that short image, which fails like the same type
  // does, because both share one storage.
  const FatalCase cases[] = {
      {"frame above", [](Image& i) { float d[16]; i.CopyData(d, 3, kPixelFloat); },
       "ERROR: TESTTOOL: frame number is greater than the number of frames \n", 0x49},
      {"frame 0", [](Image& i) { float d[16]; i.CopyData(d, 0, kPixelFloat); },
       "ERROR: TESTTOOL: frame number is less than 1 \n", 0x49},
      {"unknown destination", [](Image& i) { float d[16]; i.CopyData(d, 1, 41); },
       "ERROR: TESTTOOL: unknown data type \n", 0x51},
      {"same type", [](Image& i) { i.ConvertData(kPixelShort); }, "ERROR: TESTTOOL: unknown data type \n", 0x51},
      {"byte to short", [](Image& i) { i.ConvertData(kPixelByte); }, "ERROR: TESTTOOL: unknown data type \n", 0x51},
      {"zero size", [](Image& i) { i.Allocate(0, 2); }, "ERROR: TESTTOOL: couldn't allocate zero size image \n", 0x40},
      {"type mismatch", [](Image& i) { Image f; f.data_type = kPixelFloat; f.Allocate(1, 1); i.CopyImage(f); },
       "ERROR: TESTTOOL: data type mismatch copying image \n", 0x55},
  };
  for (const FatalCase& c : cases) {
    // A new image is built in the child for each case, so no case sees the effects of another. The
    // statement exits with 0 if the call returns, which none of the rows accepts.
    EXPECT_EXIT(
        {
          Image image;
          image.data_type = kPixelShort;
          image.Allocate(2, 2, 2);
          std::fflush(stdout);
          dup2(2, 1);
          c.call(image);
          std::exit(0);
        },
        ::testing::ExitedWithCode(c.exit_status), literal(c.printed))
        << c.what;
  }
}

// The product has to be checked in a wider type than int: 1e10 cut to 32 bits is 1410065408, a
// positive number that would pass as a valid but much too small size.
TEST_F(PixcoreImage, OversizedAllocationIsRefusedFatally) {
  EXPECT_EXIT(
      {
        Image image;
        image.data_type = kPixelDouble;
        std::fflush(stdout);
        dup2(2, 1);
        image.Allocate(100000, 100000);  // 1e10 pixels: beyond the int range
        std::exit(0);
      },
      ::testing::ExitedWithCode(0x4F), literal("ERROR: TESTTOOL: malloc failed allocating  image \n"));
}

}  // namespace
