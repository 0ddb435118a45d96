/*
 * Pairs a stdio stream with an OutputFile's temporary: open reserves the name before opening it,
 * and commit and discard close the stream before the OutputFile renames, hands over or removes the
 * file.
 */
#include "support/output/output_stream.h"

#include <cerrno>
#include <cstring>

namespace skyweave {

bool OutputStream::open(const std::string& target, std::string* error) {
  discard();
  target_ = target;
  if (!file_.begin(target, error)) return false;
  f_ = std::fopen(file_.temp_path().c_str(), "w");
  if (f_ == nullptr) {
    if (error != nullptr) *error = target + ": " + std::strerror(errno);
    file_.discard();
    return false;
  }
  return true;
}

bool OutputStream::commit(std::string* error, OutputBatch* batch) {
  if (f_ == nullptr) return file_.commit(error, batch);
  // A write that failed earlier has usually left its errno; a flush or
  // close that fails sets its own.
  bool written = std::ferror(f_) == 0;
  int reason = written ? 0 : errno;
  errno = 0;
  if (written && std::fflush(f_) != 0) {
    written = false;
    reason = errno;
  }
  errno = 0;
  // Closed even after a failed write, because fclose releases the stream whatever it returns. A
  // reason already found, such as ENOSPC, is kept over the close's own.
  if (std::fclose(f_) != 0) {
    written = false;
    if (reason == 0) reason = errno;
  }
  f_ = nullptr;
  if (!written) {
    // EIO's text stands in when no step left an errno.
    if (error != nullptr) *error = target_ + ": " + std::strerror(reason != 0 ? reason : EIO);
    file_.discard();
    return false;
  }
  return file_.commit(error, batch);
}

void OutputStream::discard() {
  if (f_ != nullptr) std::fclose(f_);
  f_ = nullptr;
  file_.discard();
}

}  // namespace skyweave
