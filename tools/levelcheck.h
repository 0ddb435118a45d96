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
