// Where the regridding module puts a distorted frame on a grid: the box of
// GRF pixels its edges reach, found by the shared frame-box rule of
// support/geometry (which the regridding module itself calls), so a
// regridded-frame fixture can stand where a real regridded frame would.
// Part of the test-support geometry library, which links the geometry and
// two-plane families.
#pragma once

#include "synth/fits_frames.h"
#include "synth/regridded_frames.h"

namespace skyweave::testing {

// regridded_box: the geometry row (size and 0-based offsets, no file name)
// of `frame` (WCS and SIP as its header gives them) on `grid` (no SIP).
// Throws std::runtime_error when the frame does not touch the grid.
synth::GeometryRow regridded_box(const synth::FrameDescription& frame,
                                 const synth::FrameDescription& grid);

}  // namespace skyweave::testing
