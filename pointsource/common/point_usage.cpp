/*
 * Builds usage entries from parameter descriptors, whose element 0, the namelist key, is quoted
 * wherever one parameter's note refers to another. The table and the single point refer to each
 * other this way.
 */
#include "pointsource/common/point_usage.h"

#include "pointsource/common/point_table.h"

namespace pointsource {

using namespace pixcore::usage;

pixcore::UsageEntry point_table_usage(char const** table, char const** single_x,
                                      char const** single_y) {
  return parameter(table,
                   format("Optional, \nrequired if %s,%s are not given", single_x[0], single_y[0]));
}

std::vector<pixcore::UsageEntry> column_usage(char const** x_column, char const** y_column) {
  // The defaults shown are the constants of point_table.h, so changing one there changes this text
  // too.
  return {
      with_default(x_column, "optional, default is %s", kDefaultXColumn),
      with_default(y_column, "optional, default is %s", kDefaultYColumn),
  };
}

std::vector<pixcore::UsageEntry> single_point_usage(char const** single_x, char const** single_y,
                                                    char const** table) {
  // Both coordinates carry the same note, since together they replace the table.
  const std::string note = format("Optional, if specified, %s is ignored", table[0]);
  return {parameter(single_x, note), parameter(single_y, note)};
}

pixcore::UsageEntry grf_usage(char const** grf, char const** transformation) {
  return parameter(grf, format("Required if %s is plane_to_plane", transformation[0]));
}

std::vector<pixcore::UsageEntry> closing_usage(char const** log, char const** ancillary,
                                               char const** refined) {
  // The order of the lists here is the order of the entries: parameters first, flags last.
  return join({
      {parameter(log, kOptional), parameter(ancillary, kOptional), parameter(refined, kOptional)},
      closing_flags(false),
  });
}

}  // namespace pointsource
