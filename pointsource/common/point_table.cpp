/*
 * Finds a coordinate column by a configurable name and reads its cells as double.
 */
#include "pointsource/common/point_table.h"

#include "pixcore/list_element.h"
#include "pixcore/table_input.h"

namespace pointsource {

int point_table_column(pixcore::TableInputList& table, char const** descriptor,
                       const char* fallback) {
  pixcore::StringCell name(descriptor);
  // Set before Parse, so the fallback stays when neither namelist nor command line gives a name.
  name.set_value(fallback);
  name.Parse(&table);
  return table.HaveColumn(name.value);
}

double point_table_value(pixcore::TableInputList& table, int column, int row) {
  if (table.columns[column].type == pixcore::kColumnDouble) return table.dget(column, row);
  return table.fget(column, row);
}

}  // namespace pointsource
