// The status record of a class-library tool: its identity, the verbosity
// flags, the status code and the echo list; every message and every fatal
// error of the library goes through it, and Exit ends the run.
#pragma once

#include <cstdint>

#include "pixcore/output_list.h"

namespace pixcore {

class object;

// The process exit status for a status code. Only the low 8 bits of an exit
// status survive, so a non-zero code whose low byte is 0 exits with 255
// instead of passing for success.
int exit_status_for(uint32_t code);

class Status {
 public:
  uint32_t code;       // 0 until a fatal error
  int debug;           // -d
  int verbose;         // -v or -vv: informational messages appear
  int very_verbose;    // -vv
  char const* keyword_name;  // FITS keyword naming the tool ("SFTPROC")
  char const* program;       // upper-case program name ("STARFIT")
  char const* title;
  char const* tag;           // three-letter tag ("SFT")
  double version;
  char const** log_descriptor;
  char const** ancillary_descriptor;
  OutputList list;     // the echo of the tool's parameters

  Status();
  Status(char const* keyword_name, char const* program, char const* title, char const* tag,
         double version);
  Status(const Status&) = delete;
  Status& operator=(const Status&) = delete;
  virtual ~Status();

  // Stores the tool's identity; the strings are not copied.
  virtual void SetProgramKeywords(char const* keyword_name, char const* program, char const* title,
                                  char const* tag, double version, char const** log_descriptor,
                                  char const** ancillary_descriptor);

  // -d, -v, -vv (-vv implies -v).
  void Parse(int argc, char** argv);

  // Writes the run log; then, when the code is non-zero, removes every
  // output not yet complete and ends the process with the code
  // (exit_status_for). With code 0 it returns. This is the one exit path of
  // a class-library tool: a fatal report anywhere ends here.
  void Exit();

  // Informational messages, printed only with -v. Forms with an object name
  // its file (the filename cell's value, else its label) after "in".
  void PrintMessage(object* o, char const* message);
  void PrintMessage(object* o, char const* message, char const* text);
  void PrintMessage(object* o, char const* message, int number);
  void PrintMessage(object* o, char const* message, double number);
  void PrintMessage(char const* message);
  void PrintMessage(char const* message, char const* text);
  void PrintMessage(char const* message, int number);
  void PrintMessage(char const* message, double number);

  // Error reports. Against an object of level 1 to 3 they are fatal: the
  // "ERROR: " form is printed, the code stored and Exit called. At level 0
  // the plain form is printed with -v only and nothing is stored. The forms
  // with a CFITSIO status store code | status.
  void PrintErrorMessage(object* o, char const* message, int code);
  void PrintErrorMessage(object* o, char const* message, char const* text, int code);
  void PrintErrorMessage(object* o, char const* message, int code, int fits_status);
  void PrintErrorMessage(object* o, char const* message, char const* text, int code, int fits_status);
  void PrintErrorMessage(object* o, int code);
  void PrintErrorMessage(int fatal, char const* message, int code);

 private:
  void Fail(uint32_t stored);
  void PrintFitsStatus(int fits_status);
};

}  // namespace pixcore
