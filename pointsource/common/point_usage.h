// Usage entries that the point-source support tools share: how the points
// are given (a table or one point) and how their coordinates are read.
#pragma once

#include <vector>

#include "pixcore/tool_usage.h"

namespace pointsource {

// The point table, required unless the single point is given.
pixcore::UsageEntry point_table_usage(char const** table, char const** single_x,
                                      char const** single_y);

// The table's coordinate columns with their default names.
std::vector<pixcore::UsageEntry> column_usage(char const** x_column, char const** y_column);

// The single point, which takes the place of the table.
std::vector<pixcore::UsageEntry> single_point_usage(char const** single_x, char const** single_y,
                                                    char const** table);

// The GRF, required by the plane-to-plane transformation.
pixcore::UsageEntry grf_usage(char const** grf, char const** transformation);

// The optional log, ancillary folder and refined pointing, then -d and -v.
std::vector<pixcore::UsageEntry> closing_usage(char const** log, char const** ancillary,
                                               char const** refined);

}  // namespace pointsource
