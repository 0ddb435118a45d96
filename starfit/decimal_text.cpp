#include "starfit/decimal_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace starfit {

namespace {

using u128 = unsigned __int128;

// Below this magnitude the value times 10^9 fits the exact route's 128 bits.
constexpr double kExactLimit = 1e15;

int library_text(double value, std::chars_format format, int precision, char* out) {
  return static_cast<int>(
      std::to_chars(out, out + kDecimalTextSize, value, format, precision).ptr - out);
}

// round(|value| x 10^precision), ties to even, on the exact binary value.
u128 scaled(double value, int precision) {
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(value), &exponent);
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));  // exact
  u128 n = mantissa;
  for (int i = 0; i < precision; ++i) n *= 10;
  const int shift = 53 - exponent;  // |value| = mantissa x 2^-shift
  if (shift <= 0) return n << -shift;
  if (shift >= 127) return 0;  // far below half a unit of the last digit
  const u128 q = n >> shift;
  const u128 rest = n - (q << shift);
  const u128 half = static_cast<u128>(1) << (shift - 1);
  return rest > half || (rest == half && (q & 1) != 0) ? q + 1 : q;
}

// The decimal digits of n, at least `min_digits` of them, into out.
int digits_of(u128 n, int min_digits, char* out) {
  char buf[48];
  int count = 0;
  // 128-bit divisions are slow: only the top digits of the largest values
  // take them.
  constexpr std::uint64_t kTen19 = 10000000000000000000ULL;
  const bool wide = (n >> 64) != 0;
  std::uint64_t low = static_cast<std::uint64_t>(wide ? n % kTen19 : n);
  const u128 high = wide ? n / kTen19 : 0;
  do {
    buf[count++] = static_cast<char>('0' + static_cast<int>(low % 10));
    low /= 10;
  } while (low != 0);
  if (high != 0) {
    while (count < 19) buf[count++] = '0';
    auto top = static_cast<std::uint64_t>(high);
    do {
      buf[count++] = static_cast<char>('0' + static_cast<int>(top % 10));
      top /= 10;
    } while (top != 0);
  }
  while (count < min_digits) buf[count++] = '0';
  for (int i = 0; i < count; ++i) out[i] = buf[count - 1 - i];
  return count;
}

}  // namespace

int fixed_text(double value, int precision, char* out) {
  if (!(std::fabs(value) < kExactLimit) || precision < 0 || precision > 9) {
    return library_text(value, std::chars_format::fixed, precision, out);
  }
  char* p = out;
  if (std::signbit(value)) *p++ = '-';
  char digits[48];
  const int n = digits_of(scaled(value, precision), precision + 1, digits);
  const int whole = n - precision;
  std::memcpy(p, digits, static_cast<size_t>(whole));
  p += whole;
  if (precision > 0) {
    *p++ = '.';
    std::memcpy(p, digits + whole, static_cast<size_t>(precision));
    p += precision;
  }
  return static_cast<int>(p - out);
}

int scientific_text(double value, int precision, char* out) {
  return library_text(value, std::chars_format::scientific, precision, out);
}

}  // namespace starfit
