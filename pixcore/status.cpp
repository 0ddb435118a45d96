/*
 * Prints the library's messages and turns fatal reports into the end of the run. Each report form
 * takes the object's name from object_name and asks is_fatal whether to stop; a fatal one prints
 * its text and goes through Fail, which stores the code and calls Exit. Exit writes the log from
 * the stored descriptors and echo list, flushes stdout, and with a non-zero code discards outputs
 * and leaves the process. SetProgramKeywords and Parse should therefore run before the first
 * message, since the program name and the verbosity flags are read at each print.
 */
#include "pixcore/status.h"

#include <cstdio>
#include <cstdlib>

#include "pixcore/list_element.h"
#include "pixcore/log_output.h"
#include "pixcore/object.h"
#include "support/output/output_file.h"

namespace pixcore {

namespace {

// The name an object's messages carry after "in": its file name when the
// filename cell holds a non-empty value, otherwise the cell's label; null
// for an object without filename cell (the forms without "in").
const char* object_name(const object* o) {
  // Null tells the callers to use the wording without "in"; it does not by itself decide whether a
  // report is fatal.
  if (o == nullptr || o->filename == nullptr) return nullptr;
  const StringCell* cell = o->filename;
  return (cell->have_value && cell->value[0] != '\0') ? cell->value : cell->label;
}

// A report without an object counts as fatal, so only an object whose level is kOptionalQuiet lets
// the run continue.
bool is_fatal(const object* o) { return o == nullptr || o->essential != kOptionalQuiet; }

}  // namespace

int exit_status_for(uint32_t code) {
  if (code == 0) return 0;
  // Code 0x112 exits with 0x12 = 18, while 0x100 has a zero low byte and exits with 255.
  const int low = static_cast<int>(code & 0xFFu);
  return low != 0 ? low : 255;
}

// Leaves the program name null, which the print forms replace by an empty string.
Status::Status()
    : code(0), debug(0), verbose(0), very_verbose(0), keyword_name(nullptr), program(nullptr),
      title(nullptr), tag(nullptr), version(0.0), log_descriptor(nullptr),
      ancillary_descriptor(nullptr) {}

Status::Status(char const* keyword, char const* prog, char const* ttl, char const* tg, double ver)
    : Status() {
  // Both descriptors are null after this constructor; a tool that has them passes them in a later
  // SetProgramKeywords call.
  Status::SetProgramKeywords(keyword, prog, ttl, tg, ver, nullptr, nullptr);
}

Status::~Status() {}

void Status::SetProgramKeywords(char const* keyword, char const* prog, char const* ttl,
                                char const* tg, double ver, char const** log_desc,
                                char const** anc_desc) {
  // Only pointers are stored, so the strings and descriptor arrays must stay valid until the run
  // ends: messages read the program name and Exit hands the descriptors to the log.
  keyword_name = keyword;
  program = prog;
  title = ttl;
  tag = tg;
  version = ver;
  log_descriptor = log_desc;
  ancillary_descriptor = anc_desc;
}

void Status::Parse(int argc, char** argv) {
  parse_commandline(argc, argv, &debug, "d");
  parse_commandline(argc, argv, &verbose, "v");
  parse_commandline(argc, argv, &very_verbose, "vv");
  // Lets the print methods test verbose alone.
  if (very_verbose) verbose = 1;
}

void Status::Exit() {
  // Static, so shared by every Status object: a fatal report raised while the log is being written
  // comes back here and returns instead of starting a second log. The code it stored remains, and
  // the outer call then ends the run with it.
  static bool writing_log = false;
  if (writing_log) return;  // the log writer never reports fatally; guard anyway
  writing_log = true;
  {
    // The inner block destroys the log object before the process ends, since std::exit does not
    // run destructors of local objects. The guard is still set during that destruction.
    LogOutput log(log_descriptor, ancillary_descriptor);
    log.Parse();
    log.OPEN();
    log.WriteParameterList(&list);
    log.WriteGeneral();
  }
  writing_log = false;
  std::fflush(stdout);
  // With code 0 the caller gets control back after the log is written, so a successful tool
  // returns from its own main.
  if (code == 0) return;
  // A failed run leaves none of the outputs it started.
  skyweave::discard_all_outputs();
  std::exit(exit_status_for(code));
}

void Status::Fail(uint32_t stored) {
  // Stored first because Exit decides by it. Control comes back here when the code is 0 or when
  // the log is already being written.
  code = stored;
  Exit();
}

void Status::PrintFitsStatus(int fits_status) {
  if (verbose) std::printf("I_fits_return_status = %d", fits_status);
}

// ---- informational messages ----

#define PIXCORE_PROGRAM (program != nullptr ? program : "")

void Status::PrintMessage(object* o, char const* message) {
  if (!verbose) return;
  // The name is looked up after the verbosity test, so a quiet run does no work here. The other
  // forms differ only in the value printed after the message.
  const char* name = object_name(o);
  if (name) std::printf("%s: %s in %s\n", PIXCORE_PROGRAM, message, name);
  else std::printf("%s: %s \n", PIXCORE_PROGRAM, message);
}

void Status::PrintMessage(object* o, char const* message, char const* text) {
  if (!verbose) return;
  const char* name = object_name(o);
  if (name) std::printf("%s: %s %s in %s\n", PIXCORE_PROGRAM, message, text, name);
  else std::printf("%s: %s %s\n", PIXCORE_PROGRAM, message, text);
}

void Status::PrintMessage(object* o, char const* message, int number) {
  if (!verbose) return;
  const char* name = object_name(o);
  if (name) std::printf("%s: %s %d in %s\n", PIXCORE_PROGRAM, message, number, name);
  else std::printf("%s: %s %d\n", PIXCORE_PROGRAM, message, number);
}

void Status::PrintMessage(object* o, char const* message, double number) {
  if (!verbose) return;
  const char* name = object_name(o);
  if (name) std::printf("%s: %s %f in %s\n", PIXCORE_PROGRAM, message, number, name);
  else std::printf("%s: %s %f\n", PIXCORE_PROGRAM, message, number);
}

// The cast selects the object overload; a bare nullptr would match the form taking two strings
// equally well. Informational messages never end the run, even with a null object.
void Status::PrintMessage(char const* message) { PrintMessage(static_cast<object*>(nullptr), message); }
void Status::PrintMessage(char const* message, char const* text) {
  PrintMessage(static_cast<object*>(nullptr), message, text);
}
void Status::PrintMessage(char const* message, int number) {
  PrintMessage(static_cast<object*>(nullptr), message, number);
}
void Status::PrintMessage(char const* message, double number) {
  PrintMessage(static_cast<object*>(nullptr), message, number);
}

// ---- error reports ----

void Status::PrintErrorMessage(object* o, char const* message, int c) {
  const char* name = object_name(o);
  // A fatal report is printed whatever the verbosity. For an optional object the same text appears
  // without the "ERROR: " prefix, only when verbose, and the code stays untouched.
  if (is_fatal(o)) {
    if (name) std::printf("ERROR: %s: %s  in %s\n", PIXCORE_PROGRAM, message, name);
    else std::printf("ERROR: %s: %s \n", PIXCORE_PROGRAM, message);
    Fail(static_cast<uint32_t>(c));
  } else if (verbose) {
    if (name) std::printf("%s: %s  in %s\n", PIXCORE_PROGRAM, message, name);
    else std::printf("%s: %s \n", PIXCORE_PROGRAM, message);
  }
}

void Status::PrintErrorMessage(object* o, char const* message, char const* text, int c) {
  const char* name = object_name(o);
  if (is_fatal(o)) {
    if (name) std::printf("ERROR: %s: %s %s in %s\n", PIXCORE_PROGRAM, message, text, name);
    else std::printf("ERROR: %s: %s %s\n", PIXCORE_PROGRAM, message, text);
    Fail(static_cast<uint32_t>(c));
  } else if (verbose) {
    if (name) std::printf("%s: %s %s in %s\n", PIXCORE_PROGRAM, message, text, name);
    else std::printf("%s: %s %s\n", PIXCORE_PROGRAM, message, text);
  }
}

void Status::PrintErrorMessage(object* o, char const* message, int c, int fits_status) {
  const char* name = object_name(o);
  if (is_fatal(o)) {
    if (name) std::printf("ERROR: %s: %s  in %s\n", PIXCORE_PROGRAM, message, name);
    else std::printf("ERROR: %s: %s \n", PIXCORE_PROGRAM, message);
    // Printed before Fail, which normally does not return.
    PrintFitsStatus(fits_status);
    // The two values are combined bit by bit: code 0x200 with status 104 stores 0x268, whose low
    // byte makes the process exit with 104.
    Fail(static_cast<uint32_t>(c) | static_cast<uint32_t>(fits_status));
  } else if (verbose) {
    if (name) std::printf("%s: %s  in %s\n", PIXCORE_PROGRAM, message, name);
    else std::printf("%s: %s\n", PIXCORE_PROGRAM, message);
    PrintFitsStatus(fits_status);
  }
}

void Status::PrintErrorMessage(object* o, char const* message, char const* text, int c,
                               int fits_status) {
  const char* name = object_name(o);
  if (is_fatal(o)) {
    if (name) std::printf("ERROR: %s: %s  %s in %s\n", PIXCORE_PROGRAM, message, text, name);
    else std::printf("ERROR: %s: %s %s\n", PIXCORE_PROGRAM, message, text);
    PrintFitsStatus(fits_status);
    // Same combination as in the form without text, so the exit status follows the low byte of
    // both values together.
    Fail(static_cast<uint32_t>(c) | static_cast<uint32_t>(fits_status));
  } else if (verbose) {
    if (name) std::printf("%s: %s  %s in %s\n", PIXCORE_PROGRAM, message, text, name);
    else std::printf("%s: %s %s\n", PIXCORE_PROGRAM, message, text);
    PrintFitsStatus(fits_status);
  }
}

void Status::PrintErrorMessage(object* o, int c) {
  // Prints nothing itself, for callers that have already reported the details; for an optional
  // object it has no effect.
  if (is_fatal(o)) Fail(static_cast<uint32_t>(c));
}

void Status::PrintErrorMessage(int fatal, char const* message, int c) {
  // The caller's flag takes the place of an object's level, and no object name is printed.
  if (fatal) {
    std::printf("ERROR: %s: %s \n", PIXCORE_PROGRAM, message);
    Fail(static_cast<uint32_t>(c));
  } else if (verbose) {
    std::printf("%s: %s \n", PIXCORE_PROGRAM, message);
  }
}

#undef PIXCORE_PROGRAM

}  // namespace pixcore
