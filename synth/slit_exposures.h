// Spectral exposures for the tests of the spectral grid and its regridding:
// a FITS frame (through the frame writer) whose header holds the slit
// keywords, and the list files that name a set of them.
#pragma once

#include <string>
#include <vector>

#include "synth/fits_frames.h"
#include "synth/temp_dir.h"

namespace skyweave::synth {

// One exposure's slit keywords: centre (RA, Dec) and position angle [deg].
struct SlitExposure {
  double ra = 0.0, dec = 0.0, pa = 0.0;
};

// The frame of a spectral exposure: 100 x 8 pixels, CDELT1 0.0005 deg,
// CRVAL/CRPIX/CDELT/CROTA2 cards, and RA_SLT, DEC_SLT, PA_SLT.
FrameDescription slit_exposure_frame(const SlitExposure& e);

// Writes the frames as dir/<stem>_<k>.fits (k from 0) and the list
// dir/<stem>.lis of their paths; returns the list's path.
std::string write_exposure_set(const TempDir& dir, const std::string& stem,
                               const std::vector<FrameDescription>& frames);
// The same with the frames of `exposures`.
std::string write_exposure_set(const TempDir& dir, const std::string& stem,
                               const std::vector<SlitExposure>& exposures);

}  // namespace skyweave::synth
