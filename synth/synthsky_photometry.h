// synthsky's photometry data: the truth list of the sky stars with their
// fluxes in image units and in microjansky, and the PRF of stars of one
// width for starfit (its PRF image and PRF map table).
//
// Units: frames in MJy/sr; a star's flux in image units is the sum of the
// pixel values it adds to a frame, and times the frame pixel's solid angle
// (the CD matrix's area) it is the flux in MJy.
#pragma once

#include <string>
#include <vector>

#include "synth/synthsky.h"

// Resample factor of the PRF image: samples per detector pixel.
inline constexpr int kSynthPrfResample = 10;

// Microjansky per image unit of a star's flux: the frame pixel's solid
// angle [sr] from |CDELT1 * CDELT2| [deg^2] times 1e12 uJy per MJy.
double synth_flux_to_uJy(const SynthSpec& spec);

// The truth list of the sky stars (TARN): ra, dec [deg], flux (image units,
// in every frame that holds it), id (from 1, the star list's order) and
// flux_uJy.
std::string synth_truth_table(const SynthSpec& spec);

// The PRF of a Gaussian of `sigma` detector pixels integrated over one
// detector pixel, at `resample` phases per pixel: (2 h r + 1)^2 samples,
// x fastest, h = `half_px`; sample (l, m) is the pixel integral of a star
// centred (l - h r) / r, (m - h r) / r pixels from the pixel's centre.
std::vector<double> synth_prf_samples(double sigma, int resample, int half_px);

// Writes dir/prf.fits (the PRF of the stars' one width, kSynthPrfResample
// phases) and dir/prfmap.tbl (that PRF over the whole detector).
// Throws std::runtime_error on a write error.
void synth_write_prf(const SynthSpec& spec, const std::string& dir);
