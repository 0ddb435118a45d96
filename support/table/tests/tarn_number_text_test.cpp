// A table cell's real reads as strtod reads the whole text: random decimal
// texts of every length and exponent, bit for bit, and the forms that are
// refused or that only strtod takes (signs, points, range ends, names).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/table/tarn.h"
#include "support/table/tarn_format.h"
#include "synth/seeded_random.h"

namespace {

// The reference: strtod over the whole text, no white space or hex first.
bool strtod_whole(const std::string& text, double* v) {
  // strtod skips leading white space by itself, so such a text has to be refused beforehand.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  // A hex prefix may follow a sign, as in "-0x1p3", so the comparison starts after it. For a lone
  // "-" it starts at the text's end, which compare allows.
  const std::size_t digits = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (text.compare(digits, 2, "0x") == 0 || text.compare(digits, 2, "0X") == 0) return false;
  char* end = nullptr;
  *v = std::strtod(text.c_str(), &end);
  // The first test catches texts without a number, such as "."; the second catches leftovers, as
  // in "1e", where strtod stops before the "e". Range errors are not looked at, so "1e400" counts
  // as read, with the value infinity.
  return end != text.c_str() && *end == '\0';
}

void expect_as_strtod(const std::string& text) {
  double expected = 0.0, actual = 0.0;
  const bool whole = strtod_whole(text, &expected);
  const int code = tarn_to_double(text.c_str(), &actual);
  if (!whole && text.find_first_of("dD") != std::string::npos) return;  // the D-exponent retry
  // A failed ASSERT leaves only this helper, so the caller's loop goes on to the next text.
  ASSERT_EQ(code, whole ? TBL_OK : TBL_CONVERT) << text;
  if (!whole) return;
  // NaN has many bit patterns, so it is compared by kind and not by its bytes.
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << text;
  } else {
    // Comparing bytes tells -0.0 from 0.0, which == would treat as equal.
    EXPECT_EQ(std::memcmp(&actual, &expected, sizeof actual), 0)
        << text << ": " << actual << " against " << expected;
  }
}

std::string random_decimal(skyweave::synth::SeededRandom* random) {
  std::string text;
  const double sign = random->uniform();
  if (sign < 0.3)
    text += '-';
  else if (sign < 0.4)
    text += '+';
  // Both digit counts can be 0, so texts without any digit, such as "." or "e5", also turn up and
  // must be refused by both sides.
  const int whole = static_cast<int>(random->uniform(0, 20));
  const int fraction = static_cast<int>(random->uniform(0, 20));
  for (int k = 0; k < whole; ++k)
    text += static_cast<char>('0' + static_cast<int>(random->uniform(0, 10)));
  // A point without digits after it, as in "5.", is a form strtod takes, so some texts get one.
  if (fraction > 0 || random->uniform() < 0.2) text += '.';
  for (int k = 0; k < fraction; ++k)
    text += static_cast<char>('0' + static_cast<int>(random->uniform(0, 10)));
  if (random->uniform() < 0.6) {
    text += random->uniform() < 0.5 ? 'e' : 'E';
    const double s = random->uniform();
    if (s < 0.4)
      text += '-';
    else if (s < 0.5)
      text += '+';
    // Exponents this large pass both ends of the double range, so overflow to infinity and
    // underflow to zero are compared too.
    text += std::to_string(static_cast<int>(random->uniform(0, 330)));
  }
  return text;
}

TEST(TarnNumberText, RandomDecimalsReadAsStrtodReadsThem) {
  // The seed is fixed so that a failing text comes up again on the next run.
  skyweave::synth::SeededRandom random(4242);
  for (int k = 0; k < 300000; ++k) expect_as_strtod(random_decimal(&random));
}

TEST(TarnNumberText, EdgeFormsReadAsStrtodReadsThem) {
  // Some entries sit on rounding limits. 9007199254740993 is 2^53 + 1, halfway between two
  // doubles, and goes to the even one, 9007199254740992; 2e-324 is less than half the smallest
  // subnormal and becomes 0.
  for (const char* text : {"0",
                           "-0",
                           "+0",
                           "-0.0",
                           ".5",
                           "-.5",
                           "5.",
                           "+5.",
                           ".",
                           "-",
                           "+",
                           "+-1",
                           "--1",
                           "-+1",
                           "1e",
                           "1e+",
                           "1e-",
                           "e5",
                           ".e5",
                           "1e5",
                           "1E-5",
                           "1.5e+300",
                           "1e308",
                           "1.8e308",
                           "1e400",
                           "-1e400",
                           "1e-400",
                           "4.9e-324",
                           "2e-324",
                           "2.2250738585072011e-308",
                           "2.2250738585072014e-308",
                           "9007199254740993",
                           "0.1",
                           "nan",
                           "-nan",
                           "NaN",
                           "inf",
                           "-inf",
                           "Infinity",
                           "0x10",
                           "-0x1p3",
                           " 1",
                           "1 ",
                           "1,5",
                           "1_000",
                           "12345678901234567890123456789",
                           "0.000000000000000000000000000000000000001",
                           "1d5",
                           "1D-5"}) {
    expect_as_strtod(text);
  }
}

}  // namespace
