// pointcheck's measurement: how far the frames' pointing lies from the
// truth that synthsky wrote (pointing_truth.tbl), before and after the
// refined pointing that aimtune wrote into the headers.
#pragma once

#include <string>

struct PointingErrors {
  double before_arcsec = 0.0;  // rms over every frame's grid points, header as it stands
  double after_arcsec = 0.0;   // the same after redefine_pointing
  int frames = 0;
  int refined = 0;  // frames whose header carried the refined pointing
};

// pointing_errors: for every frame of the list (in the truth table's row
// order) the sky positions of a 17 x 17 grid of pixels, from the first
// pixel centre to the last on each axis, through the header's world
// coordinates and through the true CRVAL and CD with the header's reference
// pixel; their distances summed in squares over the frames. The frames'
// distortion is the same in both and left out.
// Throws std::runtime_error when a frame or the table cannot be read, or
// when they do not pair up.
PointingErrors pointing_errors(const std::string& frame_list, const std::string& truth_table);

// The value of a "Name value ## comment" line of aimtune's QA file.
// Throws std::runtime_error when no line names it.
double qa_value(const std::string& qa_file, const std::string& name);
