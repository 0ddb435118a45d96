/*
 * Reads whole tables into plain containers, with the same course in each reader: open, collect
 * keywords and columns, then read rows until the end-of-file status. The row count is not asked
 * for beforehand. Each handle is closed before a normal return and before a bad row is reported,
 * so the results do not depend on an open table.
 */
#include "tests/support/tables/tarn_readback.h"

#include <stdexcept>

#include "support/table/tarn.h"

namespace skyweave::testing {

namespace {

TarnKeywords keywords_of(int h, const TblFileInfo& info) {
  TarnKeywords k;
  for (int i = 0; i < info.nkeys; ++i) {
    char name[kTblKeyTextSize] = "", value[kTblKeyTextSize] = "";
    tbl_keyinfo(h, i, name, value);
    // Assignment lets a later value replace an earlier one when a keyword is repeated.
    k[name] = value;
  }
  return k;
}

}  // namespace

TarnKeywords read_tarn_keywords(const std::string& path) {
  TblFileInfo* info = nullptr;
  const int h = tbl_open(path.c_str(), &info);
  if (h < 0) throw std::runtime_error("not a table: " + path);
  TarnKeywords k = keywords_of(h, *info);
  tbl_close(h);
  return k;
}

TarnIntRows read_int_rows(const std::string& path, int text_column) {
  TblFileInfo* info = nullptr;
  const int h = tbl_open(path.c_str(), &info);
  if (h < 0) throw std::runtime_error("not a table: " + path);
  TarnIntRows t;
  t.keywords = keywords_of(h, *info);
  for (int c = 0; c < info->ncols; ++c) {
    TblColInfo col{};
    tbl_colinfo(h, c, &col);
    t.columns.push_back(col.name);
  }
  // The condition does not change inside the loop: it only keeps narrow tables out, and the breaks
  // or the throw end the reading.
  for (int row = 0; info->ncols >= 5; ++row) {
    std::array<int, 5> values{};
    int status = 0;
    // Stops at the first nonzero status, so a later column cannot overwrite it before it is
    // examined below.
    for (int c = 0; c < 5 && status == 0; ++c) status = tbl_colval(h, row, c, 2, &values[c]);
    if (status == TBL_EOF) break;
    if (status != 0) {
      // Nothing else closes the handle once the exception leaves this function.
      tbl_close(h);
      throw std::runtime_error("bad row in " + path);
    }
    t.rows.push_back(values);
    if (text_column >= 0) t.texts.push_back(tbl_colstr(h, row, text_column, &status));
  }
  tbl_close(h);
  return t;
}

TarnCells read_tarn_cells(const std::string& path) {
  TblFileInfo* info = nullptr;
  const int h = tbl_open(path.c_str(), &info);
  if (h < 0) throw std::runtime_error("not a table: " + path);
  TarnCells t;
  t.keywords = keywords_of(h, *info);
  const int ncols = info->ncols;
  for (int c = 0; c < ncols; ++c) {
    TblColInfo col{};
    tbl_colinfo(h, c, &col);
    t.names.push_back(col.name);
    t.types.push_back(col.type);
  }
  // Without columns no cell would be read, status would stay 0 and the loop would never end.
  for (int row = 0; ncols > 0; ++row) {
    std::vector<std::string> cells;
    int status = 0;
    // The text of a failing call is pushed as well, but that row is then dropped by the break or
    // the throw.
    for (int c = 0; c < ncols && status == 0; ++c) cells.push_back(tbl_colstr(h, row, c, &status));
    if (status == TBL_EOF) break;
    if (status != 0) {
      tbl_close(h);
      throw std::runtime_error("bad row in " + path);
    }
    t.rows.push_back(cells);
  }
  tbl_close(h);
  return t;
}

}  // namespace skyweave::testing
