// The parameterised object: base class of every configurable class of the
// library and of the tools, with the statics shared by the whole tool.
#pragma once

#include <cstddef>

namespace pixcore {

template <class T>
class ListElement;
class Status;
class OutputList;

// Essential levels of an object: how its errors are treated.
enum EssentialLevel : short {
  kOptionalQuiet = 0,   // errors informational (printed with -v only)
  kOptionalFatal = 1,   // a missing file name is informational, other errors fatal
  kRequired = 2,        // every error fatal (the default)
  kRequiredSilent = 3,  // as kRequired, and the file name is not echoed
};

class object {
 public:
  // The object's file name as a parameter cell, or null when it has none.
  ListElement<char[1025]>* filename;
  short essential;

  // Shared by every object of the tool (one tool per process): the status
  // record, the text of the tool's namelist section (null without one) and
  // the command line as stored by NameList::SetUp.
  static Status Stat;
  static char* Buffer;
  static int Argc;
  static char** Argv;

  object();
  explicit object(short level);
  // Filename cell from a {namelist key, option, FITS keyword} descriptor.
  object(char const** descriptor, short level);
  // Filename cell holding `name` under no names: never looked up, never echoed.
  object(char const* name, short level);
  object(const object& other);
  object& operator=(const object& other);
  virtual ~object();

  virtual void MakeEssential();
  // Expands environment variables in `path` (a buffer of at least 1025
  // bytes) in place; an empty path is left alone. Returns 0, or 1 when the
  // expansion would not fit and the path was left unchanged.
  virtual int ExpandEnvarVar(char* path);
  // Reads the filename cell from the namelist section, then the command line.
  virtual void Parse();
  virtual void AddParameterToOutputList(OutputList* list);
  virtual void AddParameterToOutputList();
  // Sets *flag to 1 when a command-line word is "-" followed by `name`.
  virtual void CheckCommandLineOption(int* flag, char* name);
};

// Sets *flag to 1 for every word of argv[1..argc-1] that is "-" followed by
// `name`; the flag is never cleared.
void parse_commandline(int argc, char** argv, int* flag, char const* name);

// Expands environment variables in a backslash-separated path, in place.
//   path      the path; a buffer of `capacity` bytes (a path cell's 1025 by default)
// Components are the texts between backslashes; within a component every
// "$NAME" (up to the next "$" or the end of the component) is replaced by
// the value of NAME. A variable that is not set is kept as "$NAME", so the
// failure to open the path later names it. A forward slash is an ordinary
// character ("$HOME/data" names the variable HOME/data).
// Returns 0; 1 when the result would not fit into `capacity` bytes, in which
// case the path is left as it was.
int expand_envvar_string(char* path, size_t capacity = 1025);

}  // namespace pixcore
