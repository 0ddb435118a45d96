// The table's number texts equal printf's, digit for digit, over random
// values of every magnitude a cell meets, exact ties and the values the
// exact route leaves to the library.
#include "starfit/decimal_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "synth/seeded_random.h"

namespace {

// Two passes are needed because the precision is part of the format: precision 3 with conversion
// "f" first becomes "%.3f", and that text then formats the value.
std::string printf_text(const char* conversion, int precision, double value) {
  char format[16], text[starfit::kDecimalTextSize];
  std::snprintf(format, sizeof format, "%%.%d%s", precision, conversion);
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The string is cut to the length fixed_text returns, not at a terminating zero, so a wrong length
// fails the comparison just as a wrong digit does.
std::string fixed(double value, int precision) {
  char text[starfit::kDecimalTextSize];
  return std::string(text, static_cast<size_t>(starfit::fixed_text(value, precision, text)));
}

std::string scientific(double value, int precision) {
  char text[starfit::kDecimalTextSize];
  return std::string(text, static_cast<size_t>(starfit::scientific_text(value, precision, text)));
}

TEST(DecimalText, RandomValuesOfEveryMagnitudeMatchPrintf) {
  skyweave::synth::SeededRandom random(99);
  for (int i = 0; i < 50000; ++i) {
    // Drawing the exponent evenly gives each decade from 1e-12 to 1e16 the same share; an even
    // draw of the value itself would almost never be small.
    const double magnitude = std::pow(10.0, random.uniform(-12.0, 16.0));
    double value = random.uniform(-1.0, 1.0) * magnitude;
    if (i % 2 == 0) value = static_cast<float>(value);  // the table's reals are floats
    // Precision runs from 1 to 9, and its remainder by 4 gives the scientific form 0 to 3. As 2
    // and 9 share no factor, float and double values both meet every precision within 18 rounds.
    const int precision = 1 + i % 9;
    ASSERT_EQ(fixed(value, precision), printf_text("f", precision, value)) << value;
    ASSERT_EQ(scientific(value, precision % 4), printf_text("e", precision % 4, value)) << value;
  }
}

TEST(DecimalText, TiesSignsAndValuesLeftToTheLibrary) {
  const double inf = std::numeric_limits<double>::infinity();
  // 0.125, 0.375 and 2.5 are exact in binary, so they are true ties at the given precision. A
  // decimal such as 0.0005 has no exact double, so its rounding follows the stored value and not
  // the written one.
  const std::vector<std::pair<double, int>> cases = {
      {0.125, 2},        {0.375, 2},        {2.5, 0},    {-0.0001, 3},  {-0.0, 3},  {0.0, 7},
      {999.9995, 3},     {0.0005, 3},       {1e15, 3},   {-3e20, 2},    {inf, 3},   {-inf, 1},
      {std::nan(""), 2}, {359.99999995, 7}, {1e-300, 3}, {123456.5, 0}, {5e-324, 9}};
  for (const auto& [value, precision] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(fixed(value, precision), printf_text("f", precision, value));
  }
  const std::vector<std::pair<double, int>> scientific_cases = {
      {1.125, 2}, {12.5, 1}, {0.5, 0}, {99.95, 2},        {9.9995, 3}, {-12345.6, 2},
      {0.0, 2},   {-0.0, 3}, {inf, 2}, {std::nan(""), 3}, {1e-300, 1}, {123456789.0, 3}};
  for (const auto& [value, precision] : scientific_cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(scientific(value, precision), printf_text("e", precision, value));
  }
}

}  // namespace
