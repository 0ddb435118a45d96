/*
 * Writes the closing report of a tool's run and turns the numeric status code into names. Parse
 * settles the log name and the ancillary directory, OPEN turns the name into a stream, and
 * WriteGeneral reports on that stream what the shared Stat holds at that moment. The calls belong
 * in that order, since OPEN reads the parsed name cell and WriteGeneral writes nothing without a
 * stream. decode_message does the table lookup and prints its own trouble on standard output, not
 * in the log.
 */
#include "pixcore/log_output.h"

#include <fitsio.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "pixcore/error_codes.h"
#include "pixcore/status.h"
#include "support/common/local_date.h"
#include "support/common/processor_seconds.h"
#include "support/output/output_file.h"
#include "support/runlog/code_file.h"

namespace pixcore {

namespace {

// A null text gives an empty string. The cast to unsigned char is needed because tolower is
// undefined for most negative values, which bytes above 127 have where char is signed.
std::string lower_case(const char* text) {
  std::string out = text == nullptr ? "" : text;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

LogOutput::LogOutput(char const** log_descriptor, char const** ancillary_descriptor)
    : object(log_descriptor, kOptionalQuiet),
      File(),
      ancillary(new StringCell(ancillary_descriptor)) {}

LogOutput::~LogOutput() {
  delete ancillary;
  Close();  // standard output is flushed, not closed
}

void LogOutput::Parse() {
  StringValue directory = ".";
  if (Argc <= 1) {  // the usage run: nothing has been read
    ancillary->set_value(directory);
    return;
  }
  object::Parse();
  ancillary->Parse(this);
  if (ancillary->have_value) std::memcpy(directory, ancillary->value, sizeof directory);
  if (directory[0] == '\0') return;
  ExpandEnvarVar(directory);
  // The expanded path goes back into the cell, because WriteGeneral takes the directory from
  // there; the default "." is stored the same way.
  ancillary->set_value(directory);
}

void LogOutput::AddParameterToOutputList(OutputList* list) {
  if (list == nullptr) return;
  if (filename != nullptr) list->Add(filename, kTypeString);
  list->Add(ancillary, kTypeString);
}

void LogOutput::AddParameterToOutputList() { AddParameterToOutputList(&Stat.list); }

void LogOutput::OPEN() {
  StringValue name = "stdout";
  if (filename->have_value) std::memcpy(name, filename->value, sizeof name);
  Close();
  if (std::strcmp(name, "stdout") == 0) {
    stream = stdout;
  } else {
    // A log named like one of the run's inputs would destroy it: such a
    // name is treated as one that cannot be opened.
    stream = skyweave::is_recorded_input(name) ? nullptr : std::fopen(name, "w");
    if (stream == nullptr) {
      std::printf("%s %s couldn't open logout output file %s, using stdout\n", filename->label,
                  filename->option, name);
      stream = stdout;
      // The name follows the fallback, so the cell set below records the stream really in use and
      // not the file that failed.
      implementation::copy_text(name, sizeof name, "stdout");
    }
  }
  filename->set_value(name);
}

void LogOutput::WriteGeneral() {
  if (stream == nullptr) return;
  const std::string program = lower_case(Stat.program);
  const char* directory = ancillary->have_value ? ancillary->value : "";
  // The low half is the message and the high half the function: 0x00120005 splits into message
  // 0x0005 and function 0x0012.
  int message_id = static_cast<int>(Stat.code & 0xFFFFu);
  const int function_id = static_cast<int>(Stat.code >> 16);
  // The flag bit marks the low half as a FITSIO status. It is cleared first, since ffrprt expects
  // the bare status number, and the cleared value is also what is looked up and printed below.
  if (message_id & kFitsioFlag) {
    message_id &= ~static_cast<int>(kFitsioFlag);
    ffrprt(stream, message_id);
  }
  if (Stat.verbose) std::printf("Decoding messages...\n");
  char message_name[kCodeNameSize];
  char function_name[kCodeNameSize];
  // A missing table is reported in the log; the run keeps its own status
  // code, so a successful run still exits with 0.
  decode_message(message_id, function_id, message_name, function_name, directory, program.c_str());
  if (message_id != 0) {
    std::fprintf(stream, "Program : Status Message: 0x%04x\n", message_id);
    std::fprintf(stream, "%s from Function 0x%04x: %s\n", message_name, function_id, function_name);
  } else {
    std::fprintf(stream, "Ran %s ", program.c_str());
    std::fprintf(stream, "Program : Status Message: 0x%04x\n", 0);
    std::fprintf(stream, "Normal exit from Function 0x%04x: %s\n", function_id, function_name);
  }
  std::fprintf(stream, "Processing time: %f seconds\n", module_processor_seconds());
  std::fprintf(stream, "Current date/time: %s\n", skyweave::local_date_text().c_str());
  std::fprintf(stream, "Program %s, version %2.1f, terminated.\n", program.c_str(), Stat.version);
  std::fflush(stream);
  if (Stat.verbose) std::printf("%s: Log Writer finished.\n", program.c_str());
}

int decode_message(int message_id, int function_id, char* message_name, char* function_name,
                   char const* directory, char const* program) {
  // The defaults go in first, so both buffers hold text on every way out, including the early
  // return for a missing directory.
  implementation::copy_text(function_name, kCodeNameSize, "Unspecified function.");
  implementation::copy_text(message_name, kCodeNameSize, "Unknown error");
  if (program == nullptr) program = "";
  if (directory == nullptr || directory[0] == '\0') {
    std::printf("%s log_writer: Could not open ERRCODE_FILE\n", program);
    return 1;
  }
  const std::string path = std::string(directory) + "/errorcodes.h";
  FILE* table = std::fopen(path.c_str(), "r");
  if (table == nullptr) {
    std::printf("%s log_writer: Could not open %s\n", program, path.c_str());
    // The report then names the table failure, while the numbers WriteGeneral prints are still
    // those of the real status.
    implementation::copy_text(message_name, kCodeNameSize, "ERRCODE_FILE_NOT_FOUND");
    implementation::copy_text(function_name, kCodeNameSize, "LOG_WRITER");
    return 1;
  }
  const skyweave::runlog::CodeNames names = skyweave::runlog::scan_code_names(
      table, static_cast<unsigned>(message_id), static_cast<unsigned>(function_id));
  // The two names are independent: one that is found replaces its default even when the other is
  // not.
  if (names.have_function) {
    implementation::copy_text(function_name, kCodeNameSize, names.function_name.c_str());
  }
  if (names.have_message) {
    implementation::copy_text(message_name, kCodeNameSize, names.message_name.c_str());
  }
  std::fclose(table);
  if (!names.have_function || !names.have_message) {
    std::printf("*** %s log_writer: Error in decoding error message.\n", program);
  }
  return 0;
}

}  // namespace pixcore
