// A FITS output under the output-file writer's temporary name: the FITS
// library creates and fills the temporary; commit closes it and renames it
// over the target, so a file whose keywords or pixels could not be written
// never appears under its name.
//
//   skyweave::FitsOutput out;
//   if (!out.create(target, &error)) ...
//   fits_create_img(out.get(), ...); fits_write_img(out.get(), ...)
//   if (!out.commit(&error)) ...
#pragma once

#include <fitsio.h>

#include <string>

#include "support/common/fits_file.h"
#include "support/output/output_file.h"

namespace skyweave {

class FitsOutput {
 public:
  FitsOutput() = default;
  ~FitsOutput() { discard(); }
  FitsOutput(const FitsOutput&) = delete;
  FitsOutput& operator=(const FitsOutput&) = delete;

  // create: begins the output (OutputFile::begin, so an input of the run is
  // refused) and creates the FITS file on its temporary.
  //   Returned: error  "<target>: <reason>" when it fails (may be null)
  bool create(const std::string& target, std::string* error = nullptr);

  // The open file; null before create and after commit or discard.
  fitsfile* get() const { return fits_.get(); }
  const std::string& target() const { return target_; }

  // commit: closes the FITS file (which writes what the library still
  // buffers), checks that all of it reached the temporary, and renames the
  // temporary over the target. A failed close, or a file shorter than its
  // last unit (the library's close does not report a failed write of its
  // last block), removes the temporary and leaves the target as it was.
  // Given a batch, the complete temporary is handed to it (see
  // output_batch.h) instead of being renamed now.
  //   Returned: error  "<target>: <reason>"
  bool commit(std::string* error = nullptr, OutputBatch* batch = nullptr);

  // discard: closes the FITS file and removes the temporary.
  void discard();

 private:
  OutputFile file_;
  FitsFile fits_;
  std::string target_;
};

// fits_status_text: the FITS library's text for `status`
// (fits_get_errstatus), followed for a failed file operation (create,
// write, read, close) by the system's error text when errno holds one:
// "error writing to FITS file (File too large)". Call it right after the
// failure, before errno changes.
std::string fits_status_text(int status);

}  // namespace skyweave
