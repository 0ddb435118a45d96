// Blank-value tests over a table of IEEE 754 bit patterns, single and double.
#include "support/polygon/nanvalue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// Runs the nanvalue predicates over one shared table of raw bit patterns, first at each type's own
// width and then on the floats widened to double. The two helpers copy the bits with memcpy,
// because a numeric cast would convert the integer's value instead of keeping its pattern. A last
// test pins the mask constants and the blank values bit for bit.
float float_from_bits(std::uint32_t b) {
  float v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}
double double_from_bits(std::uint64_t b) {
  double v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

struct PatternCase {
  const char* name;
  std::uint32_t float_bits;
  std::uint64_t double_bits;
  // Expected results are compared with EXPECT_EQ, so a predicate must return exactly 0 or 1, not
  // just some nonzero value.
  int nan;
  int inf;
};

// Both columns of a row share a class, not necessarily a value. The rows sit on the class borders:
// in float, 0x7F7FFFFF is finite, 0x7F800000 infinite and 0x7F800001 already a NaN.
const PatternCase kPatterns[] = {
    {"+qNaN", 0x7FC00000u, 0x7FF8000000000000ull, 1, 0},
    {"-qNaN", 0xFFC00000u, 0xFFF8000000000000ull, 1, 0},
    {"qNaN with payload", 0x7FC00123u, 0x7FF8000000000123ull, 1, 0},
    {"+sNaN", 0x7F800001u, 0x7FF0000000000001ull, 1, 0},
    {"-sNaN", 0xFF800001u, 0xFFF0000000000001ull, 1, 0},
    {"sNaN top mantissa", 0x7FBFFFFFu, 0x7FF7FFFFFFFFFFFFull, 1, 0},
    {"+inf", 0x7F800000u, 0x7FF0000000000000ull, 0, 1},
    {"-inf", 0xFF800000u, 0xFFF0000000000000ull, 0, 1},
    {"+max", 0x7F7FFFFFu, 0x7FEFFFFFFFFFFFFFull, 0, 0},
    {"-max", 0xFF7FFFFFu, 0xFFEFFFFFFFFFFFFFull, 0, 0},
    {"+0", 0x00000000u, 0x0000000000000000ull, 0, 0},
    {"-0", 0x80000000u, 0x8000000000000000ull, 0, 0},
    {"smallest subnormal", 0x00000001u, 0x0000000000000001ull, 0, 0},
    {"largest subnormal", 0x007FFFFFu, 0x000FFFFFFFFFFFFFull, 0, 0},
    {"-subnormal", 0x80000001u, 0x8000000000000001ull, 0, 0},
    {"smallest normal", 0x00800000u, 0x0010000000000000ull, 0, 0},
    {"1.0", 0x3F800000u, 0x3FF0000000000000ull, 0, 0},
};

TEST(NanValue, BitPatternTableFloatAndDouble) {
  for (const PatternCase& c : kPatterns) {
    // Names the row in a failure message, since all rows share the same expectation lines.
    SCOPED_TRACE(c.name);
    const float f = float_from_bits(c.float_bits);
    const double d = double_from_bits(c.double_bits);
    EXPECT_EQ(iznanf(f), c.nan);
    EXPECT_EQ(izinff(f), c.inf);
    EXPECT_EQ(iznanorinff(f), c.nan | c.inf);
    EXPECT_EQ(iznand(d), c.nan);
    EXPECT_EQ(izinfd(d), c.inf);
    EXPECT_EQ(iznanorinfd(d), c.nan | c.inf);
  }
}

// Only the class is checked, as widening may change the bits: a signaling NaN can come out quiet,
// and a subnormal float becomes a normal double.
TEST(NanValue, WideningAFloatKeepsItsClass) {
  for (const PatternCase& c : kPatterns) {
    SCOPED_TRACE(c.name);
    const double widened = static_cast<double>(float_from_bits(c.float_bits));
    EXPECT_EQ(iznand(widened), c.nan);
    EXPECT_EQ(izinfd(widened), c.inf);
  }
}

TEST(NanValue, ConstantsAndBlankValue) {
  EXPECT_EQ(const_exp_float, 0x7F800000u);
  EXPECT_EQ(const_nan_float, 0x7FC00000u);
  EXPECT_EQ(const_mant_float, 0x007FFFFFu);
  EXPECT_EQ(const_exp_double, 0x7FF0000000000000ull);
  EXPECT_EQ(const_nan_double, 0x7FF8000000000000ull);
  EXPECT_EQ(const_mant_double, 0x000FFFFFFFFFFFFFull);

  // Compared as bits because a NaN is unequal even to itself.
  EXPECT_EQ(nanvalue_bits_float(nanvalue_blank_float()), const_nan_float);
  // The blank double is the blank float widened: still the quiet NaN.
  EXPECT_EQ(nanvalue_bits_double(nanvalue_blank_double()), const_nan_double);
}

}  // namespace
