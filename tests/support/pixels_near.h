// The pixel comparison of the tests: two pixel arrays equal within a
// tolerance, as a GoogleTest assertion that names the pixels that differ.
// Pixel arrays are element iz*nx*ny + iy*nx + ix (0-based indices).
#pragma once

#include <gtest/gtest.h>

#include <vector>

namespace skyweave::testing {

// Compares two pixel arrays of nx x ny (x planes) pixels: equal sizes, and at
// each pixel |a - e| <= abs_tol + rel_tol * |e|; NaN matches only NaN, an
// infinity only the same infinity. On failure the message names the count of
// differing pixels and the first few (ix, iy, iz, actual, expected).
::testing::AssertionResult pixels_near(const std::vector<double>& actual,
                                       const std::vector<double>& expected, long nx, long ny,
                                       double abs_tol, double rel_tol = 0.0);

}  // namespace skyweave::testing
