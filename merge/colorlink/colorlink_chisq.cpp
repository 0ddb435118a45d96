/*
 * Measures how far apart two positions lie in units of their combined uncertainty.
 * calculate_chi_squared adds up the covariances, divides by the determinant of the sum, and turns
 * to calculate_alt_chi_squared when that determinant is too small or the result is negative. The
 * limits var_min and chisqd_denom_min and the warning counters are shared settings, not arguments.
 * The alternate formula signals an impossible value by a number below -999.9, which its caller
 * turns into the end of the process.
 */
#include "merge/colorlink/colorlink_chisq.h"

#include <cmath>
#include <cstdio>

#include "merge/colorlink/colorlink_messages.h"

namespace {

// Bands come in counted from 0 and are printed counted from 1.
std::string pair_line(int seed_id, int seed_band, int cand_id, int cand_band) {
  char text[160];
  std::snprintf(text, sizeof text,
                "\n                      [seed_id = %d (band %d), cand_id = %d (band %d)]\n",
                seed_id, seed_band + 1, cand_id, cand_band + 1);
  return text;
}

}  // namespace

double calculate_alt_chi_squared(double dx, double dy, double sxx, double syy, int seed_id,
                                 int cand_id, int seed_band, int cand_band) {
  const double smax = sxx > syy ? sxx : syy;
  const double num = dx * dx + dy * dy;
  double chisq = 0.0;
  // Keeps the division away from zero: dx = 3, dy = 4 and a larger variance of 5 give 25 / 5 = 5,
  // but a variance smaller in size than var_min is replaced by var_min.
  if (var_min > std::fabs(smax)) {
    chisq = num / var_min;
    char text[320];
    std::snprintf(text, sizeof text,
                  "Denominator too small during alt. chi-square calculation."
                  "\n                      sigma_sqd_max = %e < SigMin*SigMin: %e"
                  "\n                      set chi-square = %f",
                  smax, var_min, chisq);
    colorlink_counted_warning(&div_by_zero_count[1], &warning_flag_proc,
                              text + pair_line(seed_id, seed_band, cand_id, cand_band));
  } else {
    chisq = num / smax;
  }
  // num is a sum of squares, so only a negative divisor can lead here.
  if (chisq < 0.0) {
    std::printf(
        "\n* * * E R R O R:  Unexpected value in alt. chi-square calculation - chi_squared = %f",
        chisq);
    return -1999.8;
  }
  return chisq;
}

void calculate_chi_squared(int seed_band, int cand_band, const ColorlinkBpru* bpru,
                           const PositionView& seed, const PositionView& cand, float* chisq,
                           float* pschisq) {
  const double dx = seed.x - cand.x, dy = seed.y - cand.y;
  double sxx = seed.var_x + cand.var_x, syy = seed.var_y + cand.var_y;
  double sxy = seed.cov_xy + cand.cov_xy;
  if (bpru != nullptr) {
    const BpruCell& b = (*bpru)[seed_band][cand_band];
    sxx += b.var_x;
    syy += b.var_y;
    sxy += b.cov_xy;
  }
  const double det = sxx * syy - sxy * sxy;
  bool fallback = false;
  // The determinant can be negative, so its size is what is compared.
  if (chisqd_denom_min > std::fabs(det)) {
    char text[320];
    std::snprintf(text, sizeof text,
                  "Denominator too small during chi-square calculation."
                  "\n                      denominator = %e < ChiSq_Denom_Min: %e"
                  "\n                      using alternate formula.",
                  det, chisqd_denom_min);
    colorlink_counted_warning(&div_by_zero_count[0], &warning_flag_proc,
                              text + pair_line(seed.srcid, seed_band, cand.srcid, cand_band));
    fallback = true;
  } else {
    *chisq = static_cast<float>((syy * dx * dx + sxx * dy * dy - 2.0 * sxy * dx * dy) / det);
    // A negative determinant leads here: sxx = syy = 1 and sxy = 2 give det = -3, and dx = 1, dy =
    // 0 then give -1/3. The fallback below overwrites this value.
    if (*chisq < 0.0f) {
      char text[160];
      std::snprintf(
          text, sizeof text,
          "Unexpected neg. chi-square value: %f\n                      Use alternative formula.\n",
          *chisq);
      colorlink_counted_warning(&neg_chi_sqr_count, &warning_flag_proc, text);
      fallback = true;
    }
  }
  if (fallback) {
    *chisq = static_cast<float>(
        calculate_alt_chi_squared(dx, dy, sxx, syy, seed.srcid, cand.srcid, seed_band, cand_band));
    if (*chisq < -999.9f) {
      // Completes the message that calculate_alt_chi_squared printed without a line break.
      std::printf(" - ABORTING.\n");
      colorlink_exit(kColorlinkFailureStatus);
    }
  }
  *pschisq = static_cast<float>(*chisq * 1.00001);
  // The factor is far larger than float rounding, so a chi-square of 5 gives about 5.00005 and
  // zero gives an equal pair, which passes.
  if (*chisq > *pschisq) {
    std::printf(
        "\n* * * E R R O R:  Expression syntax is fatally wrong!"
        "\n                  pseudo-chi-square = %f and chi-square = %f"
        "\n                  (pseudo-chi-square _MUST_ be >= chi-square) - ABORTING.\n",
        *pschisq, *chisq);
    colorlink_exit(kColorlinkFailureStatus);
  }
}
