// The run log of a class-library tool and the decoding of status codes
// through the error-code table file errorcodes.h of the ancillary directory.
#pragma once

#include "pixcore/file.h"
#include "pixcore/list_element.h"

namespace pixcore {

// Size of the name buffers that decode_message fills (words of at most 79
// characters and their terminator).
inline constexpr int kCodeNameSize = 80;

class LogOutput : public File {
 public:
  StringCell* ancillary;  // the ancillary-directory cell

  // From the tool's log-file and ancillary-directory descriptors; the log's
  // errors are never fatal (essential level 0).
  LogOutput(char const** log_descriptor, char const** ancillary_descriptor);
  ~LogOutput() override;

  // Reads the log-file name and the ancillary directory ("." by default,
  // environment variables expanded).
  void Parse() override;
  void AddParameterToOutputList(OutputList* list) override;
  void AddParameterToOutputList() override;
  // Opens the log: standard output, or the named file (standard output when
  // it cannot be opened).
  void OPEN();
  // The closing lines: decoded status, processing time, date, program line.
  void WriteGeneral();
};

// Looks the names of a status code's parts up in <directory>/errorcodes.h.
//   message_id, function_id   the low and high 16 bits of the code
//   message_name, function_name   buffers of kCodeNameSize bytes, filled
//   directory      the ancillary directory; program   for the messages
// Returns 0 (a name not found keeps "Unknown error" or "Unspecified
// function." and prints a decoding error), or 1 when the table file cannot
// be opened (names "ERRCODE_FILE_NOT_FOUND" and "LOG_WRITER" when a
// directory was given).
int decode_message(int message_id, int function_id, char* message_name, char* function_name,
                   char const* directory, char const* program);

}  // namespace pixcore
