/*
 * Looks up the names of a message code and a function code in the file that open_code_file finds,
 * starting from the defaults in DecodedNames. The scan replaces only names it found, and the
 * caller's status code changes only when no file opens.
 */
#include "support/runlog/decode_message.h"

#include <cstdio>

#include "support/runlog/code_file.h"
#include "support/runlog/code_file_lookup.h"

namespace skyweave::runlog {

DecodedNames decode_message(unsigned message, unsigned function, const std::string& ancillary,
                            const RunLogTexts& texts, int* status_code, bool verbose) {
  DecodedNames names;
  std::string path;
  const CodeFilePtr file =
      open_code_file(ancillary, texts.code_file, suite_ancillary_folders(running_program()), &path);
  // Echoed before the null check, so a failed open still shows the path in the user's folder.
  if (verbose) std::printf(texts.code_file_echo, path.c_str());
  if (!file) {
    std::fputs(texts.open_failed, stdout);
    *status_code = kCodeFileMissing;
    names.message_name = "ERRCODE_FILE_NOT_FOUND";
    names.function_name = "LOG_WRITER";
    return names;
  }
  const CodeNames found = scan_code_names(file.get(), message, function);
  if (found.have_function) names.function_name = found.function_name;
  if (found.have_message) names.message_name = found.message_name;
  if (!found.have_function || !found.have_message) std::fputs(texts.decode_failed, stdout);
  return names;
}

}  // namespace skyweave::runlog
