/*
 * Joins the frame's header text and the grid's WCS in a two-plane record, then has the shared
 * frame-box rule compute the size and offsets from it. The record must be initialized before the
 * box is asked for, and a nonzero status from either call becomes an exception, so a returned row
 * comes from two successful calls.
 */
#include "tests/support/geometry/regridded_box.h"

#include <stdexcept>
#include <string>

#include "support/geometry/frame_box.h"
#include "support/twoplane/twoplane.h"

namespace skyweave::testing {

synth::GeometryRow regridded_box(const synth::FrameDescription& frame,
                                 const synth::FrameDescription& grid) {
  const std::string header = synth::frame_header_string(frame);
  skyweave::WcsPtr grid_wcs = synth::frame_wcs(grid);
  TwoPlaneRecord rec{};
  if (Initialize_TwoPlane_FirstDistort(&rec, header.c_str(), grid_wcs.get()) != 0) {
    throw std::runtime_error("regridded_box: no two-plane record of the frame");
  }
  FrameBox box;
  if (Compute_Int_Image_Size(&rec, static_cast<int>(frame.nx), static_cast<int>(frame.ny),
                             frame_box_rules_tesswarp(), 0, &box) != 0) {
    throw std::runtime_error("regridded_box: the frame does not touch the grid");
  }
  return synth::GeometryRow{box.image_x, box.image_y, static_cast<int>(box.offset_x),
                     static_cast<int>(box.offset_y), ""};
}

}  // namespace skyweave::testing
