#include "starfit/border.h"

#include <limits>
#include <new>

#include "pixcore/error_codes.h"
#include "pixcore/status.h"
#include "starfit/common/prf_table.h"
#include "starfit/run_state.h"

namespace starfit {

namespace {

// A coordinate pulled back inside [low, high). The relative pull-in keeps
// the value it always had when that lies inside; on a narrow region, or a
// bound of the other sign, it would land outside, and a step of a
// thousandth of the width is taken from the bound instead.
double pull_low(double v, double low, double high) {
  const double pulled = v > 0 ? low * 1.001 : low * 0.999;
  if (pulled >= low && pulled < high) return pulled;
  return low + 0.001 * (high - low);
}

double pull_high(double v, double low, double high) {
  const double pulled = v > 0 ? high * 0.999 : high * 1.001;
  if (pulled >= low && pulled < high) return pulled;
  return high - 0.001 * (high - low);
}

}  // namespace

int pixel_of(double v) {
  // Positions beyond the int range (or NaN) lie outside every frame; they
  // are held at the range's ends rather than converted out of range.
  constexpr double kTop = static_cast<double>(std::numeric_limits<int>::max());
  constexpr double kBottom = static_cast<double>(std::numeric_limits<int>::min()) + 1.0;
  if (!(v > kBottom)) return std::numeric_limits<int>::min();
  if (v >= kTop) return std::numeric_limits<int>::max();
  const int t = static_cast<int>(v);
  return v < 0 ? t - 1 : t;
}

double pixel_centre(double v) { return pixel_of(v) + 0.5; }

border::border() {
  const size_t n = static_cast<size_t>(MAX_N_Images > 0 ? MAX_N_Images : 0);
  try {
    xmin.assign(n, 0.0);
    xmax.assign(n, 0.0);
    ymin.assign(n, 0.0);
    ymax.assign(n, 0.0);
    cx.assign(n, 0.0);
    cy.assign(n, 0.0);
  } catch (const std::bad_alloc&) {
    failed = 1;
    pixcore::object::Stat.PrintErrorMessage(nullptr, "memory allocation for border failed",
                                            pixcore::msg::MEMORY_ALLOCATION_FAILED);
  }
}

void border::Initialize(int i, double x, double y, int fit_x, int fit_y, const PRF_ARRAY& prf) {
  cx[i] = pixel_centre(x);
  cy[i] = pixel_centre(y);
  const double hx = (prf.getX() / 2.0 - 1.0) / prf.getRESCALE_X();
  const double hy = (prf.getY() / 2.0 - 1.0) / prf.getRESCALE_Y();
  xmin[i] = cx[i] + fit_x / 2.0 - hx;
  xmax[i] = cx[i] - fit_x / 2.0 + hx;
  ymin[i] = cy[i] + fit_y / 2.0 - hy;
  ymax[i] = cy[i] - fit_y / 2.0 + hy;
}

int border::CheckWithin(double* x, double* y, int i) const {
  int inside = 1;
  if (*x < xmin[i]) {
    *x = pull_low(*x, xmin[i], xmax[i]);
    inside = 0;
  }
  if (*x >= xmax[i]) {
    *x = pull_high(*x, xmin[i], xmax[i]);
    inside = 0;
  }
  if (*y < ymin[i]) {
    *y = pull_low(*y, ymin[i], ymax[i]);
    inside = 0;
  }
  if (*y >= ymax[i]) {
    *y = pull_high(*y, ymin[i], ymax[i]);
    inside = 0;
  }
  return inside;
}

bool border::CheckWithinMaxShift(double x, double y, double sx, double sy, int i) const {
  return cx[i] - sx / 2 <= x && x <= cx[i] + sx / 2 && cy[i] - sy / 2 <= y && y <= cy[i] + sy / 2;
}

bool border::CheckWithinFittingArea(double x, double y, int fit_x, int fit_y, int i) const {
  return CheckWithinMaxShift(x, y, fit_x, fit_y, i);
}

}  // namespace starfit
