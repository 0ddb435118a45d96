// The Sn scale evaluated straight from its definition, in m^2: the
// reference that the fast estimator (noisegauge_estimators) is checked and
// timed against, kept beside it so that tests and benchmarks share it.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "background/noisegauge/noisegauge_estimators.h"

namespace noisegauge_reference {

inline double sn_by_definition(const std::vector<double>& x) {
  const std::size_t m = x.size();
  std::vector<double> inner;
  std::vector<double> distances(m);
  for (std::size_t i = 0; i < m; ++i) {
    for (std::size_t j = 0; j < m; ++j) distances[j] = std::fabs(x[i] - x[j]);
    std::nth_element(distances.begin(), distances.begin() + m / 2, distances.end());
    inner.push_back(distances[m / 2]);  // the (m/2 + 1)-th smallest
  }
  const std::size_t low = (m + 1) / 2 - 1;
  std::nth_element(inner.begin(), inner.begin() + low, inner.end());
  return 1.1926 * noisegauge_sn_factor(static_cast<int>(m)) * inner[low];
}

}  // namespace noisegauge_reference
