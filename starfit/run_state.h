// starfit's run state: the values that the parameter reading sets once and
// the fitting and signal-to-noise steps read, kept under the names the
// whole program uses for them.
#pragma once

namespace pixcore {
class FitsInputImage;
}

namespace starfit {

// User mode: the detection table is a user list of sky positions.
extern int USER_INPUT;
// Grouping distance of user mode [arcsec]; 0 until given or defaulted.
extern double ANGULAR_DIST;
// The optional gain correction image; created and deleted by the run.
extern pixcore::FitsInputImage* Gain_Correction_Image;

// Search parameters, each at its compiled default until given.
extern double DITHER_PIXEL_FRACTION;
extern double DEBLEND_DITHER_PIXEL_FRACTION;
extern double DITHER_FLUX_FRACTION;
extern double SIMPLEX_NEW_FTOL;
extern double MINIMIZE_FTOL;
extern double MINIMIZE_FTOL_SUCCESS;
extern double SIMPLEX_DELTA;
extern int NMAX;
extern int NMAX_SUCCESS;

// Signal-to-noise model and its inputs.
extern int USE_PHOTERR_FOR_SNR;
extern double GAIN_FOR_SNR;
extern double AVGBKG_FOR_SNR;
extern double READN_FOR_SNR;

// The fitting engine's run-wide sizes: the global fitting area (0 when the
// sizes come from the input rows), the allowed shifts of user mode and the
// edge margin of a usable frame [frame px].
extern int FIT_X;
extern int FIT_Y;
extern double MAX_SHIFT_X;
extern double MAX_SHIFT_Y;
extern int N_EDGE;

// Frames selected for the current detection, and the most a detection may use.
extern int N_Images;
extern int MAX_N_Images;

// The compiled defaults.
inline constexpr double kDefaultDitherPixelFraction = 0.1;
inline constexpr double kDefaultDeblendDitherPixelFraction = 1.0;
inline constexpr double kDefaultDitherFluxFraction = 0.8;
inline constexpr double kDefaultSimplexNewFtol = 1.0;
inline constexpr double kDefaultMinimizeFtol = 0.0001;
inline constexpr double kDefaultMinimizeFtolSuccess = 0.001;
inline constexpr double kDefaultSimplexDelta = 0.25;
inline constexpr int kDefaultNmax = 50000;
inline constexpr int kDefaultNmaxSuccess = 0;
inline constexpr int kDefaultUsePhoterr = 0;
inline constexpr double kDefaultGainForSnr = 1.0;
inline constexpr double kDefaultAvgBkgForSnr = 0.0;
inline constexpr double kDefaultReadnForSnr = 0.0;

// Every value above back at its default (a fresh run; the tests use it).
void reset_run_state();

}  // namespace starfit
