/*
 * Builds the exit-status paragraph and the two code tables of a DocFacts from one message-code
 * table. The parameter list is left empty, so a caller with rows to document adds them to the
 * returned facts.
 */
#include "docs/gen/doc_code_file.h"

#include <string>

DocFacts code_file_facts(const char* kind, const char* program,
                         const skyweave::runlog::CodeFileTable& table) {
  DocFacts f;
  f.kind = kind;
  f.exit_status = std::string(
                      "The status word is (function code << 16) | message code, 0 for "
                      "success. The log names both from the message-code file ") +
                  program +
                  "_errcodes.h, looked for in the ancillary folder (-a, by default the current "
                  "one) and then in the suite's own (share/skyweave/ancillary of the install, "
                  "or the build's ancillary folder); found nowhere, the run ends with "
                  "ERRCODE_FILE_NOT_FOUND and exit status 255. The process exits with the "
                  "status word itself, of which the shell sees the low 8 bits.";
  DocCodeTable functions{"Function codes", {}};
  for (std::size_t i = 0; i < table.function_count; ++i) {
    // Function values are printed unshifted and padded to six digits, so 0x250000 appears whole,
    // ready to be combined with a message code; a message such as 0x4B needs only two digits.
    functions.rows.push_back({doc_hex(table.functions[i].value, 6), table.functions[i].name});
  }
  DocCodeTable messages{"Message codes", {}};
  for (std::size_t i = 0; i < table.message_count; ++i) {
    messages.rows.push_back({doc_hex(table.messages[i].value, 2), table.messages[i].name});
  }
  f.codes = {functions, messages};
  return f;
}
