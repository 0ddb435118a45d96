// The run's text outputs: the geometry table (one row per regridded frame,
// in the shared layout of support/geometry/geom_table.h) and the output
// image and uncertainty lists.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// tw_longest_output_name: the longest geometry-table name of the run (the
// interpolated images' base names for the frames of the list).
std::size_t tw_longest_output_name(const std::string& prefix,
                                   const std::vector<std::string>& frames);
