/*
 * Compares two flat pixel arrays element by element after checking that their sizes agree and fill
 * whole planes. Differing pixels are all counted, but only the first five are described.
 */
#include "tests/support/pixels_near.h"

#include <cmath>
#include <sstream>

namespace skyweave::testing {

namespace {

bool differ(double a, double e, double abs_tol, double rel_tol) {
  if (std::isnan(a) || std::isnan(e)) return std::isnan(a) != std::isnan(e);
  // Infinities are compared directly, because the difference of two equal ones is NaN and would
  // fail the tolerance test.
  if (std::isinf(a) || std::isinf(e)) return a != e;
  // The tolerances add up: with 0.5 and 0.01, an expected 100 allows a difference of 1.5.
  return !(std::fabs(a - e) <= abs_tol + rel_tol * std::fabs(e));
}

}  // namespace

::testing::AssertionResult pixels_near(const std::vector<double>& actual,
                                       const std::vector<double>& expected, long nx, long ny,
                                       double abs_tol, double rel_tol) {
  if (actual.size() != expected.size())
    return ::testing::AssertionFailure()
           << "pixel counts differ: " << actual.size() << " vs " << expected.size() << " expected";
  if (nx <= 0 || ny <= 0 || expected.size() % (nx * ny) != 0)
    return ::testing::AssertionFailure()
           << expected.size() << " pixels are no whole planes of " << nx << " x " << ny;
  std::ostringstream first;
  // Seventeen digits tell any two different doubles apart.
  first.precision(17);
  long bad = 0;
  for (size_t i = 0; i < actual.size(); ++i) {
    if (!differ(actual[i], expected[i], abs_tol, rel_tol)) continue;
    if (++bad <= 5) {
      // For nx 4 and ny 3, element 17 is ix 1, iy 1, iz 1.
      long plane = nx * ny, k = static_cast<long>(i);
      first << "\n  (ix " << k % nx << ", iy " << (k % plane) / nx << ", iz " << k / plane
            << "): " << actual[i] << " vs " << expected[i] << " expected";
    }
  }
  if (bad == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << bad << " of " << actual.size() << " pixels differ by more than " << abs_tol << " + "
         << rel_tol << " * |expected|; first:" << first.str();
}

}  // namespace skyweave::testing
