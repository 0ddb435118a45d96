// An open TARN table for the main job's check tools: its rows and the
// typed cells of named columns, closed at the end of its scope.
#pragma once

#include <stdexcept>
#include <string>
#include <type_traits>

#include "support/table/tarn.h"

class TarnTable {
 public:
  explicit TarnTable(const std::string& path) : path_(path) {
    TblFileInfo* info = nullptr;
    handle_ = tbl_open(path.c_str(), &info);
    if (handle_ < 0) throw std::runtime_error("cannot read " + path);
  }
  ~TarnTable() { tbl_close(handle_); }
  TarnTable(const TarnTable&) = delete;
  TarnTable& operator=(const TarnTable&) = delete;

  int rows() const {
    int n = 0;
    tbl_numcheck(handle_, &n);
    return n;
  }
  // The column's index; throws when the table has no such column.
  int column(const char* name) const {
    const int c = tbl_column(handle_, name);
    if (c < 0) throw std::runtime_error(path_ + " has no column " + name);
    return c;
  }
  template <class T>
  T value(int row, int column) const {
    T v{};
    const int type = std::is_same_v<T, int> ? TBL_TYPE_INT : TBL_TYPE_DOUBLE;
    if (tbl_colval(handle_, row, column, type, &v) != 0) {
      throw std::runtime_error("cannot read row " + std::to_string(row + 1) + " of " + path_);
    }
    return v;
  }

 private:
  std::string path_;
  int handle_ = -1;
};
