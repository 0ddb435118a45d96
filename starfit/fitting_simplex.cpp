// The downhill simplex over the GRF positions of a chain's sources: every
// vertex is a whole trial solution, the fluxes are solved in every move
// rather than searched.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "pixcore/status.h"
#include "starfit/fitting.h"
#include "starfit/point_source.h"
#include "starfit/run_state.h"

namespace starfit {

namespace {

// The largest chi-square spread of the vertices of a converged simplex.
constexpr double kLargestConvergedSpread = 0.001;

// The relative spread of two values; 0 when both are 0 (noise-free data).
double relative_spread(double worst, double best) {
  const double sum = std::fabs(worst) + std::fabs(best);
  return sum == 0.0 ? 0.0 : 2.0 * std::fabs(worst - best) / sum;
}

void best_and_worst(const double* values, int n, int* best, int* worst) {
  *best = 0;
  for (int k = 1; k < n; ++k) {
    if (values[k] < values[*best]) *best = k;
  }
  *worst = values[0] > values[1] ? 0 : 1;
  for (int k = 0; k < n; ++k) {
    if (values[k] > values[*worst]) *worst = k;
  }
}

std::vector<TwoDPoint> allocate_points(int n, const char* message, pixcore::object* owner) {
  try {
    return std::vector<TwoDPoint>(static_cast<size_t>(n), TwoDPoint(0.0, 0.0));
  } catch (const std::bad_alloc&) {
    pixcore::object::Stat.PrintErrorMessage(owner, message, fitting_code::kMemory);
  }
  return {};
}

}  // namespace

void GetCenter(TwoDPoint* center, PointSource** vertices, int n, int nv) {
  for (int j = 0; j < n; ++j) {
    center[j] = 0.0;
    for (int k = 0; k < nv; ++k) center[j] += vertices[k][j].position;
    center[j] /= nv;
  }
}

void Swap(double& a, double& b) { std::swap(a, b); }

void Swap(PointSource& a, PointSource& b) {
  std::swap(a.position, b.position);
  std::swap(a.flux, b.flux);
  std::swap(a.ps_chi2, b.ps_chi2);
  std::swap(a.excluded_frames, b.excluded_frames);
  std::swap(a.PS2FitMap, b.PS2FitMap);
}

// The stopping rule of one iteration; returns the status, 0 to go on.
// `limit` is negative in the first phase, else the second phase's
// evaluation limit. The first phase ends when the best reduced chi-square
// is within three standard deviations of Chi_Threshold: a correct fit's
// reduced chi-square scatters by sqrt(2 / dof), so a bare threshold would
// leave half of all good fits in the first phase.
bool Fitting::Stopped(double vb, double vw, double rtol, int* limit) {
  if (*limit >= 0) {
    // The spread is relative, so with many useful pixels, or along the
    // shallow axis of an elongated PRF, it alone would stop while the
    // vertices still differ by a good part of one unit of chi-square:
    // they must also agree in absolute terms.
    if (rtol < MINIMIZE_FTOL_SUCCESS && vw - vb < kLargestConvergedSpread) status = 1;
    else if (nfunk >= *limit) status = 2;
  } else if (vb / dof <= chi_threshold.value + 3.0 * std::sqrt(2.0 / dof)) {
    // No separate budget unless one is given: the second phase runs to
    // its tolerance or to the evaluation limit.
    *limit = NMAX_SUCCESS > 0 ? std::min(nfunk + NMAX_SUCCESS, NMAX) : NMAX;
    return false;
  } else if (rtol < MINIMIZE_FTOL) {
    status = -1;
  }
  if (status == 0 && nfunk >= NMAX) status = -2;
  return status != 0;
}

int Fitting::Simplex(PointSource** vertices, double* values) {
  good_change = 0;
  std::vector<TwoDPoint> center = allocate_points(N, "allocate failed for center", this);
  GetCenter(center.data(), vertices, N, n_vertices);
  direct = N - 1;
  for (int k = 0; k < n_vertices; ++k) direct_calculation(vertices[k], &values[k]);
  status = 0;
  int limit = -1;
  int best = 0, worst = 1;
  while (status == 0) {
    direct = static_cast<int>(drand48() * N);
    best_and_worst(values, n_vertices, &best, &worst);
    const double vb = values[best];
    simplex_rtol = relative_spread(values[worst], vb);
    if (Stopped(vb, values[worst], simplex_rtol, &limit)) break;
    const double w = values[worst];
    double t = SimplexNew(vertices[worst], &values[worst], center.data(), -1.0);
    if (t < vb) t = SimplexNew(vertices[worst], &values[worst], center.data(), 2.0);
    if (t >= w && Contract(vertices[worst], &values[worst], center.data(), t, w)) {
      Shrink(vertices[worst], &values[worst], vertices[best]);
      GetCenter(center.data(), vertices, N, n_vertices);
    }
  }
  best_and_worst(values, n_vertices, &best, &worst);
  Swap(values[0], values[best]);
  if (Chi_Outlier_Threshold > 0) {
    ComputeFinalChi2_with_outliers(vertices[best]);
  } else {
    ComputeFinalChi2(vertices[best]);
  }
  ComputePRFPortion(vertices[best]);
  if (best != 0) {
    for (int j = 0; j < N; ++j) Swap(vertices[0][j], vertices[best][j]);
  }
  if (Stat.debug) std::printf("%d %d\n", good_change, nfunk);
  return status;
}

// Contraction towards the centroid with growing factors until the worst
// value improves; a factor that fails to improve on the one before, or
// the last factor, leaves the worst vertex to the shrink step (true).
bool Fitting::Contract(PointSource* v, double* value, TwoDPoint* center, double t, double worst) {
  double f = SIMPLEX_DELTA - 1.0;
  while (t >= worst) {
    if (nfunk >= NMAX) {
      status = -2;
      return false;
    }
    const double before = t;
    t = SimplexNew(v, value, center, f);
    f += SIMPLEX_DELTA;
    if (!(t < before) || f > 1.0) return true;
  }
  return false;
}

// The worst vertex alone moves towards, then beyond, the best one: the
// factor pairs (1.5, -0.5), (0.5, 0.5), (-0.5, 1.5) until every source
// finds a place inside its allowed region. When none does, the vertex
// stays where it is.
void Fitting::Shrink(PointSource* v, double* value, const PointSource* best) {
  static constexpr double kPairs[3][2] = {{1.5, -0.5}, {0.5, 0.5}, {-0.5, 1.5}};
  for (const auto& pair : kPairs) {
    const double a = pair[0], b = pair[1];
    int moved = 0;
    while (moved < N && v[moved].ChangePosition(best[moved].position, a, b) == 0) ++moved;
    if (moved < N) {
      for (int j = 0; j <= moved; ++j) v[j].UndoPositionChange(0);
      continue;
    }
    for (int j = 0; j < N; ++j) {
      v[j].ChangeFlux(a, best[j].flux, b);
      v[j].ComputeImage(0);
    }
    *value = ComputeChi2(v);
    return;
  }
}

}  // namespace starfit
