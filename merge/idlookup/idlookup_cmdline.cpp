// The usage text and the command line.
#include <string>
#include <sys/stat.h>

#include "merge/idlookup/idlookup.h"

namespace {

using skyweave::lines::LineWriter;

const char* const kUsageLines[] = {
    "usage:",
    "idlookup flistnam m|M|A|d srcid <-b band#> <-g guifile> <-t tblfile> <-w width>",
    "",
    "where flistnam is the name of the file containing the list",
    "of filenames for the source lists; this file must have the",
    "following format:",
    "     line 1:          NBands (e.g., 5)",
    "     line 2:          Name of merged-source file",
    "     line 3:          Name of detections file #1",
    "     line 4:          Name of detections file #2",
    "     line NBands+2:   Name of detections file #NBands",
    "     line NBands+3:   Name of dump file #1",
    "     line NBands+4:   Name of dump file #2",
    "     line 2*NBands+2: Name of dump file #NBands",
    "",
    "The dump files are optional and may be omitted.",
    "",
    "The second command-line parameter must be either \"m\", \"M\", \"A\",",
    "or \"d\" to indicate whether the merged-source file or a single-",
    "band detections file should be searched for \"srcid\"; \"m\"",
    "and \"M\" both indicate merged-source; the former uses different",
    "colors for different bands to aid readability on a monitor;",
    "the latter omits this for text-editing purposes; \"d\" indicates",
    "single-band detection; \"A\" indicates \"All\" and produces output",
    "suitable for Halcyon-specific graphical visualization. The \"-b\"",
    "command-line parameter is given only for single-band source",
    "IDs and specifies the band number. The optional \"-g\" parameter",
    "may be used to specify an output file containing the same data",
    "as the display output but without line wrapping; this is",
    "intended for the Colorlink GUI. The optional \"-t\" parameter",
    "may be used when the second parameter is \"d\" to specify an",
    "output table-file name containing position and flux information",
    "for all detections inside a window centered on the specified",
    "detection; when this is done, the \"-w\" parameter may be used",
    "to override the default window width of 10 (in GRF units).",
    "",
};

// A command-line error: the message records, the usage, exit 32.
[[noreturn]] void refuse(IdlookupRun* run, const std::string& message, const std::string& value) {
  // The value follows the message directly, so each message has to bring its own colon and blank.
  run->terminal->text(message).text(value).end_line();
  idlookup_usage(run->terminal);
  throw IdlookupExit{kIdlookupUsageStatus};
}

// Applies one flag and its value to the settings. The mode must already be set, because -t depends
// on it. A flag given twice keeps the later value.
void take_flag(IdlookupRun* run, const std::string& flag, const std::string& value) {
  IdlookupSettings& s = run->settings;
  // Only the first two characters count, so "-width" is taken as "-w".
  const std::string two = flag.substr(0, 2);
  if (two == "-b") {
    long long band = 0;
    // The number is read as long long and its range checked before the cast, so a value too large
    // for int is refused instead of being changed by the narrowing.
    if (!merge::read_int(value, &band) || band < -2147483647LL || band > 2147483647LL) {
      refuse(run, "ERROR: band number not interpretable: ", value);
    }
    s.band = static_cast<int>(band);
    // A separate flag records that -b was given, since -1 is both the unset value and a number
    // that this check accepts.
    s.has_band = true;
  } else if (two == "-g") {
    // A blank value leaves the name empty, which means no GUI file.
    s.gui_file = std::string(merge::trimmed(value));
  } else if (two == "-t") {
    if (s.mode != 'd') {
      run->terminal->text("ERROR: \"-t\" may be used only when the second command-line").end_line();
      run->terminal->text("       parameter is \"d\"").end_line().end_line();
      idlookup_usage(run->terminal);
      throw IdlookupExit{kIdlookupUsageStatus};
    }
    s.table_file = std::string(merge::trimmed(value));
  } else if (two == "-w") {
    // The value goes straight into the settings, so the default of 10 holds only while no -w is
    // read.
    if (!merge::read_real(value, &s.width)) {
      refuse(run, "ERROR: non-numeric width (\"-w\") specified: ", value);
    }
  } else {
    refuse(run, "ERROR: illegal command-line parameter: ", flag);
  }
}

void read_mode(IdlookupRun* run, const std::string& word) {
  // Padding to two characters lets a one-letter word match while a longer one such as "dx" fails.
  // An empty word becomes two blanks and is refused.
  std::string two = word.substr(0, 2);
  two.resize(2, ' ');
  if (two == "m " || two == "M " || two == "A " || two == "d ") {
    run->settings.mode = two[0];
    return;
  }
  run->terminal->text("ERROR: second parameter must be \"m\", \"M\", \"A\", or \"d\"").end_line();
  run->terminal->end_line();
  idlookup_usage(run->terminal);
  throw IdlookupExit{kIdlookupUsageStatus};
}

}  // namespace

void idlookup_usage(LineWriter* out) {
  out->text("IdLookup: Find Source Record  -  vsn ").text(kIdlookupVersion).end_line();
  out->end_line();
  for (const char* line : kUsageLines) out->text(line).end_line();
}

// Fills the settings in a fixed order: list file, mode, target, then flags. The first error ends
// the run by exception, so later arguments are not looked at.
void idlookup_parse(int argc, char** argv, IdlookupRun* run) {
  // The program name and three positional parameters make four entries.
  if (argc < 4) {
    idlookup_usage(run->terminal);
    throw IdlookupExit{kIdlookupUsageStatus};
  }
  IdlookupSettings& s = run->settings;
  s.list_file = std::string(merge::trimmed(argv[1]));
  struct stat st {};
  // The list file is checked before the mode, so when both are wrong the run ends with the file
  // status, not the usage status.
  if (stat(s.list_file.c_str(), &st) != 0) idlookup_not_found(run, s.list_file);
  read_mode(run, argv[2]);
  // Brings the identifier to the same 25-character form as the table cells, so that a plain string
  // comparison finds it.
  s.target = merge::leftadj(argv[3]);
  // Flags come in pairs from index 4. With argc 7, the pair 4 and 5 is applied, then the flag at 6
  // has no value and is refused.
  for (int i = 4; i < argc; i += 2) {
    if (i + 1 >= argc) refuse(run, "ERROR: command-line flag has no argument: ", argv[i]);
    take_flag(run, argv[i], argv[i + 1]);
  }
  // This waits until the loop is done because -b may stand anywhere among the flags.
  if (s.mode == 'd' && !s.has_band) {
    run->terminal->text("ERROR: \"d\" was specified but no band number was given").end_line();
    idlookup_usage(run->terminal);
    throw IdlookupExit{kIdlookupUsageStatus};
  }
}
