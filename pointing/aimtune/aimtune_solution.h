// The records of aimtune's solution side and its steps.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "libsrc/distort/distort.h"
#include "pointing/aimtune/aimtune.h"
#include "support/common/wcstools.h"
#include "support/output/output_file.h"
#include "support/solver/umfpack_owner.h"

// The match record: pooled sources, matched sources of accepted pairs and
// the pairs, the correlated flags and counts.
struct AimtuneMatch {
  std::vector<double> src_ra, src_dec, src_x, src_y, src_flux, src_dx, src_dy;
  std::vector<double> xa, dxa, ya, dya, xb, dxb, yb, dyb;
  std::vector<int> pair_a, pair_b, pair_nmatch, pair_first, pair_last;
  int npairs = 0;
  int ncorrelated = 0;
  int nrefined = 0;
  float percent_refined = 0.0f;
  std::vector<int> nastrom = std::vector<int>(kAimtuneImageSlots, 0);
  std::vector<std::string> correlated_flag = std::vector<std::string>(kAimtuneImageSlots, "F");
};

// The solution record (the parts built so far). Every image's record is
// built with libwcs' own distortion off; a frame's SIP terms are applied
// once, by `sip`, before its linear world coordinates.
struct AimtuneSolution {
  std::vector<skyweave::WcsPtr> wcs;
  std::vector<DistCoeff> sip;
  std::vector<char> has_sip;
  int ref_index = 0;
  std::vector<double> crval_x, crval_y;
  // Solved twist [rad] and shifts [reference-plane px] per image, their
  // standard errors and the covariance of the two shifts; 0 where unsolved.
  std::vector<double> theta, x_shift, y_shift, err_theta, err_x_shift, err_y_shift, cov_xy;
  // Refined sky pointing of every image's reference pixel [deg], its errors
  // [deg] and RA-Dec covariance [deg^2], and the observed CROTA2 [deg].
  std::vector<double> refined_ra, refined_dec, refined_crota2;
  std::vector<double> err_ra, err_dec, err_crota2, cov_ra_dec, observed_crota2;
  // Observed minus refined, per input image [arcsec]; RA times cos Dec.
  std::vector<double> resid_ra, resid_dec, resid_crota2;
};

// The unknowns of each unknown frame, in this order within its slot of the
// normal equations: the rotation theta, the X shift and the Y shift.
constexpr int kAimtuneUnknownsPerFrame = 3;
constexpr int kAimtuneThetaUnknown = 0;
constexpr int kAimtuneXShiftUnknown = 1;
constexpr int kAimtuneYShiftUnknown = 2;

// The solver record: the normal equations in compressed-column form, the
// a-priori weights and the factorisation.
struct AimtuneSolver {
  skyweave::UmfpackSymbolic symbolic;
  skyweave::UmfpackNumeric numeric;
  double control[UMFPACK_CONTROL] = {};
  double info[UMFPACK_INFO] = {};
  std::vector<int> Ap, Ai;
  std::vector<double> Ax, right_side;
  std::vector<double> weight_x, weight_y, weight_t;
  std::vector<int> slot_frame;  // image of each unknown frame, increasing
  bool second_pass = false;
};

// The reference plane: the reference frame's undistorted tangent plane.
inline WorldCoor* aimtune_ref_wcs(const AimtuneSolution& solution) {
  return solution.wcs[static_cast<std::size_t>(solution.ref_index)].get();
}

// A debug file of the working folder, written whole or not at all.
class AimtuneDumpFile {
 public:
  explicit AimtuneDumpFile(const std::string& name);
  ~AimtuneDumpFile();
  AimtuneDumpFile(const AimtuneDumpFile&) = delete;
  AimtuneDumpFile& operator=(const AimtuneDumpFile&) = delete;
  std::FILE* stream() const { return stream_; }  // null when it could not be made
  void finish();

 private:
  skyweave::OutputFile output_;
  std::FILE* stream_ = nullptr;
};

// Sky position of a source at detector pixel (x, y) of image i: its SIP
// terms, then its linear world coordinates.
void aimtune_pixel_to_sky(const AimtuneSolution& solution, int i, double x, double y, double* ra,
                          double* dec);
// Angle between two sky positions by the spherical law of cosines [deg].
double aimtune_angle_deg(double ra1, double dec1, double ra2, double dec2);

// The whole solution: aimtune_match_sources, then aimtune_solve_matches.
void aimtune_compute_results(const AimtuneParams& params, AimtuneImages* images,
                             AimtuneFiles* files, AimtuneSolution* solution, AimtuneTable* table,
                             AimtuneMatch* match, AimtuneSolver* solver, AimtuneAbsolute* absolute,
                             AimtuneStatus* status);
// Its matching half: world coordinates, the pooled table rows, the GRF
// frame in absolute mode, correlation, the reference frame and every match
// in the reference plane. False when a step failed (status->code set).
bool aimtune_match_sources(const AimtuneParams& params, AimtuneImages* images, AimtuneFiles* files,
                           AimtuneSolution* solution, AimtuneTable* table, AimtuneMatch* match,
                           AimtuneAbsolute* absolute, AimtuneStatus* status);
// Its solving half: weights, normal equations and sparse solve (again
// after a singular first pass), covariance, the QA and the refined sky
// pointing.
void aimtune_solve_matches(const AimtuneParams& params, AimtuneImages* images,
                           const AimtuneFiles& files, AimtuneSolution* solution,
                           const AimtuneTable& table, AimtuneMatch* match, AimtuneSolver* solver,
                           AimtuneStatus* status);
void aimtune_apriori_weights(const AimtuneParams& params, AimtuneImages* images,
                             const AimtuneFiles& files, const AimtuneSolution& solution,
                             AimtuneSolver* solver, AimtuneStatus* status);
void aimtune_compute_matrix(const AimtuneImages& images, const AimtuneFiles& files,
                            const AimtuneSolution& solution, AimtuneMatch* match,
                            AimtuneStatus* status, AimtuneSolver* solver);
void aimtune_compute_tangentshifts(const AimtuneImages& images, const AimtuneFiles& files,
                                   AimtuneSolution* solution, AimtuneMatch* match,
                                   AimtuneStatus* status, AimtuneSolver* solver);
void aimtune_compute_covariance(const AimtuneImages& images, AimtuneSolution* solution,
                                const AimtuneMatch& match, AimtuneStatus* status,
                                AimtuneSolver* solver);
// The match-separation QA: separations before and after the solution and
// the chi-square per group, onto the QA stream; dump4 and dump5 with -d.
void aimtune_source_sepn_qa(const AimtuneParams& params, const AimtuneImages& images,
                            const AimtuneFiles& files, const AimtuneSolution& solution,
                            const AimtuneMatch& match, AimtuneStatus* status);
void aimtune_refine_sky_coords(const AimtuneImages& images, const AimtuneFiles& files,
                               AimtuneSolution* solution, const AimtuneTable& table,
                               const AimtuneMatch& match, AimtuneStatus* status);
void aimtune_refine_sky_errcov(const AimtuneImages& images, AimtuneSolution* solution,
                               const AimtuneTable& table, AimtuneStatus* status);
// Writes aimtune_data.dump6: the twist-angle model over rotations 0 to 360
// degrees, on a copy of the first image's record.
void aimtune_test_crota_model(const AimtuneSolution& solution);
// The CROTA2 residual of an observed and a refined CROTA2 [deg]: the
// normalisations of the residual table applied to *observed and *refined,
// and (observed - refined) wrapped into (-180, 180] [arcsec].
double aimtune_crota2_residual(double* observed, double* refined);
// An output slot's file name: the slot without its leading "!".
std::string aimtune_output_name(const std::string& slot);
// The tangent-shift table of the input images (first `inputs`).
void aimtune_write_tangent_table(const AimtuneFiles& files, const AimtuneSolution& solution,
                                 const AimtuneMatch& match, int inputs, AimtuneStatus* status);

// Output step and its writers.
void aimtune_output(const AimtuneParams& params, const AimtuneFiles& files, AimtuneImages* images,
                    AimtuneSolution* solution, AimtuneStatus* status, const AimtuneMatch& match);
void aimtune_output_keywords(const AimtuneSolution& solution, const AimtuneFiles& files,
                             const AimtuneImages& images, AimtuneStatus* status,
                             const AimtuneMatch& match);
void aimtune_output_table(const AimtuneFiles& files, const AimtuneImages& images,
                          const AimtuneSolution& solution, const AimtuneMatch& match,
                          AimtuneStatus* status);
void aimtune_read_fiducial_table(const AimtuneFiles& files, AimtuneTable* table,
                                 AimtuneStatus* status);
void aimtune_fiducial_img_setup(const AimtuneParams& params, AimtuneImages* images,
                                const AimtuneFiles& files, AimtuneSolution* solution,
                                AimtuneTable* table, AimtuneMatch* match, AimtuneAbsolute* absolute,
                                AimtuneStatus* status);
void aimtune_source_correlation(const AimtuneParams& params, const AimtuneImages& images,
                                const AimtuneFiles& files, const AimtuneSolution& solution,
                                AimtuneMatch* match, const AimtuneTable& table,
                                AimtuneStatus* status);
void aimtune_compute_reference(const AimtuneImages& images, AimtuneFiles* files,
                               AimtuneSolution* solution, const AimtuneMatch& match,
                               AimtuneStatus* status);
