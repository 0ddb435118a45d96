/*
 * Wraps strtol and strtod so that a missing number is told apart from a real 0 and integers
 * outside the int range end at its limits.
 */
#include "support/module/module_numbers.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

bool leading_long(const char* text, long* out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  // strtol leaves end at the start of the text when it read no digits; a result of 0 alone would
  // not show that.
  if (end == text) return false;
  *out = v;
  return true;
}

int clamp_to_int(long v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace

int module_atoi(const char* text) {
  long v = 0;
  return leading_long(text, &v) ? clamp_to_int(v) : 0;
}

double module_atof(const char* text) { return std::strtod(text, nullptr); }

int module_double_to_int(double x) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it. The
  // limits are tested before the cast for the same reason; -2.9 gives -2.
  if (std::isnan(x)) return 0;
  if (x >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (x <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(x);
}

bool module_scan_int(const char* text, int* out) {
  long v = 0;
  if (!leading_long(text, &v)) return false;
  *out = clamp_to_int(v);
  return true;
}

bool module_scan_double(const char* text, double* out) {
  char* end = nullptr;
  double v = std::strtod(text, &end);
  if (end == text) return false;
  *out = v;
  return true;
}

bool module_scan_float(const char* text, float* out) {
  double v = 0.0;
  if (!module_scan_double(text, &v)) return false;
  *out = static_cast<float>(v);
  return true;
}
