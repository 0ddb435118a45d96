/*
 * Joins two resources, a temporary output file and the FITS handle writing to it, so that they are
 * opened, committed and dropped together. The handle is closed before the temporary is renamed or
 * removed.
 */
#include "support/output/fits_output.h"

#include <cerrno>
#include <cstring>

namespace skyweave {

bool FitsOutput::create(const std::string& target, std::string* error) {
  discard();
  target_ = target;
  if (!file_.begin(target, error)) return false;
  // Cleared so that fits_status_text cannot append the reason of some older, unrelated failure.
  errno = 0;
  int status = 0;
  if (fits_create_file(fits_.out(), file_.fits_create_name().c_str(), &status) != 0) {
    // The text is made before discard, whose close and unlink may change errno.
    if (error != nullptr) *error = target + ": " + fits_status_text(status);
    discard();
    return false;
  }
  return true;
}

bool FitsOutput::commit(std::string* error, OutputBatch* batch) {
  errno = 0;
  const int status = close_fits_output(&fits_, file_.temp_path());
  if (status != 0) {
    if (error != nullptr) *error = target_ + ": " + fits_status_text(status);
    file_.discard();
    return false;
  }
  return file_.commit(error, batch);
}

void FitsOutput::discard() {
  fits_.close();
  file_.discard();
}

std::string fits_status_text(int status) {
  char text[FLEN_STATUS] = "";
  fits_get_errstatus(status, text);
  std::string out = text;
  const bool file_operation = status == FILE_NOT_CREATED || status == WRITE_ERROR ||
                              status == READ_ERROR || status == FILE_NOT_CLOSED ||
                              status == FILE_NOT_OPENED || status == END_OF_FILE;
  // Other statuses, such as a bad keyword, get no system text.
  if (file_operation && errno != 0) out += std::string(" (") + std::strerror(errno) + ")";
  return out;
}

}  // namespace skyweave
