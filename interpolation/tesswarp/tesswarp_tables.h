// The run's text outputs: the geometry table (one row per regridded frame)
// and the output image and uncertainty lists.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// tw_geometry_header: the table's keyword line and column rows. The
// keyword line "\char OUTPUT_DIR = <dir>" is written only when `dir` is
// not empty. The column rows are 122 characters long, bars at positions 0,
// 9, 16, 23, 33, 43 and 121, unless a name longer than the filename
// column's 77 characters is to be written: then that column is widened
// (blanks added on both sides of its title) so readers do not cut names.
std::string tw_geometry_header(const std::string& dir, std::size_t longest_name);

// tw_geometry_row: "%8d %6d %6d %9d %9d  %-s\n".
std::string tw_geometry_row(int image_id, int image_x, int image_y, int offset_x, int offset_y,
                            const std::string& name);

// tw_longest_output_name: the longest geometry-table name of the run (the
// interpolated images' base names for the frames of the list).
std::size_t tw_longest_output_name(const std::string& prefix,
                                   const std::vector<std::string>& frames);
