// The test's own least squares over aimtune's reference-plane matches, for
// checks of the solution against the injected pointing of a dither: the
// whole solution run in process, the design and normal equations, the
// dense solve and the sandwich covariance of the unknowns.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "pointing/aimtune/aimtune_solution.h"
#include "synth/pointing_dither.h"

namespace aimtune_test {

// The whole solution in process, on the dither's files: all frames, or the
// listed ones (`frames`, dither indices in list order), in absolute mode
// when a GRF table and an absolute list are named.
struct Solved {
  std::vector<int> frames;
  AimtuneParams params;
  AimtuneFiles files;
  AimtuneImages images;
  AimtuneSolution solution;
  AimtuneTable table;
  AimtuneMatch match;
  AimtuneAbsolute absolute;
  AimtuneSolver solver;
  AimtuneStatus status;
  std::string printed;

  Solved(const skyweave::synth::DitherFrames& d, int use_apriori, int only_translations = 0,
         std::vector<int> subset = {}, const std::string& grf_table = "",
         const std::string& absolute_list = "", const std::string& reference_image = "");
};

// Rows of J (two per match: x, then y) by the 3U unknowns (twist, X, Y of
// each refined frame but the reference, in list order), their variances V
// and residuals. Pairs holding a frame that is neither are left out.
struct Design {
  int u = 0;
  std::vector<int> slot;  // unknown of each frame, -1 for the reference
  std::vector<std::vector<double>> rows;
  std::vector<double> variance, residual;
  std::vector<std::array<int, 3>> sides;  // per row: frame A, frame B, axis
};

Design design(const Solved& s);

// J^T V^-1 J plus the priors (once per accepted pair holding the frame),
// column-major, and the right side -J^T V^-1 r.
void normal_equations(const Solved& s, const Design& g,
                      const std::vector<std::array<double, 3>>& prior, std::vector<double>* n,
                      std::vector<double>* r);

// Solves N x = r and replaces N by its inverse.
std::vector<double> dense_solve(int w, std::vector<double>* n, const std::vector<double>& r);

// The star of a reference-plane position: the nearest one.
int star_at(const skyweave::synth::DitherFrames& d, const WorldCoor* plane, double x, double y);

// The sandwich covariance of the unknowns without priors: each detection
// enters every match it is part of, so the rows' noise is correlated. Sum,
// per detection and axis, the rows of V^-1 J it enters (with their signs),
// so that J^T V^-1 Sigma V^-1 J = sum of g g^T sigma^2; a detection's sigma
// is `noise_px` of its image (0 for exact positions).
struct Sandwich {
  Design g;
  int w = 0;
  std::vector<double> cov;  // w x w, column-major
  double at(int i, int j) const { return cov[static_cast<std::size_t>(j * w + i)]; }
};
Sandwich sandwich_covariance(const skyweave::synth::DitherFrames& d, const Solved& s,
                             const std::vector<double>& noise_px);

// grf.tbl, a GRF frame of `pixel_arcsec` pixels centred on the dither's
// middle frame, 576 pixels a side, and abs.lst, the true sky positions of
// the given stars with the uncertainty `unc_deg` on each axis.
void write_absolute_inputs(const skyweave::synth::TempDir& dir,
                           const skyweave::synth::DitherFrames& d, const std::vector<int>& stars,
                           double pixel_arcsec = 1.0, double unc_deg = 0.0001);
}  // namespace aimtune_test
