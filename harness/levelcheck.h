// The main job's check of background levelling: the seams left between
// overlapping regridded frames, and the offsets seamlevel recovered
// against the injected ones.
#pragma once

#include <string>
#include <vector>

// seam_rms: over every pair of the listed regridded frames (TWRPOFFX,
// TWRPOFFY) that overlaps in at least 2 x 2 pixels with a pixel finite in
// both, the median of their differences there; the rms of those medians
// and the number of pairs. Throws std::runtime_error on a read error.
double seam_rms(const std::string& regridded_list, int* pairs);

// offset_errors: seamlevel's Offset (by Image_id) less the injected offset
// (by frame) of every frame, their mean removed. Throws on a read error.
std::vector<double> offset_errors(const std::string& truth_table, const std::string& offset_table);

// One frame's injected and recovered offset, each with its mean over the
// frames removed, and the recovered one's del_Offset.
struct OffsetCheck {
  int id = 0;
  double injected = 0.0, recovered = 0.0, error = 0.0;
};
std::vector<OffsetCheck> offset_checks(const std::string& truth_table,
                                       const std::string& offset_table);

// undo_spacings: the largest difference between the frames of input_list
// and those of restored_list (same order), in float32 spacings of the
// larger magnitude of the input and the levelled value (levelled_list);
// NaN must stay NaN (else the result is infinite). Throws on a read error.
double undo_spacings(const std::string& input_list, const std::string& levelled_list,
                     const std::string& restored_list);
