/*
 * Defines the globals shared by the whole run and the function that puts them back. Each starts at
 * a compiled default or at zero. Parameter reading takes the current value as the default for
 * whatever is not given, so values left from an earlier run in the same process would carry over
 * without a reset.
 */
#include "starfit/run_state.h"

namespace starfit {

int USER_INPUT = 0;
double ANGULAR_DIST = 0.0;
pixcore::FitsInputImage* Gain_Correction_Image = nullptr;

double DITHER_PIXEL_FRACTION = kDefaultDitherPixelFraction;
double DEBLEND_DITHER_PIXEL_FRACTION = kDefaultDeblendDitherPixelFraction;
double DITHER_FLUX_FRACTION = kDefaultDitherFluxFraction;
double SIMPLEX_NEW_FTOL = kDefaultSimplexNewFtol;
double MINIMIZE_FTOL = kDefaultMinimizeFtol;
double MINIMIZE_FTOL_SUCCESS = kDefaultMinimizeFtolSuccess;
double SIMPLEX_DELTA = kDefaultSimplexDelta;
int NMAX = kDefaultNmax;
int NMAX_SUCCESS = kDefaultNmaxSuccess;

int USE_PHOTERR_FOR_SNR = kDefaultUsePhoterr;
double GAIN_FOR_SNR = kDefaultGainForSnr;
double AVGBKG_FOR_SNR = kDefaultAvgBkgForSnr;
double READN_FOR_SNR = kDefaultReadnForSnr;

int FIT_X = 0;
int FIT_Y = 0;
double MAX_SHIFT_X = 0.0;
double MAX_SHIFT_Y = 0.0;
int N_EDGE = 0;

int N_Images = 0;
int MAX_N_Images = 0;

// Mirrors the initialisers above: a new variable needs a line in both places.
void reset_run_state() {
  USER_INPUT = 0;
  ANGULAR_DIST = 0.0;
  // Only the pointer is cleared. The run owns the image and must delete it before this, or the
  // last reference is lost.
  Gain_Correction_Image = nullptr;
  DITHER_PIXEL_FRACTION = kDefaultDitherPixelFraction;
  DEBLEND_DITHER_PIXEL_FRACTION = kDefaultDeblendDitherPixelFraction;
  DITHER_FLUX_FRACTION = kDefaultDitherFluxFraction;
  SIMPLEX_NEW_FTOL = kDefaultSimplexNewFtol;
  MINIMIZE_FTOL = kDefaultMinimizeFtol;
  MINIMIZE_FTOL_SUCCESS = kDefaultMinimizeFtolSuccess;
  SIMPLEX_DELTA = kDefaultSimplexDelta;
  NMAX = kDefaultNmax;
  NMAX_SUCCESS = kDefaultNmaxSuccess;
  USE_PHOTERR_FOR_SNR = kDefaultUsePhoterr;
  GAIN_FOR_SNR = kDefaultGainForSnr;
  AVGBKG_FOR_SNR = kDefaultAvgBkgForSnr;
  READN_FOR_SNR = kDefaultReadnForSnr;
  FIT_X = 0;
  FIT_Y = 0;
  MAX_SHIFT_X = 0.0;
  MAX_SHIFT_Y = 0.0;
  N_EDGE = 0;
  N_Images = 0;
  MAX_N_Images = 0;
}

}  // namespace starfit
