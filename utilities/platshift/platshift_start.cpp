// Start-up: usage, banner, platform, the two files; then the pass and the
// summary.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "support/output/output_file.h"
#include "support/output/output_stream.h"
#include "utilities/platshift/platshift.h"

namespace {

using skyweave::lines::LineWriter;

// Folds ASCII letters alone; other bytes, such as those of accented letters, stay as they are, so
// names that differ in the case of such a letter still count as different.
std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

void two_records(LineWriter* m, const char* first, const std::string& second) {
  m->text(first).text(second).end_line();
}

void names_must_differ(LineWriter* m) {
  m->text("ERROR: input and output file names must be different").end_line();
  m->text("       (case independent)").end_line();
}

// Steps 4 and 5 and the opening of the input. Returns null after an error
// (message printed).
std::FILE* open_input(const std::string& input, const std::string& output, LineWriter* m) {
  // stat follows links, so a link whose target is gone is reported as not found. The result is
  // kept because the folder test below needs its mode.
  struct stat st {};
  if (stat(input.c_str(), &st) != 0) {
    two_records(m, "ERROR: File not found: ", input);
    return nullptr;
  }
  // Whole names, not a prefix; and two names of one file (a link, "./").
  if (upper(input) == upper(output) || skyweave::same_file(input, output)) {
    names_must_differ(m);
    return nullptr;
  }
  // A folder is turned into a null handle here because fopen with "r" can succeed on one and fail
  // only at the first read. Both cases then share the one message.
  std::FILE* in = S_ISDIR(st.st_mode) ? nullptr : std::fopen(input.c_str(), "r");
  if (in == nullptr) {
    two_records(m, "ERROR: cannot read input file: ", input);
    return nullptr;
  }
  // Recorded, so the writer refuses an output that is this file.
  skyweave::record_input_file(input);
  return in;
}

// The pass over the open input into the output, committed when complete.
int copy_into(PlatshiftPass* pass, const std::string& input, const std::string& output) {
  LineWriter* m = pass->messages;
  skyweave::OutputStream out;
  // The output is opened after open_input has recorded the input, which lets the writer refuse it.
  // The reason for a refusal is looked up afterwards, to choose between the message about names
  // and the one about writing.
  if (!out.open(output)) {
    if (skyweave::is_recorded_input(output)) {
      names_must_differ(m);
    } else {
      two_records(m, "ERROR: cannot write output file: ", output);
    }
    return kPlatshiftErrorStatus;
  }
  pass->out = out.get();
  // The pass borrows the stream from out, which lives only as long as this call. An error return
  // from here leaves without commit, so an older output file stays in place.
  const int rc = platshift_copy(pass);
  if (rc != 0) return rc;
  // A read error ends a reading loop just as the end of the file does. Testing for it before the
  // commit keeps a copy cut short from replacing the output.
  if (std::ferror(pass->in)) {
    two_records(m, "ERROR: cannot read input file: ", input);
    return kPlatshiftErrorStatus;
  }
  if (!out.commit()) {
    two_records(m, "ERROR: cannot write output file: ", output);
    return kPlatshiftErrorStatus;
  }
  // Printed after the commit has succeeded, since the summary says that the output file was
  // generated.
  platshift_summary(pass->counts, output, m);
  return 0;
}

}  // namespace

void platshift_usage(LineWriter* m) {
  m->text("PlatShift: Win/Mac g95 Preprocessor -  vsn ").text(kPlatshiftVersion).end_line();
  m->end_line();
  m->text("usage:  platshift <platform> inputfile outputfile").end_line();
  m->end_line();
  for (const char* line :
       {"where <platform> must be either \"win\" or \"mac\" or \"winmac\"",
        "to indicate the target platform; the second and third",
        "parameters are the input and output Fortran source files.",
        "Special codes in comment fields of the input file will be",
        "used to convert from Solaris/linux compatibility to Windows",
        "and/or Macintosh compatibility. See the SDS for documentation", "of these codes."}) {
    m->text(line).end_line();
  }
}

// Looks for the lower-case names anywhere in the first six characters, which is just long enough
// for "winmac" to set both flags. "xxxxxxwin" is cut to "xxxxxx" and refused, and so is "WIN".
bool platshift_target(const char* platform, PlatshiftTarget* target) {
  const std::string first6 = std::string(platform).substr(0, 6);
  target->win = first6.find("win") != std::string::npos;
  target->mac = first6.find("mac") != std::string::npos;
  return target->win || target->mac;
}

int platshift_run(int argc, char** argv) {
  LineWriter messages(stdout);
  // The program name and three arguments make 4. The count is tested before the banner, so the
  // usage text appears without it.
  if (argc != 4) {
    platshift_usage(&messages);
    return kPlatshiftUsageStatus;
  }
  messages.text("platshift vsn ").text(kPlatshiftVersion).end_line();
  PlatshiftPass pass;
  pass.messages = &messages;
  // The platform is judged before either file is looked at, so a wrong platform is the error
  // reported even when the input is missing too.
  if (!platshift_target(argv[1], &pass.target)) {
    messages.text("ERROR: neither platform \"win\" nor \"mac\" specified").end_line();
    return kPlatshiftErrorStatus;
  }
  const std::string input = argv[2], output = argv[3];
  pass.in = open_input(input, output, &messages);
  if (pass.in == nullptr) return kPlatshiftErrorStatus;
  const int rc = copy_into(&pass, input, output);
  // copy_into leaves the input open on its error returns as well as on success, so this one close
  // serves them all.
  std::fclose(pass.in);
  return rc;
}
