// The flux balance of a regridding run: the total flux of the input frames
// against the total of the regridded frames, each output pixel's value
// times its coverage, divided by the area of an input pixel in output
// pixels (rx * ry), which is the flux the pixel took from its frame.
#pragma once

#include <string>

struct FluxBalance {
  int frames = 0;       // frames in the input list
  int regridded = 0;    // frames with an interpolated image and coverage file
  double input = 0.0;   // sum of the regridded frames' non-blank input pixels
  double output = 0.0;  // sum of value * coverage / (rx * ry) over them
};

// flux_balance: reads the input list and, for each frame, the files that
// tesswarp names prefix_<base> and prefix_<root>_<suffix>.fits.
// Throws std::runtime_error when the list cannot be read.
FluxBalance flux_balance(const std::string& list, const std::string& prefix,
                         const std::string& coverage_suffix);
