// The main job's look at the final mosaic: aperture fluxes of synthsky's
// stars against their injected fluxes, and the residual of the
// cosmic-ray-like spike in units of the mosaic's uncertainty.
#pragma once

#include <string>

struct MosaicStarFluxes {
  int listed = 0;           // stars in the list
  int measured = 0;         // clear of every frame edge and of other stars
  double median_dev = 0.0;  // median |measured - expected| / expected
  double worst_dev = 0.0;   // largest of them
};

// mosaic_star_fluxes: measures each listed star that at least one frame of
// `frame_list` holds and that lies at least 12 frame pixels inside every
// edge of each frame near it, with no other star within 16 mosaic pixels.
// Aperture of 8 mosaic pixels, background the median of the annulus from 10
// to 15; the expected flux is the injected flux times the mean, over the
// frames that hold the star, of the area of a frame pixel there in mosaic
// pixels (its corners mapped through the frame's and the mosaic's WCS).
// Throws std::runtime_error when a file cannot be read.
MosaicStarFluxes mosaic_star_fluxes(const std::string& mosaic, const std::string& star_list,
                                    const std::string& frame_list);

// spike_residual: at the pixel holding the spike of `spike_list` (a table
// with ra and dec, first row), the mosaic value less the median of the
// annulus from 4 to 8 pixels, divided by the uncertainty mosaic there; NaN
// when the spike lies off the mosaic. Throws std::runtime_error when a file
// cannot be read.
double spike_residual(const std::string& mosaic, const std::string& uncertainty,
                      const std::string& spike_list);
