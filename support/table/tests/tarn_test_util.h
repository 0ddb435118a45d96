// Helpers shared by the table tests: a handle that closes itself, and a
// table opened from a fixture text.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/table/tarn.h"
#include "synth/tarn_tables.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

namespace tarn_test {

// Closes its table when the test ends, pass or fail, so one failing test
// never leaves the ten handles used up for the next.
class Table {
 public:
  Table() = default;
  explicit Table(int h) : h_(h) {}
  ~Table() { close(); }
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;
  int h() const { return h_; }
  void reset(int h) {
    close();
    h_ = h;
  }
  void close() {
    if (h_ >= 0) tbl_close(h_);
    h_ = -1;
  }

 private:
  int h_ = -1;
};

inline int open_text(const skyweave::synth::TempDir& dir, const std::string& name,
                     const std::string& text, TblFileInfo** info = nullptr) {
  skyweave::synth::write_text_file(dir.file(name), text);
  TblFileInfo* dummy = nullptr;
  return tbl_open(dir.file(name).c_str(), info ? info : &dummy);
}

inline std::string cell(int h, int row, int col) {
  int status = 0;
  std::string s = tbl_colstr(h, row, col, &status);
  EXPECT_EQ(status, 0) << "row " << row << " col " << col;
  return s;
}

inline double dval(int h, int row, int col, int expect_rc = 0) {
  double v = -12345.0;
  EXPECT_EQ(tbl_colval(h, row, col, TBL_TYPE_DOUBLE, &v), expect_rc)
      << "row " << row << " col " << col;
  return v;
}

inline int ival(int h, int row, int col, int expect_rc = 0) {
  int v = -12345;
  EXPECT_EQ(tbl_colval(h, row, col, TBL_TYPE_INT, &v), expect_rc)
      << "row " << row << " col " << col;
  return v;
}

inline int rows_of(int h) {
  int n = -1;
  int rc = tbl_numcheck(h, &n);
  EXPECT_TRUE(rc == TBL_EOF || rc == TBL_OK) << rc;
  return n;
}

}  // namespace tarn_test
