// The uncertainties of each fitted source from the Fisher matrix of its
// GRF position and flux, summed over its useful pixels in every frame.
#include <cmath>
#include <cstdio>

#include "pixcore/status.h"
#include "starfit/common/prf_table.h"
#include "starfit/fitting.h"
#include "starfit/point_source.h"
#include "starfit/run_state.h"
#include "starfit/twoplane_transformation.h"

namespace starfit {

namespace {

inline constexpr double kSmallestFlux = 1e-11;

// The sums of the Fisher matrix of (x, y, F); the position rows per unit
// flux until scaled.
struct Fisher {
  double xx = 0, yy = 0, xy = 0, ff = 0, xf = 0, yf = 0;
};

// d(frame x, frame y) / d(GRF x, GRF y) at the source in one slot, by
// central differences of half a GRF pixel; zero where a point does not
// project, so that slot adds no position information.
struct Jacobian {
  double xx = 0, xy = 0, yx = 0, yy = 0;  // d frame x / d GRF x, d frame x / d GRF y, ...
};

Jacobian frame_jacobian(const TwoDPoint& g, int slot) {
  TwoPlane_Transformation& t = *PointSource::MyTwoPlaneTransform;
  double x[4], y[4];
  const double dx[4] = {0.5, -0.5, 0.0, 0.0}, dy[4] = {0.0, 0.0, 0.5, -0.5};
  for (int k = 0; k < 4; ++k) {
    if (t.InverseTransform(g.x + dx[k], g.y + dy[k], &x[k], &y[k], slot) != 0) return {};
  }
  return {x[0] - x[1], x[2] - x[3], y[0] - y[1], y[2] - y[3]};
}

Fisher fisher_sums(const PointSource& s, const std::vector<Fitting::Slot>& slots) {
  const PRF_ARRAY& prf = *PointSource::PRF_Array;
  const double rx = prf.getRESCALE_X(), ry = prf.getRESCALE_Y();
  Fisher a;
  for (int i = 0; i < N_Images; ++i) {
    const Jacobian jac = frame_jacobian(s.position, i);
    const size_t base = static_cast<size_t>(i) * s.AreaSize();
    const int* map = s.Map(i);
    for (int p = 0; p < s.AreaSize(); ++p) {
      const int j = map[p];
      if (j < 0) continue;
      // The derivative images are per PRF sample: per frame pixel the model
      // moves by -r times them, per GRF pixel by that through the Jacobian.
      const double fx = -rx * s.PSImageXDerivative[base + p];
      const double fy = -ry * s.PSImageYDerivative[base + p];
      const double I = fx * jac.xx + fy * jac.yx;
      const double J = fx * jac.xy + fy * jac.yy;
      const double M = s.PSImage[base + p];
      const double v = slots[i].var[j];
      a.xx += I * I / v;
      a.yy += J * J / v;
      a.xy += I * J / v;
      a.ff += M * M / v;
      a.xf += I * M / v;
      a.yf += J * M / v;
    }
  }
  return a;
}

double root_or_zero(double v) { return v > 0 ? std::sqrt(v) : 0.0; }

// The signed square root of the position covariance.
double signed_root(double v) {
  if (v > 0) return std::sqrt(v);
  if (v < 0) return -std::sqrt(-v);
  return v;
}

void set_uncertainties(PointSource& s, const std::vector<Fitting::Slot>& slots) {
  const double F = s.flux;
  if (!(F > kSmallestFlux)) {
    s.previous_position = TwoDPoint(0.0, 0.0);
    s.cross_uncertainty = 0.0;
    if (s.previous_flux < 0) {
      s.flux = -F;  // delta_flux keeps the negative flux as the mark
    } else {
      s.previous_flux = 0.0;
    }
    return;
  }
  Fisher a = fisher_sums(s, slots);
  a.xx *= F * F;
  a.yy *= F * F;
  a.xy *= F * F;
  a.ff /= F * F;
  const double D = a.xx * a.yy * a.ff - a.xx * a.yf * a.yf - a.ff * a.xy * a.xy +
                   2 * a.xy * a.xf * a.yf - a.yy * a.xf * a.xf;
  double vxy = 0.0;
  if (D != 0.0) {
    s.previous_position = TwoDPoint(root_or_zero((a.yy * a.ff - a.yf * a.yf) / D),
                                    root_or_zero((a.xx * a.ff - a.xf * a.xf) / D));
    s.previous_flux = root_or_zero((a.xx * a.yy - a.xy * a.xy) / D);
    // The (x, y) element of the inverse: the covariance, with its sign.
    vxy = -(a.xy * a.ff - a.xf * a.yf) / D;
  } else {
    s.previous_position =
        TwoDPoint(a.xx > 0 ? 1 / std::sqrt(a.xx) : 0.0, a.yy > 0 ? 1 / std::sqrt(a.yy) : 0.0);
    s.previous_flux = a.ff > 0 ? 1 / std::sqrt(a.ff) : 0.0;
    if (a.xx > 0 && a.yy > 0) vxy = -a.xy / (a.xx * a.yy);
  }
  s.cross_uncertainty = signed_root(vxy);
}

}  // namespace

void Fitting::ComputeUncertainties(PointSource* head) {
  PointSource* s = head;
  for (int k = 0; k < N; ++k, s = s->next) {
    if (s == nullptr) {
      Stat.PrintErrorMessage(this, "not all of the point sources are passed for error estimation",
                             1);
      return;
    }
    set_uncertainties(*s, slots);
    const bool odd = s->previous_position.x == 0 || s->previous_position.y == 0 ||
                     std::isnan(s->cross_uncertainty);
    if (Stat.debug && Stat.verbose && odd) std::printf("I am waiting\n");
  }
}

}  // namespace starfit
