// Small shared functions of the class library: the library version, file
// name and option name helpers, sort comparators, a normal random deviate,
// coverage attenuation and membership tests of int lists.
#pragma once

#include <cstddef>

namespace pixcore {

// The library's version number, written into output headers.
float pixcore_version();

// Multiplies every value that is not NaN and whose coverage is above 0 by
// the square root of its coverage; the others stay. Returns n.
int CoverageAttenuate(float* values, short* coverage, int n);
int CoverageAttenuate(float* values, float* coverage, int n);

// 0 when `value` is among the first n entries of `list`, else 1.
int didnthavebefore(int* list, int value, int n);
// Index of the first of the first n entries equal to `value`, -1 when none.
int index_of_index(int* list, int value, int n);

// Lower-cases `text` in place.
void ToLower(char* text);

// The text after the last "." of `name` that has at least one character
// after it, copied into `out` (a buffer of `out_size` bytes). Returns 0; 1
// with an empty `out` when there is no such "." or when the extension does
// not fit (a cut extension could pass for another one).
int get_extention(char const* name, char* out, size_t out_size);
template <size_t N>
int get_extention(char const* name, char (&out)[N]) {
  return get_extention(name, out, N);
}

// The part of `name` after its last "/", "\" or "!" (all of it when none
// occurs), ending before its first blank, copied into `out` (a buffer of
// `out_size` bytes; a longer part is cut).
void getRootFilename(char* out, size_t out_size, char const* name);
template <size_t N>
void getRootFilename(char (&out)[N], char const* name) {
  getRootFilename(out, N, name);
}

// 0 when `text` is `prefix` followed by one or more decimal digits only
// (m12 for the prefix m), nonzero otherwise.
int mystrcmp(char const* text, char const* prefix);

// sin(x)/x; 1 when |x| is not above the smallest normal double.
double sinc(double x);

// qsort comparators for ascending order (-1, 0, 1) of floats and doubles.
// NaN sorts after every number and equal to another NaN, so the order is
// total and every sort that uses it is well defined.
int CompareFloat(const void* a, const void* b);
int CompareDouble(const void* a, const void* b);

// A standard normal deviate by the polar method from drand48 pairs (the
// pair is drawn again while s = u^2 + v^2 is 0 or above 1).
float GenerateGaussian();

}  // namespace pixcore
