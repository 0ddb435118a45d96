// Blank-value tests: a missing or rejected pixel is a NaN. These tests look
// only at the bit pattern of the IEEE 754 value, so they give the same answer
// whatever the compiler's floating-point comparison mode. The bits are copied
// into an unsigned integer of the same width with memcpy (defined behaviour,
// compiled to a register move); everything is inline for the per-pixel loops.
#pragma once

#include <cstdint>
#include <cstring>

// Exponent field, blank (quiet NaN) pattern and mantissa field, single precision.
inline constexpr std::uint32_t const_exp_float = 0x7F800000u;
inline constexpr std::uint32_t const_nan_float = 0x7FC00000u;
inline constexpr std::uint32_t const_mant_float = 0x007FFFFFu;
// The same three patterns for double precision.
inline constexpr std::uint64_t const_exp_double = 0x7FF0000000000000ull;
inline constexpr std::uint64_t const_nan_double = 0x7FF8000000000000ull;
inline constexpr std::uint64_t const_mant_double = 0x000FFFFFFFFFFFFFull;

static_assert(sizeof(float) == sizeof(std::uint32_t), "float must be IEEE 754 binary32");
static_assert(sizeof(double) == sizeof(std::uint64_t), "double must be IEEE 754 binary64");

// nanvalue_bits_float / nanvalue_bits_double
// Given:    v   the value.
// Returned: its bit pattern as an unsigned integer of the same width.
inline std::uint32_t nanvalue_bits_float(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}
inline std::uint64_t nanvalue_bits_double(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// iznanf / iznand
// Given:    v   a single- or double-precision value (the sign is ignored).
// Returns:  1 when v is a NaN (quiet or signalling), else 0.
inline int iznanf(float v) {
  const std::uint32_t b = nanvalue_bits_float(v);
  return (b & const_exp_float) == const_exp_float && (b & const_mant_float) != 0;
}
inline int iznand(double v) {
  const std::uint64_t b = nanvalue_bits_double(v);
  return (b & const_exp_double) == const_exp_double && (b & const_mant_double) != 0;
}

// izinff / izinfd
// Given:    v   a single- or double-precision value.
// Returns:  1 when v is plus or minus infinity, else 0.
inline int izinff(float v) {
  const std::uint32_t b = nanvalue_bits_float(v);
  return (b & const_exp_float) == const_exp_float && (b & const_mant_float) == 0;
}
inline int izinfd(double v) {
  const std::uint64_t b = nanvalue_bits_double(v);
  return (b & const_exp_double) == const_exp_double && (b & const_mant_double) == 0;
}

// iznanorinff / iznanorinfd
// Given:    v   a single- or double-precision value.
// Returns:  1 when v is a NaN or an infinity (not a finite number), else 0.
inline int iznanorinff(float v) {
  return (nanvalue_bits_float(v) & const_exp_float) == const_exp_float;
}
inline int iznanorinfd(double v) {
  return (nanvalue_bits_double(v) & const_exp_double) == const_exp_double;
}

// nanvalue_blank_float / nanvalue_blank_double
// Returns: the blank value (the quiet NaN const_nan_float, as float, or
// widened to double, which stays a quiet NaN).
inline float nanvalue_blank_float() {
  float v;
  std::memcpy(&v, &const_nan_float, sizeof v);
  return v;
}
inline double nanvalue_blank_double() { return static_cast<double>(nanvalue_blank_float()); }
