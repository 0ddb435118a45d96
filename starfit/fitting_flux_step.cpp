// The analytic flux step of the direct source: with every other source
// fixed, the flux factor (and, with Background_Fit, the common background)
// that minimises the chi-square by linear least squares.
#include <cmath>
#include <cstdio>

#include "pixcore/status.h"
#include "starfit/fitting.h"
#include "starfit/fitting_lanes.h"
#include "starfit/point_source.h"
#include "starfit/run_state.h"

namespace starfit {

namespace {

bool diagnostics() {
  const pixcore::Status& stat = pixcore::object::Stat;
  return stat.debug && stat.verbose;
}

}  // namespace

void Fitting::direct_calculation(PointSource* vertex, double* value) {
  const StepSums t = DirectSums(vertex, Background_Fit != 0);
  if (Background_Fit) {
    BackgroundStep(vertex[direct], t, value);
  } else {
    PlainStep(vertex[direct], t, value);
  }
}

// Slot by slot: the model sums without the direct source, then each useful
// pixel's inverse weight and residual once, then the sums. Every sum takes
// its terms in the same order as a pass over all slots would; the sums
// over the useful pixels and over the direct source's reach run in one
// loop so that their chains of additions overlap.
Fitting::StepSums Fitting::DirectSums(const PointSource* vertex, bool all) {
  if (N == 1 && inverse_fixed_) return LoneSourceSums(vertex[direct], all);
  StepSums t;
  const PointSource& k = vertex[direct];
  const int area = k.AreaSize();
  for (int i = 0; i < N_Images; ++i) {
    SlotSums(vertex, i, direct, false);
    const Slot& slot = slots[i];
    const int n = slot.n;
    const double* inverse = inverse_.data();
    if (inverse_fixed_) {
      inverse = fixed_inverse_[i].data();
    } else {
      lanes::inverse_weights(slot.var.data(), have_variance ? slot.s.data() : nullptr, n,
                             inverse_.data());
    }
    double* residual = residual_.data();
    lanes::residuals(slot.d.data(), slot.m.data(), n, residual);
    const int* map = k.Map(i);
    const double* image = k.Image(i);
    const int steps = n > area ? n : area;
    for (int q = 0; q < steps; ++q) {
      if (q < n) {
        const double r = residual[q];
        if (all) {
          t.s1 += inverse[q];
          t.sr += r * inverse[q];
        }
        t.srr += r * r * inverse[q];
      }
      const int j = q < area ? map[q] : -1;
      if (j < 0) continue;
      const double r = residual[j];
      t.spp += image[q] * image[q] * inverse[j];
      t.sp += image[q] * inverse[j];
      t.srp += r * image[q] * inverse[j];
    }
  }
  return t;
}

// A lone source: without it the model is 0, so the residuals are the data
// themselves and the sums over every useful pixel are those the search
// formed once for the detection; only the source's reach is summed.
Fitting::StepSums Fitting::LoneSourceSums(const PointSource& k, bool all) const {
  StepSums t;
  t.srr = data_sums_.srr;
  if (all) {
    t.s1 = data_sums_.s1;
    t.sr = data_sums_.sr;
  }
  const int area = k.AreaSize();
  for (int i = 0; i < N_Images; ++i) {
    const double* d = slots[i].d.data();
    const double* inverse = fixed_inverse_[i].data();
    const int* map = k.Map(i);
    const double* image = k.Image(i);
    for (int p = 0; p < area; ++p) {
      const int j = map[p];
      if (j < 0) continue;
      t.spp += image[p] * image[p] * inverse[j];
      t.sp += image[p] * inverse[j];
      t.srp += d[j] * image[p] * inverse[j];
    }
  }
  return t;
}

void Fitting::PlainStep(PointSource& k, const StepSums& t, double* value) {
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
void Fitting::BackgroundStep(PointSource& k, const StepSums& t, double* value) {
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
