// hitscan's three decisions on a group: the line test, the streak test
// and the small-hit test with the mask's bit.
#include <cmath>
#include <cstdio>

#include "frametools/hitscan/hitscan.h"
#include "pixcore/masks.h"
#include "pixcore/status.h"

namespace hitscan {

// M is summed in double about the group's first pixel: the same number as
// about the origin in exact arithmetic, but without the float rounding
// (and the int overflow of x^2 beyond x = 46,340) that would judge one
// group differently at different places of the frame.
int node::IsALine() {
  const int n = GetNumCurrentPoints();
  if (n < streak_min_area.value) return 0;
  const double s = 1.0 - 0.5 * streakness.value;
  const frametools::GroupPoint& first = points_.points().front();
  double sx = 0.0, sy = 0.0, sxx = 0.0, syy = 0.0;
  for (const frametools::GroupPoint& p : points_.points()) {
    const double dx = p.x - first.x;
    const double dy = p.y - first.y;
    sx += dx;
    sy += dy;
    sxx += dx * dx;
    syy += dy * dy;
  }
  const double m = (sxx - sx * sx / n) + (syy - sy * sy / n);
  const double bound = std::pow(static_cast<double>(n), 3.0 - s) / 12.0;
  if (m > bound) is_line = 1;
  if (Stat.debug) {
    std::printf("x=%f, y=%f\n", first.x + sx / n, first.y + sy / n);
    std::printf("N_Pixels-%d, node-%5.0f threshold-%5.0f\n", n, m, bound);
  }
  return 0;
}

// A side position outside the image counts as free: no group is there, so
// a group along the border is judged as one inside.
int node::IsAStreak(const frametools::LabelMap& labels, int nx, int ny) {
  const int n = GetNumCurrentPoints();
  if (n < streak_min_area.value) return 0;
  double t = streak_thickness.value;
  const float q = static_cast<float>(
      std::sqrt((n - streak_min_area.value + 1) / streak_rectangle.value));
  if (t > q) t = q;
  if (t < 1.0) t = 1.0;
  const int k = static_cast<int>(2.0 * n / t);
  const int bound = static_cast<int>(2.0 * t + k);
  auto free_side = [&](int x, int y) {
    if (x < 0 || x >= nx || y < 0 || y >= ny) return 1;
    return labels.Taken(static_cast<size_t>(y) * nx + x) ? 0 : 1;
  };
  int free_sides = 0;
  for (const frametools::GroupPoint& p : points_.points()) {
    free_sides += free_side(p.x, p.y + 1) + free_side(p.x + 1, p.y) + free_side(p.x, p.y - 1) +
                  free_side(p.x - 1, p.y);
  }
  if (free_sides >= bound) is_streak = 1;
  if (Stat.debug) {
    const frametools::GroupPoint& last = points_.points().back();
    std::printf("last pixel x - %d, y - %d\n", last.x, last.y);
    std::printf("N_Pixels-%d, N_Out_Sides -%d Threshold_Sides-%d\n", n, free_sides, bound);
  }
  return 0;
}

void node::WriteRHMask(pixcore::OutputMask& mask) {
  const int n = GetNumCurrentPoints();
  const int nx = mask.getX();
  const short bit = mask.mask_value;
  ResetPoint();
  const bool small = detect_small != 0 && has_radhit_pixel != 0 && n <= max_area.value;
  if (!small && !is_line && !is_streak) {
    if (Stat.verbose) std::printf("node %d has %d non-radhit pixels\n", count, n);
    return;
  }
  if (Stat.verbose) std::printf("node %d has %d radhit pixels\n", count, n);
  if (small) ++n_radhits;
  if (is_line) ++n_streaks1;
  if (is_streak) ++n_streaks2;
  for (const frametools::GroupPoint& p : points_.points()) {
    if (small) ++n_radhit_pixels;
    if (is_line) ++n_streak1_pixels;
    if (is_streak) ++n_streak2_pixels;
    mask.SetBit(p.y * nx + p.x, bit);
  }
}

}  // namespace hitscan
