// The chi-square of a seed and a candidate of another band, from both
// positions, their covariances and the band pair's registration term.
#pragma once

#include "merge/colorlink/colorlink_sources.h"

// What the chi-square needs of a record of either project.
struct PositionView {
  int srcid = 0;
  double x = 0.0, y = 0.0, var_x = 0.0, var_y = 0.0, cov_xy = 0.0;
};

inline PositionView position_of(const OrlixRecord& r) {
  return {r.srcid, r.x, r.y, r.var_x, r.var_y, r.cov_xy};
}
inline PositionView position_of(const QuarnRecord& r) {
  return {r.IDNum, r.x, r.y, r.var_x, r.var_y, r.cov_xy};
}

// calculate_chi_squared: d^T S^-1 d with d = seed - candidate and S the sum
// of both covariances and (bpru not null) the BPRU cell of the absolute
// band pair (seed_band, cand_band); pschisq = chisq x 1.00001. A singular
// sum or a negative value takes the fallback with its counted warning; an
// impossible fallback or pseudo-chi-square ends the process with 64.
void calculate_chi_squared(int seed_band, int cand_band, const ColorlinkBpru* bpru,
                           const PositionView& seed, const PositionView& cand, float* chisq,
                           float* pschisq);

// calculate_alt_chi_squared: (dx^2 + dy^2) / max(Sxx, Syy), or over
// SigMin^2 (with its counted warning) when that is smaller.
double calculate_alt_chi_squared(double dx, double dy, double sxx, double syy, int seed_id,
                                 int cand_id, int seed_band, int cand_band);
