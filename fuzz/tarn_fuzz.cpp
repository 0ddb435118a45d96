// Fuzz target of the TARN table reader and writer: any bytes as a table
// file. A table that opens is read cell by cell, copied through the writer
// (linked input, one own column of the row numbers) and read back; the copy
// must open with the same columns plus the own one and the same row count.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "support/table/tarn.h"

namespace {

using skyweave::fuzz::require;

constexpr int kMaxRowsRead = 64;  // enough to reach every code path, bounded per input

// Every cell of the first rows in each form, column records and keywords.
void read_all(int h, const TblFileInfo* info, int rows) {
  for (int c = 0; c < info->ncols; ++c) {
    TblColInfo ci{};
    tbl_colinfo(h, c, &ci);
    tbl_type(h, c);
    double d = 0;
    int i = 0;
    tbl_scale(h, c, TBL_TYPE_DOUBLE, &d);
    tbl_zero(h, c, TBL_TYPE_INT, &i);
    tbl_column(h, ci.name);
  }
  for (int k = 0; k < info->nkeys; ++k) {
    TblKeyword rec{};
    char value[kTblKeyTextSize];
    int n = 0;
    require(tbl_keystruc(h, k, &rec) == 0, "a counted keyword cannot be read");
    tbl_keyval(h, rec.name, value, &n);
  }
  const int limit = rows < kMaxRowsRead ? rows : kMaxRowsRead;
  for (int r = limit; r >= 0; r -= 2) {  // backwards too: rewinds
    for (int c = 0; c < info->ncols; ++c) {
      int status = 0;
      tbl_colstr(h, r, c, &status);
      double d = 0;
      int i = 0;
      char* text = nullptr;
      tbl_colval(h, r, c, TBL_TYPE_DOUBLE, &d);
      tbl_colval(h, r, c, TBL_TYPE_INT, &i);
      tbl_colval(h, r, c, TBL_TYPE_TEXT, &text);
    }
  }
}

int row_count(int h) {
  int n = 0;
  const int rc = tbl_numcheck(h, &n);
  require(rc == TBL_OK || rc == TBL_EOF || rc == TBL_READERR, "unexpected row-count result");
  return n;
}

// The linked copy with one own int column; false when the writer refuses.
bool write_copy(int in, int rows, const std::string& path) {
  const int out = tbl_openw(path.c_str());
  if (out < 0) return false;
  bool ok = tbl_link(in, out) == 0;
  int col = 0;
  ok = ok && tbl_setcol(out, "rowno", "i", "", "", 1.0, 0.0, 6, 0, &col) == 0;
  std::vector<int> numbers(static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) numbers[static_cast<std::size_t>(r)] = r;
  ok = ok && tbl_setcolval_i(out, col, "i", rows, numbers.data()) == 0;
  ok = ok && tbl_write(out) == 0;
  tbl_close(out);
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = skyweave::fuzz::write_scratch("in.tbl", data, size);
  TblFileInfo* info = nullptr;
  const int h = tbl_open(path.c_str(), &info);
  if (h < 0) return 0;
  const int ncols = info->ncols;
  const int rows = row_count(h);
  read_all(h, info, rows);
  const std::string copy = skyweave::fuzz::scratch_path("copy.tbl");
  // A table too large for a quick copy is only read.
  if (rows <= 4096 && ncols < 200 && write_copy(h, rows, copy)) {
    TblFileInfo* back_info = nullptr;
    const int back = tbl_open(copy.c_str(), &back_info);
    require(back >= 0, "the written copy does not open");
    require(back_info->ncols == ncols + 1, "the copy has other columns");
    require(row_count(back) == rows, "the copy has another row count");
    read_all(back, back_info, rows);
    tbl_close(back);
  }
  tbl_close(h);
  return 0;
}
