// Tool set-up and the reading of the tool's namelist section.
#pragma once

#include "pixcore/list_element.h"
#include "pixcore/object.h"

// The two hooks every class-library tool defines for itself (one pair per
// program). USAGE prints the tool's option list and returns; SetUp calls it
// only for a run without arguments. CheckForUnknownArguments warns, with
// "argument on the command line \"%s\" is not known\n", about every word
// beginning with "-" that names no option of the tool, and never ends the run.
void USAGE();
void CheckForUnknownArguments(int argc, char** argv);

namespace pixcore {

class NameList : public object {
 public:
  StringCell* prefix;  // the -namelist_prefix cell (no namelist key, no keyword)

  NameList();
  NameList(const NameList&) = delete;
  NameList& operator=(const NameList&) = delete;
  ~NameList() override;

  // Reads the section "&" + [prefix] + program of the file given with -n
  // into object::Buffer; without -n the run goes on without a namelist.
  virtual void ParseNameList(int argc, char** argv);

  // The first call of every tool: stores the tool's identity, ends a run
  // without arguments with the usage text (status 0x1C004B), stores the
  // command line, blanks -namelist_prefix, lets the tool check for unknown
  // options, reads the namelist section and the flags -d, -v and -vv.
  // argv's words must be writable.
  virtual void SetUp(int argc, char** argv, char const* keyword_name, char const* program,
                     char const* title, char const* tag, double version,
                     char const** log_descriptor, char const** ancillary_descriptor);
};

// The body of section `section` in a namelist file text: the text after the
// first line whose first word is "&" + section, up to the next "&", without
// the one character before that "&". Without a closing "&" the body runs to
// the end of the text. False when no line opens the section.
bool namelist_section_body(const std::string& text, const std::string& section, std::string* body);

}  // namespace pixcore
