// The analytic flux step of the direct source: with every other source
// fixed, the flux factor (and, with Background_Fit, the common background)
// that minimises the chi-square by linear least squares.
#include <cmath>
#include <cstdio>

#include "pixcore/status.h"
#include "starfit/fitting.h"
#include "starfit/point_source.h"
#include "starfit/run_state.h"

namespace starfit {

namespace {

// Sums over the useful pixels of r = d - m (m without the direct source)
// and over the direct source's reach of its model P; w the weights.
struct StepSums {
  double s1 = 0, sr = 0, srr = 0;  // all useful pixels: 1/w, r/w, r^2/w
  double spp = 0, sp = 0, srp = 0; // the source's reach: P^2/w, P/w, rP/w
};

bool diagnostics() {
  const pixcore::Status& stat = pixcore::object::Stat;
  return stat.debug && stat.verbose;
}

}  // namespace

void Fitting::direct_calculation(PointSource* vertex, double* value) {
  BuildSums(vertex, direct, false);
  if (Background_Fit) {
    BackgroundStep(vertex[direct], value);
  } else {
    PlainStep(vertex[direct], value);
  }
}

namespace {

// `all`: the sums over every useful pixel that only the background step
// needs (1/w and r/w) are formed too.
StepSums step_sums(const std::vector<Fitting::Slot>& slots, const PointSource& k, bool variance,
                   bool all) {
  StepSums t;
  for (int i = 0; i < N_Images; ++i) {
    const Fitting::Slot& slot = slots[i];
    for (int j = 0; j < slot.n; ++j) {
      const double inverse = 1.0 / (variance ? slot.var[j] + slot.s[j] : slot.var[j]);
      const double r = slot.d[j] - slot.m[j];
      if (all) {
        t.s1 += inverse;
        t.sr += r * inverse;
      }
      t.srr += r * r * inverse;
    }
    const int* map = k.Map(i);
    const double* image = k.Image(i);
    for (int p = 0; p < k.AreaSize(); ++p) {
      const int j = map[p];
      if (j < 0) continue;
      const double inverse = 1.0 / (variance ? slot.var[j] + slot.s[j] : slot.var[j]);
      const double r = slot.d[j] - slot.m[j];
      t.spp += image[p] * image[p] * inverse;
      t.sp += image[p] * inverse;
      t.srp += r * image[p] * inverse;
    }
  }
  return t;
}

}  // namespace

void Fitting::PlainStep(PointSource& k, double* value) {
  const StepSums t = step_sums(slots, k, have_variance != 0, false);
  const double a = t.srp, q = t.spp;
  if (a <= 0 || q <= 0) return;
  k.ChangeFlux(0.0, a / q);
  k.RefluxImage(1);
  const double fresh = t.srr - a * a / q;
  if (diagnostics()) {
    // The sums' value against a full evaluation of the changed vertex.
    PointSource* vertex = &k - direct;
    const double full = ComputeChi2(vertex);
    if (std::fabs((full - fresh) / (full + fresh)) > 0.001) {
      std::printf("%f \n", (fresh - full) / dof);
      std::printf("boo-boo\n");
    }
  }
  if (*value >= fresh) {
    *value = fresh;
  } else {
    k.UndoFluxChange(1);
  }
}

// Solves r = c P + B' for the flux factor c and the background B'. A step
// is taken when it does not raise the value and the new value is finite.
void Fitting::BackgroundStep(PointSource& k, double* value) {
  const StepSums t = step_sums(slots, k, have_variance != 0, true);
  const double det = t.s1 * t.spp - t.sp * t.sp;
  if (det == 0.0) return;
  const double c = (t.s1 * t.srp - t.sr * t.sp) / det;
  if (!(c > 0)) return;
  const double old_background = background;
  const double fresh_background = (t.sr * t.spp - t.srp * t.sp) / det;
  const double before = t.spp + t.srr + old_background * old_background * t.s1 -
                        2 * (t.srp + old_background * t.sr - old_background * t.sp);
  background = fresh_background;
  k.ChangeFlux(0.0, c);
  k.RefluxImage(1);
  const double fresh = c * c * t.spp + t.srr + fresh_background * fresh_background * t.s1 -
                       2 * (c * t.srp + fresh_background * t.sr - c * fresh_background * t.sp);
  if (diagnostics()) {
    PointSource* vertex = &k - direct;
    const double full = ComputeChi2(vertex);
    if (before - full < -0.0001) {
      std::printf("ouch!!!  %f %f\n", before, full);
      return;
    }
    if (std::fabs(fresh_background) > 1e20) std::printf("I am waiting\n");
    if (std::fabs((full - fresh) / (full + fresh)) > 0.001) std::printf("oops!!!\n");
  }
  if (*value >= fresh && std::isfinite(fresh)) {
    *value = fresh;
  } else {
    k.UndoFluxChange(1);
    background = old_background;
  }
}

}  // namespace starfit
