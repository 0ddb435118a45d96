// After a cluster's solution: outlier screening of the solved offsets, the
// shift that centres the kept offsets and the anchor on zero, and the error
// of every offset from the bordered normal matrix.
#include <umfpack.h>

#include <cmath>
#include <cstdio>

#include "background/seamlevel/seamlevel_cluster.h"
#include "outliers/common/stack_stats.h"
#include "support/module/module_run.h"
#include "support/solver/dense_solver.h"

namespace {

// A diagonal value that is not positive has no usable square root, so that entry gets this marker
// instead.
constexpr double kNoError = -9.999;         // non-positive variance
constexpr double kSparseNoError = -9.9999;  // the sparse form gives no errors

void print_time() { std::printf("Time spent = %5.3f seconds\n\n", module_processor_seconds()); }

// Marks the variables outside the robust mean's window (strict bounds).
void mark_outliers(const ClusterMembers& c, const SeamlvlParams& p, ClusterSolution* sol,
                   std::vector<char>* kept, int verbose) {
  double mean = 0.0, sigma = 0.0;
  GetThreshold(sol->offsets.data(), c.variables, p.top, p.bottom, &mean, &sigma);
  if (verbose) std::printf("mean sigma %f %f\n", mean, sigma);
  for (int i = 0; i < c.variables; ++i) {
    const double o = sol->offsets[static_cast<std::size_t>(i)];
    // An offset exactly on a bound is kept: with mean 1, sigma 2 and both factors 3 the window
    // runs from -5 to 7, so 7 stays and 7.1 is marked. A marked offset keeps its value and only
    // leaves the centring sum and the border row.
    if (o > mean + p.top * sigma || o < mean - p.bottom * sigma) {
      sol->marks[static_cast<std::size_t>(i)] = 1;
      (*kept)[static_cast<std::size_t>(i)] = 0;
    }
  }
}

}  // namespace

// Runs before dense_errors, which takes the returned flags for its border row. The flags cover the
// variables only, while the marks cover the whole cluster, so the anchor's mark stays 0.
std::vector<char> screen_and_centre(const ClusterMembers& c, SeamlvlParams* p, ClusterSolution* sol,
                                    bool sparse, int verbose) {
  const std::size_t n = static_cast<std::size_t>(c.size());
  sol->marks.assign(n, 0);
  std::vector<char> kept(static_cast<std::size_t>(c.variables), 1);
  if (!sparse || c.anchored) std::printf("Find outliers\n");
  if (c.anchored) {
    // The robust mean falls back on the value after the middle one, which
    // needs three values: fewer variables are never screened.
    if (p->min_images < c.variables && c.variables >= 3) {
      // Reached only with more variables than min_images, the anchor not counted: a minimum of 4
      // needs at least 5 variables. The flag goes into the caller's parameters; write_keywords
      // tests the same field before it adds the threshold keywords.
      p->outlier_flag = 1;
      mark_outliers(c, *p, sol, &kept, verbose);
    }
    double sum = 0.0;
    int count = 0;
    for (int i = 0; i < c.variables; ++i) {
      if (!kept[static_cast<std::size_t>(i)]) continue;
      sum += sol->offsets[static_cast<std::size_t>(i)];
      ++count;
    }
    // Kept offsets 2 and 4 with the anchor's 0 give 6 / 3 = 2, and the three become 0, 2 and -2,
    // which sum to zero. The added 1 also keeps the divisor above zero if no variable is kept.
    const double shift = sum / (count + 1);  // the anchor: a kept offset of 0
    for (double& o : sol->offsets) o -= shift;
  }
  if (!sparse && verbose) {
    for (std::size_t i = 0; i < n; ++i)
      std::printf("i %d Z %g\n", static_cast<int>(i), sol->offsets[i]);
  }
  return kept;
}

void dense_errors(const ClusterMembers& c, const std::vector<char>& kept, ClusterSolution* sol,
                  int verbose) {
  const int n = c.size();
  const std::size_t nn = static_cast<std::size_t>(n);
  sol->errors.assign(nn, 0.0);
  print_time();
  std::printf("solve linear eqn for errors:\n");
  std::vector<double> m(nn * nn, 0.0);
  const int d = c.variables;
  for (int col = 0; col < d; ++col) {
    for (int row = 0; row < d; ++row) {
      m[static_cast<std::size_t>(col) * nn + row] =
          sol->normal[static_cast<std::size_t>(col) * static_cast<std::size_t>(d) + row];
    }
  }
  if (c.anchored) {  // the border row fixes the anchor and the kept offsets' sum
    for (int col = 0; col < d; ++col) {
      if (kept[static_cast<std::size_t>(col)])
        m[static_cast<std::size_t>(col) * nn + (nn - 1)] = 1.0;
    }
    // The last column is zero above this 1, so the border leaves the inverse's leading block equal
    // to the inverse of the normal matrix and puts 1 in its corner.
    m[nn * nn - 1] = 1.0;
  }
  std::vector<int> pivots(nn);
  std::vector<double> work(nn);
  int info = 0;
  dgefa(m.data(), n, n, pivots.data(), &info);
  // dgefa reports a zero pivot through info, and the inverse would divide by it. The errors then
  // stay at the 0.0 assigned above.
  if (info != 0) {
    std::printf("Warning!!!! SINGULAR COVARIANCE MATRIX FOUND \n");
    return;
  }
  dgei(m.data(), n, n, pivots.data(), work.data());
  if (verbose) {
    std::printf("inverse Matrix\n");
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        std::printf("i %d j %d k %d M %f \n", i, j, j * n + i,
                    m[static_cast<std::size_t>(j) * nn + i]);
      }
    }
  }
  print_time();
  for (std::size_t i = 0; i < nn; ++i) {
    const double e = m[i * nn + i];
    // The inverse's diagonal holds the variances: 0.04 gives an error of 0.2. A NaN fails the test
    // and gets kNoError.
    sol->errors[i] = e > 0.0 ? std::sqrt(e) : kNoError;
  }
  if (n > 1) {
    double sum = 0.0;
    for (std::size_t i = 0; i + 1 < nn; ++i) sum += sol->errors[i];
    // The last entry's own value is replaced by the mean of the others: 0.2 and 0.4 give it 0.3. A
    // cluster of one keeps its own.
    sol->errors[nn - 1] = sum / static_cast<double>(n - 1);
  }
  std::printf("write output files:\n");
}

bool sparse_errors(const ClusterMembers& c, ClusterSolution* sol, ModuleStatus* s) {
  const int n = c.size();
  // Working on copies keeps the border entries out of the solution's own triplets.
  std::vector<int> rows = sol->triplet_rows, cols = sol->triplet_cols;
  std::vector<double> values = sol->triplet_values;
  if (c.anchored) {
    for (int i = 0; i < c.variables; ++i) {
      rows.push_back(n - 1);
      cols.push_back(i);
      values.push_back(1.0);
    }
    rows.push_back(n - 1);
    cols.push_back(n - 1);
    values.push_back(1.0);
  }
  const int nz = static_cast<int>(values.size());
  std::vector<int> ap(static_cast<std::size_t>(n) + 1), ai(values.size() + 1);
  std::vector<double> ax(values.size() + 1);
  // The conversion only tests the triplets: no factorization follows, the column arrays are
  // dropped on return, and success gives each frame kSparseNoError.
  if (umfpack_di_triplet_to_col(n, n, nz, rows.data(), cols.data(), values.data(), ap.data(),
                                ai.data(), ax.data(), nullptr) != UMFPACK_OK) {
    std::printf("Failure in covariance matrix conversion. \n");
    s->code = module_code(kSlFnCompute, kSlMsgBadSolution);
    return false;
  }
  sol->errors.assign(static_cast<std::size_t>(n), kSparseNoError);
  std::printf("write output files:\n");
  return true;
}
