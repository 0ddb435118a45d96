// One simplex move of one vertex: every source moved along the line to its
// centroid point, a small change tried at right angles instead, then a
// gradient step on the fluxes of all sources but the direct one and the
// analytic flux step of the direct one.
#include <cmath>
#include <new>
#include <vector>

#include "pixcore/status.h"
#include "starfit/fitting.h"
#include "starfit/point_source.h"
#include "starfit/run_state.h"

namespace starfit {

namespace {

// The position factor of a move straight to a given point.
constexpr double kZero = 0.0;

}  // namespace

double Fitting::SimplexNew(PointSource* v, double* value, TwoDPoint* center, double f) {
  for (int i = 0; i < N; ++i) {
    if (v[i].ChangePosition(center[i], 1.0 - f, f) != 0) {
      for (int j = 0; j <= i; ++j) v[j].UndoPositionChange(0);
      return *value;
    }
  }
  for (int i = 0; i < N; ++i) v[i].ComputeImage(1);
  const double t = ComputeChi2(v);
  const double h = 2.0 * std::fabs(*value - t) / (*value + t);
  const double m = SIMPLEX_NEW_FTOL * simplex_rtol;
  const bool small = h < m;
  if (!(*value > t && h >= m) && !small) {
    for (int i = 0; i < N; ++i) v[i].UndoPositionChange(1);
    return t;
  }
  *value = small ? PerpendicularSteps(v, *value, center, f, t) : t;
  for (int i = 0; i < N; ++i) v[i].UpdatePosition(center[i], n_vertices);
  if (N > 1) FluxGradientStep(v, value);
  direct_calculation(v, value);
  return *value;
}

// A change too small to tell from the spread: a step as long, at right
// angles to each source's line to its centroid, is tried on one source at
// a time; the first that lowers the value is kept. Without one the trial
// move is taken as it was, with the model images it had: the same frame
// positions give the same images, so they are kept aside rather than
// computed again.
double Fitting::PerpendicularSteps(PointSource* v, double value, TwoDPoint* center, double f,
                                   double t) {
  const bool keep_images = KeepTrialImages(v);
  for (int i = 0; i < N; ++i) {
    trial_positions_[i] = v[i].position;
    // Set aside by exchange; the undo then writes the restored images
    // into the exchanged buffer of the same size.
    if (keep_images) trial_images_[i].swap(v[i].PSImage);
    v[i].UndoPositionChange(1);
  }
  for (int k = 0; k < N; ++k) {
    for (int side = -1; side <= 1; side += 2) {
      if (v[k].ChangePositionPerpendicular(center[k], f, side) != 0) {
        v[k].UndoPositionChange(0);
        continue;
      }
      v[k].ComputeImage(1);
      const double stepped = ComputeChi2(v);
      if (stepped < value) {
        if (N > 1) ++good_change;
        return stepped;
      }
      v[k].UndoPositionChange(1);
    }
  }
  for (int i = 0; i < N; ++i) {
    v[i].ChangePosition(trial_positions_[i].x, trial_positions_[i].y, kZero);
    if (keep_images) {
      // As a recomputation with backup would leave them.
      v[i].backupPSImage.swap(v[i].PSImage);
      v[i].PSImage.swap(trial_images_[i]);
    } else {
      v[i].ComputeImage(1);
    }
  }
  return t;
}

// Room for the trial positions, and for the trial images when they can be
// kept: not with PRF variance images (recomputed with the model) nor under
// the -d -v diagnostics (which report every recomputed value).
bool Fitting::KeepTrialImages(const PointSource* v) {
  try {
    if (trial_positions_.size() < static_cast<size_t>(N)) {
      trial_positions_.resize(static_cast<size_t>(N), TwoDPoint(0.0, 0.0));
    }
    if (trial_images_.size() < static_cast<size_t>(N)) trial_images_.resize(static_cast<size_t>(N));
  } catch (const std::bad_alloc&) {
    Stat.PrintErrorMessage(this, "allocate failed for Backup", fitting_code::kMemory);
  }
  if (Stat.debug && Stat.verbose) return false;
  for (int i = 0; i < N; ++i) {
    if (!v[i].PRFSigma.empty() || v[i].backupPSImage.size() != v[i].PSImage.size()) return false;
  }
  try {
    for (int i = 0; i < N; ++i) trial_images_[i].resize(v[i].PSImage.size());
  } catch (const std::bad_alloc&) {
    Stat.PrintErrorMessage(this, "allocate failed for Backup", fitting_code::kMemory);
  }
  return true;
}

// One relative gradient step on the fluxes of every source but the direct
// one, kept when it lowers the value.
void Fitting::FluxGradientStep(PointSource* v, double* value) {
  std::vector<double> g;
  try {
    g.resize(static_cast<size_t>(N));
  } catch (const std::bad_alloc&) {
    Stat.PrintErrorMessage(this, "allocate failed for dchi2_dflux", fitting_code::kMemory);
  }
  Compute_dchi2_dflux(v, g.data());
  // A source whose step would not leave a positive flux keeps its flux.
  std::vector<char> stepped_source(static_cast<size_t>(N), 0);
  for (int k = 0; k < N; ++k) {
    const double step = g[k] / N_Images;
    if (k == direct || !(v[k].flux > step)) continue;
    v[k].ChangeFlux(-step, 1.0);
    v[k].RefluxImage(1);
    stepped_source[k] = 1;
  }
  const double stepped = ComputeChi2(v);
  if (stepped < *value) {
    *value = stepped;
    return;
  }
  for (int k = 0; k < N; ++k) {
    if (stepped_source[k]) v[k].UndoFluxChange(1);
  }
}

}  // namespace starfit
