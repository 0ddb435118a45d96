// The frame of a run log: where it goes, the decoded status, the time and
// date and the closing "terminated" line. The parameter lines between are
// the program's own.
#pragma once

#include <cstdio>
#include <string>

#include "support/runlog/decode_message.h"

namespace skyweave::runlog {

// The log's stream: standard output, or a file opened for appending that
// the destination closes.
class LogDestination {
 public:
  // "stdout" names standard output. A file that cannot be opened falls back
  // to standard output after printing `fallback_notice` (when not null).
  LogDestination(const std::string& name, const char* fallback_notice);
  ~LogDestination();
  LogDestination(const LogDestination&) = delete;
  LogDestination& operator=(const LogDestination&) = delete;

  std::FILE* stream() const { return stream_; }
  bool is_stdout() const { return stream_ == stdout; }

 private:
  std::FILE* stream_;
};

// A status code split for the log, after decoding.
struct DecodedStatus {
  unsigned message = 0;   // low 16 bits, the CFITSIO mark removed
  unsigned function = 0;  // high 16 bits
  DecodedNames names;
};

// decode_run_status: splits *status_code; a message carrying 0x1000 has the
// mark removed and the CFITSIO error report of the remaining status written
// into `log`. With verbose, `decoding_notice` goes to standard output. Then
// decode_message, which may set *status_code; message and function are
// taken again from the code afterwards.
DecodedStatus decode_run_status(std::FILE* log, int* status_code, const std::string& ancillary,
                                const RunLogTexts& texts, bool verbose,
                                const char* decoding_notice);

// write_run_times: "Processing time: %f seconds\n" and "Current date/time: %s"
// (the calendar text of now, which ends in a newline).
void write_run_times(std::FILE* log, double processor_seconds);

// write_terminated: "Program %s, version %2.1f, terminated" and `ending`.
void write_terminated(std::FILE* log, const RunLogTexts& texts, const char* ending);

}  // namespace skyweave::runlog
