/*
 * Reads a text file line by line through getline, which grows one buffer that all calls share; the
 * object owns that buffer and the stream, and its destructor releases both.
 */
#include "merge/common/line_file.h"

#include <sys/stat.h>

#include <cstdlib>

namespace merge {

std::unique_ptr<LineFile> LineFile::open(const std::string& name) {
  struct stat st {};
  if (stat(name.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return nullptr;
  std::FILE* f = std::fopen(name.c_str(), "r");
  if (f == nullptr) return nullptr;
  return std::make_unique<LineFile>(f);
}

LineFile::~LineFile() {
  std::fclose(f_);
  std::free(buffer_);
}

bool LineFile::line(std::string* out) {
  const ssize_t n = getline(&buffer_, &capacity_, f_);
  // A last line without a line end is still returned; only the call after it gives false.
  if (n < 0) return false;
  std::size_t len = static_cast<std::size_t>(n);
  if (len > 0 && buffer_[len - 1] == '\n') --len;
  out->assign(buffer_, len);
  return true;
}

}  // namespace merge
