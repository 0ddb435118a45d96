/*
 * Chooses the stream a run log goes to, splits a status code into its message and function halves,
 * and prints the closing lines. The caller keeps a LogDestination alive while it passes the stream
 * to the other functions, because the destructor closes a file; standard output is only flushed.
 */
#include "support/runlog/log_frame.h"
#include "support/common/local_date.h"

#include <fitsio.h>

#include <ctime>

#include "support/output/output_file.h"

namespace skyweave::runlog {

namespace {
constexpr unsigned kFitsMark = 0x1000;
}

LogDestination::LogDestination(const std::string& name, const char* fallback_notice)
    : stream_(stdout) {
  if (name == "stdout") return;
  // A log named like an input of the run would be appended to that input.
  std::FILE* file = skyweave::is_recorded_input(name) ? nullptr : std::fopen(name.c_str(), "a");
  if (file != nullptr) {
    stream_ = file;
  } else if (fallback_notice != nullptr) {
    std::fputs(fallback_notice, stdout);
  }
}

LogDestination::~LogDestination() {
  if (stream_ != stdout) {
    std::fclose(stream_);
  } else {
    std::fflush(stdout);
  }
}

DecodedStatus decode_run_status(std::FILE* log, int* status_code, const std::string& ancillary,
                                const RunLogTexts& texts, bool verbose,
                                const char* decoding_notice) {
  DecodedStatus status;
  unsigned code = static_cast<unsigned>(*status_code);
  unsigned message = code & 0xFFFFu;
  if (message & kFitsMark) {
    // For 0x141068 the low half 0x1068 becomes 0x68, so CFITSIO is asked to report status 104.
    message &= ~kFitsMark;
    ffrprt(log, static_cast<int>(message));
  }
  if (verbose) std::fputs(decoding_notice, stdout);
  status.names = decode_message(message, code >> 16, ancillary, texts, status_code, verbose);
  // decode_message may have replaced the code with 0xFFFF, so both halves are read again. Clearing
  // the mark bit then gives message 0xEFFF and function 0.
  code = static_cast<unsigned>(*status_code);
  status.message = code & 0xFFFFu & ~kFitsMark;
  status.function = code >> 16;
  return status;
}

void write_run_times(std::FILE* log, double processor_seconds) {
  std::fprintf(log, "Processing time: %f seconds\n", processor_seconds);
  std::fprintf(log, "Current date/time: %s\n", skyweave::local_date_text().c_str());
}

void write_terminated(std::FILE* log, const RunLogTexts& texts, const char* ending) {
  std::fprintf(log, "Program %s, version %2.1f, terminated%s", texts.program, texts.version,
               ending);
}

}  // namespace skyweave::runlog
