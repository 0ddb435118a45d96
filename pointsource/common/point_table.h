// The point tables of the point-source support tools: the coordinate
// columns found by name and their values read by the columns' types.
#pragma once

namespace pixcore {
class TableInputList;
}

namespace pointsource {

// The coordinate columns a point table is read by when no name is given.
inline constexpr const char* kDefaultXColumn = "RA";
inline constexpr const char* kDefaultYColumn = "Dec";

// The index of the table column named by the descriptor's string cell
// (namelist, then command line; `fallback` when not given), found ignoring
// case; -1 when the table has none.
int point_table_column(pixcore::TableInputList& table, char const** descriptor,
                       const char* fallback);

// A coordinate: a double column read as double, any other through the
// float accessor (whose type check ends the run on an integer or text
// column).
double point_table_value(pixcore::TableInputList& table, int column, int row);

}  // namespace pointsource
