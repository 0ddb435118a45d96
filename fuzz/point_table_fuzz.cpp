// Fuzz target of the point-source tools' table reader (pixcore's list of
// every column): any bytes as a table file. A table that opens is counted
// and loaded; the first rows of every column are read by the column's own
// type, the coordinate columns looked up, and the loaded row counts must
// not exceed the table's.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/classlib_fuzz.h"
#include "fuzz/fuzz_files.h"
#include "pixcore/table_column.h"
#include "pixcore/table_input.h"

namespace {

using skyweave::fuzz::require;

constexpr int kMaxRowsRead = 64;
constexpr int kMaxColumnsRead = 256;

void read_cell(pixcore::TableInputList& table, int c, int r) {
  switch (table.columns[c].type) {
    case pixcore::kColumnInt:
      table.iget(c, r);
      break;
    case pixcore::kColumnFloat:
      table.fget(c, r);
      break;
    case pixcore::kColumnDouble:
      table.dget(c, r);
      break;
    case pixcore::kColumnText: {
      char text[pixcore::kTextSlotSize] = "";
      table.sget(text, c, r);
      require(std::memchr(text, '\0', sizeof text) != nullptr, "a text cell is not terminated");
      break;
    }
    default:
      table.fget(c, r);
      break;  // an untyped column: the getter's report
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  skyweave::fuzz::start_classlib_input();
  const std::string path = skyweave::fuzz::write_scratch("points.tbl", data, size);
  pixcore::TableInputList table(path.c_str(), pixcore::kOptionalQuiet, 0, nullptr);
  if (table.Open("r") != 0) return 0;
  const int ncols = table.CountAndAllocate();
  table.ReadData();
  const int rows = table.getNumberRows();
  for (int c = 0; c < ncols && c < kMaxColumnsRead; ++c) {
    require(table.columns[c].nrows <= rows || rows < 0, "a column longer than its table");
    for (int r = 0; r < rows && r < kMaxRowsRead; ++r) read_cell(table, c, r);
  }
  table.HaveColumn("RA");
  table.HaveColumn("Dec");
  return 0;
}
