// A text output written with stdio under the output-file writer's
// temporary name: the stream is opened on the temporary, and the target
// name appears only when commit finds every byte written.
//
//   skyweave::OutputStream out;
//   if (!out.open(target, &error)) ...
//   std::fprintf(out.get(), ...);
//   if (!out.commit(&error)) ...     // flush, close, rename over the target
#pragma once

#include <cstdio>
#include <string>

#include "support/output/output_file.h"

namespace skyweave {

class OutputStream {
 public:
  OutputStream() = default;
  ~OutputStream() { discard(); }
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  // open: begins the output (OutputFile::begin, so an input of the run is
  // refused) and opens its temporary for writing.
  //   Returned: error  "<target>: <reason>" when it fails (may be null)
  bool open(const std::string& target, std::string* error = nullptr);

  // The open stream; null before open and after commit or discard.
  std::FILE* get() const { return f_; }
  bool active() const { return f_ != nullptr; }
  const std::string& target() const { return target_; }

  // commit: flushes and closes the stream and renames the temporary over
  // the target. A write that failed at any time (a full disk, a file-size
  // limit) or a failed close removes the temporary and leaves the target
  // as it was.
  // Given a batch, the complete temporary is handed to it (see
  // output_batch.h) instead of being renamed now.
  //   Returned: error  "<target>: <reason>" (the system's error text)
  bool commit(std::string* error = nullptr, OutputBatch* batch = nullptr);

  // discard: closes the stream and removes the temporary.
  void discard();

 private:
  OutputFile file_;
  std::FILE* f_ = nullptr;
  std::string target_;
};

}  // namespace skyweave
