// A text file of the report tools' inputs, read line by line, each line
// whole however long.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace merge {

class LineFile {
 public:
  // open: the file `name` for reading; null when it does not exist, is a
  // folder or cannot be opened.
  static std::unique_ptr<LineFile> open(const std::string& name);

  explicit LineFile(std::FILE* f) : f_(f) {}
  ~LineFile();
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;

  // line: the next line without its line end; false at the end of the file.
  bool line(std::string* out);

 private:
  std::FILE* f_;
  char* buffer_ = nullptr;
  std::size_t capacity_ = 0;
};

}  // namespace merge
