#include "support/runlog/decode_message.h"

#include <cstdio>

#include "support/runlog/code_file.h"

namespace skyweave::runlog {

DecodedNames decode_message(unsigned message, unsigned function, const std::string& ancillary,
                            const RunLogTexts& texts, int* status_code, bool verbose) {
  DecodedNames names;
  const std::string path = ancillary + "/" + texts.code_file;
  if (verbose) std::printf(texts.code_file_echo, path.c_str());
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) {
    std::fputs(texts.open_failed, stdout);
    *status_code = kCodeFileMissing;
    names.message_name = "ERRCODE_FILE_NOT_FOUND";
    names.function_name = "LOG_WRITER";
    return names;
  }
  const CodeNames found = scan_code_names(file, message, function);
  std::fclose(file);
  if (found.have_function) names.function_name = found.function_name;
  if (found.have_message) names.message_name = found.message_name;
  if (!found.have_function || !found.have_message) std::fputs(texts.decode_failed, stdout);
  return names;
}

}  // namespace skyweave::runlog
