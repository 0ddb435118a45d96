// Every regridding method across the output grids: identity where the
// method promises it, flux conservation (methods 2, 3, 5 by value x
// coverage, method 4 forward by value), and exact reproduction of a
// quadratic ramp by the backward cubic convolution.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "interpolation/methods/tests/warp_fixtures.h"
#include "support/polygon/nanvalue.h"
#include "synth/temp_dir.h"

namespace {

using namespace warp_test;

struct MethodRow {
  const char* name;
  int method;
  double driz_fac;
  int grid_ratio;
  bool freeform_g4;  // method 5 with a table equal to the 4 x 4 grid
  bool forward;      // method 4 with flux conservation
};

const MethodRow kRows[] = {
    {"2, d = 1", 2, 1.0, 0, false, false},      {"2, d = 0.6", 2, 0.6, 0, false, false},
    {"3, g = 1", 3, 0.0, 1, false, false},      {"3, g = 4", 3, 0.0, 4, false, false},
    {"5, table = g 4", 5, 0.0, 0, true, false}, {"4 backward", 4, 0.0, 0, false, false},
    {"4 forward", 4, 0.0, 0, false, true},
};

double sum(const std::vector<double>& v) {
  double s = 0.0;
  for (double x : v) s += x;
  return s;
}

// Sum of value x coverage over the output pixels with coverage.
double flux_by_coverage(const WarpResult& r) {
  double s = 0.0;
  for (std::size_t k = 0; k < r.image.size(); ++k)
    if (r.covg[k] != 0.0) s += r.image[k] * r.covg[k];
  return s;
}

// Sum of the non-blank output values.
double flux_by_value(const WarpResult& r) {
  double s = 0.0;
  for (double v : r.image)
    if (!iznand(v)) s += v;
  return s;
}

double quadratic(double x, double y) {
  return 3.0 + 0.2 * x - 0.1 * y + 0.01 * x * x + 0.02 * x * y - 0.015 * y * y;
}

std::vector<double> quadratic_ramp(int n) {
  std::vector<double> v(static_cast<std::size_t>(n) * n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(j) * n + i] = quadratic(i + 1, j + 1);
  return v;
}

void expect_identity(const WarpResult& r, const std::vector<double>& input) {
  ASSERT_EQ(r.image.size(), input.size());
  for (std::size_t k = 0; k < input.size(); ++k) {
    EXPECT_NEAR(r.image[k], input[k], 1e-9 * std::fabs(input[k]) + 1e-12) << "pixel " << k;
    EXPECT_NEAR(r.covg[k], 1.0, 1e-9) << "pixel " << k;
  }
}

// Backward samples at least 2 input pixels from the input edges reproduce
// the quadratic exactly with full coverage. Result: samples checked.
int expect_quadratic_reproduced(const WarpSetup& s, const WarpResult& r) {
  int checked = 0;
  for (int j = 0; j < s.opts.image_y; ++j)
    for (int i = 0; i < s.opts.image_x; ++i) {
      double x, y;
      if (!output_centre_in_input(s, i, j, &x, &y)) continue;
      const double lx = x - 0.5, ly = y - 0.5;
      if (lx < 2.0 || ly < 2.0 || lx > s.frame.nx - 2.0 || ly > s.frame.ny - 2.0) continue;
      const std::size_t o = static_cast<std::size_t>(j) * s.opts.image_x + i;
      EXPECT_NEAR(r.image[o], quadratic(x, y), 1e-9) << "output " << i << ", " << j;
      EXPECT_NEAR(r.covg[o], 1.0, 1e-12) << "output " << i << ", " << j;
      ++checked;
    }
  return checked;
}

TEST(MethodGridTable, IdentityFluxAndRampAcrossGrids) {
  skyweave::synth::TempDir dir;
  const std::string table = grid_table_path(dir, 4);
  const int n = 20;
  for (const MethodRow& row : kRows) {
    for (const GridSpec& grid : all_grids()) {
      SCOPED_TRACE(std::string(row.name) + " on " + grid.name);
      const FrameDescription frame = input_frame(n, row.forward);
      auto s = make_setup(frame, grf_for(frame, grid));
      s->opts.interp_method = row.method;
      s->opts.driz_fac = static_cast<float>(row.driz_fac);
      s->opts.grid_ratio = row.grid_ratio;
      s->opts.conserve_flux = row.forward ? 1 : 0;
      s->opts.freeflow_in = table;
      // A source at least 3 input pixels from the edges for the forward
      // direction, a ramp with a star otherwise.
      const std::vector<double> input =
          row.forward ? gaussian_source(n, 10.3, 9.8, 1.5, 1000.0) : ramp_with_star(n);
      const WarpResult r = run_method(*s, row.method, input);
      ASSERT_EQ(r.status, 0);
      if (grid.kind == Grid::kIdentity) expect_identity(r, input);
      const double expected = s->area_ratio() * sum(input);
      if (row.method == 4 && row.forward) {
        EXPECT_NEAR(flux_by_value(r), expected, 1e-9 * expected);
      } else if (row.method != 4) {
        EXPECT_NEAR(flux_by_coverage(r), expected, 1e-9 * expected);
      } else {
        const std::vector<double> ramp = quadratic_ramp(n);
        EXPECT_GT(expect_quadratic_reproduced(*s, run_method(*s, 4, ramp)), 20);
      }
      {  // uncertainties of 0.5 change nothing else and come out as 0.5
        const WarpResult u =
            run_method(*s, row.method, input, std::vector<double>(input.size(), 0.5));
        for (std::size_t k = 0; k < r.image.size(); ++k) {
          ASSERT_EQ(iznand(u.image[k]), iznand(r.image[k]));
          ASSERT_NEAR(u.covg[k], r.covg[k], 1e-12);
          if (iznand(r.image[k]) || r.covg[k] <= 0.0) continue;
          ASSERT_NEAR(u.image[k], r.image[k], 1e-12 * std::fabs(r.image[k]) + 1e-15);
          // The forward cubic divides by 1 - bad coverage only: a sum of weights.
          const double expected_unc = row.forward ? 0.5 * r.covg[k] : 0.5;
          ASSERT_NEAR(u.unc[k], expected_unc, 1e-9);
        }
      }
      if (row.freeform_g4) {  // the table of the 4 x 4 grid is that grid
        s->opts.grid_ratio = 4;
        const WarpResult g4 = run_method(*s, 3, input);
        for (std::size_t k = 0; k < r.image.size(); ++k) {
          if (iznand(g4.image[k])) {
            EXPECT_TRUE(iznand(r.image[k]));
            continue;
          }
          EXPECT_NEAR(r.image[k], g4.image[k], 1e-12 * std::fabs(g4.image[k]));
          EXPECT_NEAR(r.covg[k], g4.covg[k], 1e-12);
        }
      }
    }
  }
}

}  // namespace
