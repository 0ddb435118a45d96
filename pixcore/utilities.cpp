/*
 * Small helpers that work on the caller's own buffers and arrays: file names, numbered options,
 * list searches, coverage scaling, comparators for qsort and a random deviate. The two that take a
 * buffer size keep their result within it and terminate it. The deviates draw on drand48's
 * process-wide state, so their sequence depends on the seed and on other draws from it.
 */
#include "pixcore/utilities.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "support/polygon/nanvalue.h"

namespace pixcore {

float pixcore_version() { return 5.1f; }

int CoverageAttenuate(float* values, short* coverage, int n) {
  if (values == nullptr || coverage == nullptr) return n;
  for (int i = 0; i < n; ++i) {
    if (!iznanf(values[i]) && coverage[i] > 0) values[i] *= std::sqrt(static_cast<float>(coverage[i]));
  }
  return n;
}

int CoverageAttenuate(float* values, float* coverage, int n) {
  if (values == nullptr || coverage == nullptr) return n;
  for (int i = 0; i < n; ++i) {
    // A NaN coverage fails the `> 0` test as well, so its value stays as it was.
    if (!iznanf(values[i]) && coverage[i] > 0) values[i] *= std::sqrt(coverage[i]);
  }
  return n;
}

int didnthavebefore(int* list, int value, int n) { return index_of_index(list, value, n) < 0 ? 1 : 0; }

int index_of_index(int* list, int value, int n) {
  if (list == nullptr) return -1;
  for (int i = 0; i < n; ++i) {
    if (list[i] == value) return i;
  }
  return -1;
}

void ToLower(char* text) {
  if (text == nullptr) return;
  // tolower is undefined for negative values other than EOF, which a plain char above 127 can
  // become, hence the cast to unsigned char.
  for (; *text != '\0'; ++text) *text = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
}

int get_extention(char const* name, char* out, size_t out_size) {
  if (out == nullptr || out_size == 0) return 1;
  out[0] = '\0';
  if (name == nullptr) return 1;
  const size_t len = std::strlen(name);
  // Scanning from the end: the last "." with at least one character after it.
  for (size_t i = len; i-- > 0;) {
    if (name[i] != '.' || i + 1 >= len) continue;
    const size_t ext_len = len - i - 1;
    if (ext_len >= out_size) return 1;
    // The extra byte is the terminator of `name`.
    std::memcpy(out, name + i + 1, ext_len + 1);
    return 0;
  }
  return 1;
}

void getRootFilename(char* out, size_t out_size, char const* name) {
  if (out == nullptr || out_size == 0) return;
  out[0] = '\0';
  if (name == nullptr) return;
  char const* start = name;
  for (char const* p = name; *p != '\0'; ++p) {
    // `start` ends up just past the last separator or "!"; a name that ends in one gives an empty
    // root.
    if (*p == '/' || *p == '\\' || *p == '!') start = p + 1;
  }
  size_t n = 0;
  while (start[n] != '\0' && start[n] != ' ' && n + 1 < out_size) {
    out[n] = start[n];
    ++n;
  }
  out[n] = '\0';
}

int mystrcmp(char const* text, char const* prefix) {
  if (text == nullptr || prefix == nullptr) return 1;
  const size_t plen = std::strlen(prefix);
  // The strict length test demands at least one character after the prefix, so the bare prefix is
  // no match.
  if (std::strlen(text) <= plen || std::strncmp(text, prefix, plen) != 0) return 1;
  for (char const* p = text + plen; *p != '\0'; ++p) {
    if (!std::isdigit(static_cast<unsigned char>(*p))) return 1;
  }
  return 0;
}

double sinc(double x) { return std::fabs(x) > DBL_MIN ? std::sin(x) / x : 1.0; }

namespace {

bool is_blank(float v) { return iznanf(v) != 0; }
bool is_blank(double v) { return iznand(v) != 0; }

template <class T>
int compare_nan_last(T a, T b) {
  const bool a_nan = is_blank(a);
  const bool b_nan = is_blank(b);
  // NaN compares false with every number, so without this line it would count as equal to all of
  // them and qsort would have no consistent order to work with.
  if (a_nan || b_nan) return a_nan == b_nan ? 0 : (a_nan ? 1 : -1);
  if (a > b) return 1;
  if (a < b) return -1;
  return 0;
}

}  // namespace

int CompareFloat(const void* a, const void* b) {
  return compare_nan_last(*static_cast<const float*>(a), *static_cast<const float*>(b));
}

int CompareDouble(const void* a, const void* b) {
  return compare_nan_last(*static_cast<const double*>(a), *static_cast<const double*>(b));
}

float GenerateGaussian() {
  double u = 0.0, v = 0.0, s = 0.0;
  // Polar method: points are drawn in a square until one falls inside the unit circle. There s is
  // at most 1, so log(s) is not positive and the root below is real. Only the deviate from u is
  // returned; v just helps to form s.
  do {
    u = 2.0 * drand48() - 1.0;
    v = 2.0 * drand48() - 1.0;
    s = u * u + v * v;
  } while (s > 1.0 || s == 0.0);  // s = 0 would divide by zero
  return static_cast<float>(u * std::sqrt(-2.0 * std::log(s) / s));
}

}  // namespace pixcore
