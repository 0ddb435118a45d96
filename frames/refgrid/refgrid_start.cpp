// Start values of the GRF and the angle normalisations.
#include <cmath>
#include <cstdio>
#include <utility>

#include "frames/refgrid/refgrid_derive.h"

// Brings an angle in degrees into [0, 360) for kind 1 and into (-180, 180] for other kinds: 270
// stays 270 under kind 1 and becomes -90 under kind 2.
double check_angle(double angle, int kind) {
  if (!std::isfinite(angle)) return angle;
  // Leaves a magnitude below 360 with the sign kept, so each loop below steps at most once however
  // large the input was.
  angle = std::fmod(angle, 360.0);
  // The second loop is needed even after the first: a tiny negative angle plus 360 rounds to
  // exactly 360, which has to become 0.
  if (kind == 1) {
    while (angle < 0.0) angle += 360.0;
    while (angle >= 360.0) angle -= 360.0;
  } else {
    while (angle <= -180.0) angle += 360.0;
    while (angle > 180.0) angle -= 360.0;
  }
  return angle;
}

namespace {

// The shorter way round the circle, for inputs in [0, 360): 350 and 10 differ by 340, which gives
// 20.
double circular_distance(double a, double b) {
  const double d = std::fabs(a - b);
  return std::fmin(d, 360.0 - d);
}

// The circular mean of the frames' crval1 values (already in [0, 360)):
// the candidate with the smallest summed circular distance. False when none
// beats the start value (which only non-finite input can cause).
bool circular_mean_ra(const FrameList& frames, double* best) {
  // An empty list makes the mean undefined, but then no candidate is tried and the result is
  // false.
  const double n = static_cast<double>(frames.size());
  double mean = 0.0;
  for (const FrameRecord& f : frames) mean += f.crval1;
  mean /= n;
  double best_spread = 9999980000.009998;
  bool found = false;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    // Moving one frame by a full turn moves the mean by 360/n, so these n candidates cover the
    // ways of cutting the circle. For 350 and 10 they are 180 and 0, with spreads 340 and 20, so 0
    // wins.
    const double candidate = check_angle(mean + static_cast<double>(k) * 360.0 / n, 1);
    double spread = 0.0;
    for (const FrameRecord& f : frames) spread += circular_distance(candidate, f.crval1);
    // Strictly smaller, so a tie keeps the earlier candidate: frames at 0 and 180 give 90, not
    // 270.
    if (spread < best_spread) {
      best_spread = spread;
      *best = candidate;
      found = true;
    }
  }
  return found;
}

}  // namespace

int calculate_averages(FrameList* frames, double cdelt[2], double crval[2], int verbose) {
  if (verbose == 2)
    std::printf("\n   Calculate the averages of the cdelt1, cdelt2, crval1, and crval2 values.\n");
  const double n = static_cast<double>(frames->size());
  cdelt[0] = cdelt[1] = crval[1] = 0.0;
  for (FrameRecord& f : *frames) {
    // Changes the caller's list, since circular_mean_ra and later users of the list need values in
    // [0, 360).
    f.crval1 = check_angle(f.crval1, 1);
    // Magnitudes are averaged, so the sign of the increments is not carried into cdelt.
    cdelt[0] += std::fabs(f.cdelt1);
    cdelt[1] += std::fabs(f.cdelt2);
    crval[1] += f.crval2;
  }
  cdelt[0] /= n;
  cdelt[1] /= n;
  crval[1] /= n;
  if (!circular_mean_ra(*frames, &crval[0])) {
    std::printf("\n* * * E R R O R:  Failed to calculate average R.A.\n");
    return 0;
  }
  if (verbose == 2) {
    std::printf("\n      cdelt1_avg = %f", cdelt[0]);
    std::printf("\n      cdelt2_avg = %f", cdelt[1]);
    std::printf("\n      crval1_avg = %f", crval[0]);
    std::printf("\n      crval2_avg = %f\n", crval[1]);
  }
  return 1;
}

// The two maxima are independent and may come from different frames: 100 x 50 and 60 x 80 give 100
// x 80.
int find_naxis_max(const FrameList& frames, int naxis[2], int verbose) {
  if (verbose == 2) std::printf("\n   Find the maximum of the naxis1 and naxis2 values.\n");
  naxis[0] = naxis[1] = -9;
  for (const FrameRecord& f : frames) {
    if (f.naxis1 > naxis[0]) naxis[0] = f.naxis1;
    if (f.naxis2 > naxis[1]) naxis[1] = f.naxis2;
  }
  for (int k = 0; k < 2; ++k) {
    // Still the start value when the list is empty or no size exceeds -9.
    if (naxis[k] == -9) {
      std::printf("\n* * * E R R O R:  Max. of naxis%.1d not found.\n", k + 1);
      return 0;
    }
  }
  if (verbose == 2) {
    std::printf("\n      naxis1_max = %d", naxis[0]);
    std::printf("\n      naxis2_max = %d\n", naxis[1]);
  }
  return 1;
}

void average_input_crota2(double* value, const FrameList& frames) {
  double sum = 0.0;
  for (const FrameRecord& f : frames) sum += f.crota2;
  *value = frames.empty() ? 0.0 : sum / static_cast<double>(frames.size());
}

// Folds the rotation into [-45, 45) degrees. Near a quarter turn the axes change places: 100
// becomes 10, a size of 2048 x 1800 becomes 1800 x 2048, and increments (-0.0003, 0.0004) become
// (-0.0004, 0.0003). The half-turn branches change the angle alone.
void check_crota2(double* crota2, double crpix[2], double cdelt[2], int naxis[2]) {
  double r = check_angle(*crota2, 2);
  if (r < -135.0) {
    r += 180.0;
  } else if (r >= 135.0) {
    r -= 180.0;
  } else if (r < -45.0 || r >= 45.0) {
    std::swap(crpix[0], crpix[1]);
    // Saved because the next line overwrites the value that the second increment needs.
    const double old1 = cdelt[0];
    cdelt[0] = -cdelt[1];
    cdelt[1] = -old1;
    std::swap(naxis[0], naxis[1]);
    r += r < -45.0 ? 90.0 : -90.0;
  }
  *crota2 = r;
}
