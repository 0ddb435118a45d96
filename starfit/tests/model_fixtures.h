// Fixtures of the model tests and benchmarks: a PRF table held in memory
// (one PRF over the whole detector, optional variance samples), a smooth
// PRF without symmetry, and sources placed in frame slots directly.
#pragma once

#include <vector>

#include "starfit/common/prf_table.h"

namespace starfit {
class PointSource;
}

namespace starfit_test {

class MemoryPrf : public starfit::PRF_ARRAY {
 public:
  // sx x sy samples (row-major, x fastest) at resample factors rx, ry over
  // a detector of 8192 x 8192 pixels; `variance`, when not empty, as the
  // variance samples.
  MemoryPrf(int sx, int sy, int rx, int ry, std::vector<double> samples,
            std::vector<double> variance = {});
  const std::vector<double>& samples() const { return arrays[0]; }
  const std::vector<double>& variance() const { return sigma_arrays[0]; }
};

// A tilted Gaussian with a gradient: no two samples alike, no symmetry.
std::vector<double> smooth_prf(int sx, int sy);

// Sets slot i of `s` to the frame position (x, y): LocalPS and the border.
void place(starfit::PointSource& s, int i, double x, double y);

}  // namespace starfit_test
