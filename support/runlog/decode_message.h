// Naming a status code through the program's message-code file in the
// ancillary directory, with the program's own texts.
#pragma once

#include <string>

namespace skyweave::runlog {

// What tells one program's run control from another's.
struct RunLogTexts {
  const char* program;         // "aimtune"
  double version;              // printed with "%2.1f"
  const char* code_file;       // "aimtune_errcodes.h", in the ancillary directory
  const char* code_file_echo;  // with verbose: a "%s" format naming the file's path
  const char* open_failed;     // printed when the file cannot be opened
  const char* decode_failed;   // printed when a name is not found
};

struct DecodedNames {
  std::string message_name = "Unknown error";
  std::string function_name = "Unspecified function.";
};

// The status code a missing message-code file leaves.
constexpr int kCodeFileMissing = 0xFFFF;

// decode_message: the names of message code `message` and function code
// `function` in <ancillary>/<texts.code_file>, or, when that file does not
// open, in the suite's own ancillary folder (open_code_file). With verbose,
// texts.code_file_echo names the path read. A file that opens nowhere
// prints texts.open_failed, sets *status_code to kCodeFileMissing and gives
// the names "ERRCODE_FILE_NOT_FOUND" and "LOG_WRITER". A name not found
// keeps its default and prints texts.decode_failed (once).
DecodedNames decode_message(unsigned message, unsigned function, const std::string& ancillary,
                            const RunLogTexts& texts, int* status_code, bool verbose);

}  // namespace skyweave::runlog
