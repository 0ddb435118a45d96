#include "merge/colorlink/colorlink_number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// The decimal digits come from |v| scaled by a power of ten: the power is
// exact in a double up to 10^22 and the scaling rounds once, so the
// scaled value is within half a unit of its last place of the true one.
// Its nearest integer is then the correctly rounded digit string unless a
// half lies within that error; those values, and all that do not fit, go
// to std::to_chars.
constexpr int kMaxShift = 22;
constexpr double kPowers[kMaxShift + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                           1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// 10^k for k in [0, 19].
constexpr std::uint64_t kDigitLimit[] = {1u,
                                         10u,
                                         100u,
                                         1000u,
                                         10000u,
                                         100000u,
                                         1000000u,
                                         10000000u,
                                         100000000u,
                                         1000000000u,
                                         10000000000u,
                                         100000000000u,
                                         1000000000000u,
                                         10000000000000u,
                                         100000000000000u,
                                         1000000000000000u,
                                         10000000000000000u,
                                         100000000000000000u,
                                         1000000000000000000u,
                                         10000000000000000000u};
constexpr int kMaxPrecision = 10;

// round(a * 10^shift), a >= 0; false when it is uncertain or too large.
bool scaled_integer(double a, int shift, std::uint64_t* n) {
  if (shift > kMaxShift || shift < -kMaxShift) return false;
  const double q = shift >= 0 ? a * kPowers[shift] : a / kPowers[-shift];
  if (!(q < 0x1p52)) return false;
  const std::uint64_t whole = static_cast<std::uint64_t>(q);
  const double fraction = q - static_cast<double>(whole);
  if (std::fabs(fraction - 0.5) <= q * 0x1p-51 + 0x1p-1000) return false;
  *n = whole + (fraction > 0.5 ? 1 : 0);
  return true;
}

// 10^k for k in [-22, 22], each the double nearest it.
constexpr double kNearestPowers[] = {1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14,
                                     1e-13, 1e-12, 1e-11, 1e-10, 1e-9,  1e-8,  1e-7,  1e-6,  1e-5,
                                     1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,   1e3,   1e4,
                                     1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13,
                                     1e14,  1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21,  1e22};

// floor(log10(2^e)) for |e| < 1100, in integers: 78913 / 2^18 is log10(2)
// to within 3e-7, and the arithmetic shift rounds toward minus infinity.
int decimal_exponent_of_binary(int e) { return (e * 78913) >> 18; }

// The binary exponent of a normal a: 2^e <= a < 2^(e+1).
int binary_exponent(double a) {
  std::uint64_t bits;
  std::memcpy(&bits, &a, sizeof bits);
  return static_cast<int>((bits >> 52) & 0x7ff) - 1023;
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

int digit_count(std::uint64_t n) {
  int count = 1;
  while (count < 20 && n >= kDigitLimit[count]) ++count;
  return count;
}

// The last `count` digits of n, written backwards so that they end just
// before `last`; n without them.
std::uint64_t put_digits(char* last, std::uint64_t n, int count) {
  for (; count >= 2; count -= 2, n /= 100) {
    last -= 2;
    std::memcpy(last, &kDigitPairs[2 * (n % 100)], 2);
  }
  if (count == 1) {
    *--last = static_cast<char>('0' + n % 10);
    n /= 10;
  }
  return n;
}

// n, of `digits` digits, with a point before the last `precision` of them
// (at least one digit before it); the end of the text.
char* put_point(char* first, std::uint64_t n, int precision, int digits) {
  const int whole = digits > precision ? digits - precision : 1;
  char* end = first + whole + (precision > 0 ? precision + 1 : 0);
  n = put_digits(end, n, precision);
  if (precision > 0) first[whole] = '.';
  put_digits(first + whole, n, whole);
  return end;
}

char* fallback(char* first, double v, std::chars_format form, int precision) {
  return std::to_chars(first, first + 400, v, form, precision).ptr;
}

}  // namespace

char* colorlink_fixed_text(char* first, double v, int precision) {
  std::uint64_t n = 0;
  if (precision < 0 || precision > kMaxPrecision || !std::isfinite(v) ||
      !scaled_integer(std::fabs(v), precision, &n))
    return fallback(first, v, std::chars_format::fixed, precision);
  if (std::signbit(v)) *first++ = '-';
  return put_point(first, n, precision, digit_count(n));
}

char* colorlink_sci_text(char* first, double v, int precision) {
  if (precision < 0 || precision > kMaxPrecision || !std::isnormal(v))
    return fallback(first, v, std::chars_format::scientific, precision);
  const double a = std::fabs(v);
  // 10^e <= a: e is this estimate or one more (a comparison settles it,
  // and the digits' range checks it), and one more again when the digits
  // round up to the next power.
  int e = decimal_exponent_of_binary(binary_exponent(a));
  if (e >= -23 && e < kMaxShift && a >= kNearestPowers[e + 1 + kMaxShift]) ++e;
  std::uint64_t n = 0;
  for (int tries = 0;; ++tries) {
    if (tries == 3 || !scaled_integer(a, precision - e, &n) || n < kDigitLimit[precision])
      return fallback(first, v, std::chars_format::scientific, precision);
    if (n < kDigitLimit[precision + 1]) break;
    ++e;
  }
  if (v < 0) *first++ = '-';
  first = put_point(first, n, precision, precision + 1);
  *first++ = 'e';
  *first++ = e < 0 ? '-' : '+';
  const int exponent = e < 0 ? -e : e;
  const int width = exponent < 100 ? 2 : 3;
  put_digits(first + width, static_cast<std::uint64_t>(exponent), width);
  return first + width;
}
