// The columns of the detection table in its two layouts.
#include <cstdio>

#include "pixcore/status.h"
#include "pixcore/table_input.h"
#include "pointsource/tilelink/tilelink.h"

namespace tilelink {

namespace {

using pixcore::object;

// A detection list: every column loaded; srcid, x and y required, tileid
// optional.
int ReadDetectionList(pixcore::TableInputList& table) {
  table.ReadData();
  x_column = table.HaveColumn("x");
  y_column = table.HaveColumn("y");
  tile_id_column = table.HaveColumn("tileid");
  src_id_column = table.HaveColumn("srcid");
  if (src_id_column < 0 || x_column < 0 || y_column < 0) {
    object::Stat.PrintErrorMessage(&table, "srcid, x and y column are mandatory in the input table",
                                   code::kColumns);
    return code::kColumns;
  }
  return 0;
}

// A user list: x (else Global_X) and y (else Global_Y), only these loaded.
int ReadUserList(pixcore::TableInputList& table) {
  tile_id_column = src_id_column = -1;
  x_column = table.HaveColumn("x");
  if (x_column < 0) x_column = table.HaveColumn("Global_X");
  y_column = table.HaveColumn("y");
  if (y_column < 0) y_column = table.HaveColumn("Global_Y");
  if (object::Stat.debug) std::printf("x-col %d y-col %d\n", x_column, y_column);
  if (x_column < 0 || y_column < 0) {
    object::Stat.PrintErrorMessage(&table, " x and y columns are mandatory in the input table",
                                   code::kColumns);
    return code::kColumns;
  }
  table.ReadData(x_column);
  table.ReadData(y_column);
  return 0;
}

}  // namespace

int ReadDetectionColumns(pixcore::TableInputList& table) {
  return USER_INPUT == 0 ? ReadDetectionList(table) : ReadUserList(table);
}

}  // namespace tilelink
