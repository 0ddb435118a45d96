/*
 * Turns the program's arguments into a ColorlinkCommand and the global settings project,
 * dump_option and verbose_mode. parse_cmdln walks the words, and read_option checks each flag and
 * hands it to the reader for a name list, an id list or a single value. The readers share one
 * index into argv, which each leaves on the last word it took. They also share the result code: 0
 * stops the parse at once, while -1 marks a warning and lets it go on. The check of the dump
 * options and the listing wait until all words are read.
 */
#include "merge/colorlink/colorlink_cmdline.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "merge/colorlink/colorlink_messages.h"
#include "merge/colorlink/colorlink_settings.h"

namespace {

// What the option listing of -v needs beyond the settings.
struct SeenOptions {
  // Indexed by the flag's character code; read_option sets an entry only for a known letter, so
  // 128 places are enough.
  bool letter[128] = {};
  int project_value = 0;  // the value of the last -p
};

bool starts_flag(const char* word) { return word[0] == '-'; }

// The words after argv[*i] up to the next flag: their count, the first at
// argv[*first]; *i is left on the last one.
int take_words(int argc, const char* const* argv, int* i, int* first) {
  *first = *i + 1;
  while (*i + 1 < argc && !starts_flag(argv[*i + 1])) ++*i;
  // For "prog -i a b -o c" with *i = 1, *first is 2 and *i stops at 3, so the count is 3 + 1 - 2 =
  // 2. It is 0 when another flag or the end follows directly.
  return *i + 1 - *first;
}

int read_input_names(int argc, const char* const* argv, int* i, ColorlinkCommand* cmd) {
  int first = 0;
  const int n = take_words(argc, argv, i, &first);
  // Counts uses of -i, not names. colorlink_choose_files takes these names only when the count is
  // exactly 1, so a second -i makes it turn to the namelist.
  ++cmd->counts.cmd_inputs;
  cmd->files.input_count = n;
  // Names beyond the seventh are counted, not kept; every name's length is
  // checked, so no cut name is ever taken.
  for (int k = 0; k < n; ++k) {
    if (!colorlink_name_fits(argv[first + k])) return 0;
    if (k < kColorlinkMaxBands) cmd->files.input[k] = argv[first + k];
  }
  if (n < 2 || n > kColorlinkMaxBands) {
    std::printf("\n* * * E R R O R:  Unexpected input file count: %d (should be 2 to %d).\n", n,
                kColorlinkMaxBands);
    return 0;
  }
  return 1;
}

int read_trace_ids(int argc, const char* const* argv, int* i, ColorlinkCommand* cmd) {
  int n = 0;
  while (*i + 1 < argc && !starts_flag(argv[*i + 1])) {
    // Tested before the store, because the place after the last id is kept for the count.
    if (n == kColorlinkMaxBands) {
      std::printf("\n* * * E R R O R:  Unexpected number of trace id. nos. (more than %d).\n",
                  kColorlinkMaxBands);
      return 0;
    }
    // Ids match bands by position: the chain trace compares id[b] with the sources of band b, and
    // an id of 0 traces nothing there. A word that is not a number becomes 0.
    cmd->trace.id[n++] = std::atoi(argv[++*i]);
  }
  // The extra last element holds how many ids were given; list_options reads it to decide whether
  // to list them.
  cmd->trace.id[kColorlinkMaxBands] = n;
  return 1;
}

int read_dump_option(int value) {
  if (value != 1 && value != 2) {
    std::printf(
        "\n* * * W A R N I N G:  Unknown dump option value - %d"
        "\n                      Setting dump option to OFF (= default).\n",
        value);
    // dump_option is left untouched on both warning paths; only an accepted value is stored.
    return -1;
  }
  if (project == 2) {
    std::printf(
        "\n* * * W A R N I N G:  Unexpected dump option specified on command line - not"
        "\n                      allowed for QUARN (ignored).\n");
    return -1;
  }
  dump_option = static_cast<char>(value);
  return 1;
}

int read_project(int value) {
  if (value == 1 || value == 2) {
    project = static_cast<char>(value);
    return 1;
  }
  std::printf(
      "\n* * * W A R N I N G:  Unknown project - %d"
      "\n                      Setting project to default (i.e., 1 = ORLIX).\n",
      value);
  // Unlike a refused dump option, this overwrites what an earlier -p had set.
  project = 1;
  return -1;
}

// A file-name option: the name, refused when too long.
int read_name(const char* value, std::string* name, int* count) {
  if (!colorlink_name_fits(value)) return 0;
  *name = value;
  // Names that the namelist can also give are counted, so that colorlink_choose_files can tell one
  // use from several. The others pass a null count, and their last use wins.
  if (count != nullptr) ++*count;
  return 1;
}

// One flag with a single value; result as parse_cmdln's.
int read_valued_option(char letter, const char* value, ColorlinkCommand* cmd, SeenOptions* seen) {
  // Each single-value flag ends here; read_option has already checked the letter and that a value
  // follows, so the default case can only be 'v'.
  ColorlinkFiles& f = cmd->files;
  switch (letter) {
    case 'b':
      return read_name(value, &f.dump_base, nullptr);
    case 'n':
      return read_name(value, &f.namelist, nullptr);
    case 'o':
      return read_name(value, &f.output, &cmd->counts.cmd_output);
    case 'q':
      return read_name(value, &f.counts, &cmd->counts.cmd_counts);
    case 'r':
      return read_name(value, &f.bpru, nullptr);
    case 's':
      return read_name(value, &f.stat, &cmd->counts.cmd_stat);
    case 'd':
      return read_dump_option(std::atoi(value));
    case 'p':
      cmd->project_given = true;
      seen->project_value = std::atoi(value);
      return read_project(seen->project_value);
    default: {  // 'v'
      const int level = std::atoi(value);
      if (level != 1 && level != 2) {
        std::printf("\n* * * E R R O R:  Unknown verbosity level: %d (should be 1 or 2).\n", level);
        return 0;
      }
      verbose_mode = static_cast<char>(level);
      return 1;
    }
  }
}

void list_name(bool given, const char* text, const std::string& name) {
  if (given) std::printf(text, name.c_str());
}

void list_options(const ColorlinkCommand& cmd, const SeenOptions& seen) {
  const ColorlinkFiles& f = cmd.files;
  std::printf("\n\nThe following options were found:\n");
  if (cmd.counts.cmd_inputs == 1) {
    // The count may exceed the names kept, so the loop is held to the size of the array.
    const int kept = std::min(f.input_count, kColorlinkMaxBands);
    std::printf("\n-i:  Process the following %d point-source input files:\n", f.input_count);
    for (int k = 0; k < kept; ++k) std::printf("\t%s\n", f.input[k].c_str());
  }
  list_name(seen.letter['n'], "\n-n:  Read the following namelist file:\n\t%s\n", f.namelist);
  list_name(seen.letter['o'],
            "\n-o:  Write the colorlinked data to the following output file:\n\t%s\n", f.output);
  list_name(seen.letter['q'],
            "\n-q:  Write (QA) spectral combination counts to the following output file:\n\t%s\n",
            f.counts);
  list_name(seen.letter['r'],
            "\n-r:  Read the following band-pair registration uncertainties file:\n\t%s\n", f.bpru);
  list_name(seen.letter['s'], "\n-s:  Write statistical data to the following output file:\n\t%s\n",
            f.stat);
  if (dump_option > 0) {
    std::printf("\n-d:  Produce %s dump output\n", dump_option == 1 ? "basic" : "expanded");
    std::printf("\n-b:  Use the following dump base file name:\n\t%s\n", f.dump_base.c_str());
  }
  // Tests the value as typed but prints the project in force: -p 5 is listed as project 1, and a
  // value that reads as 0 is not listed.
  if (seen.project_value > 0)
    std::printf("\n-p:  Project set to %d (= %s)\n", project, project == 2 ? "QUARN" : "ORLIX");
  if (cmd.trace.id[kColorlinkMaxBands] > 0) {
    std::printf("\n-t:  Trace the following point sources:\n");
    // Shows one id for each input file, up to the size of the list, rather than the number of ids
    // typed.
    const int lists = std::min(f.input_count, kColorlinkMaxBands);
    for (int k = 0; k < lists; ++k) std::printf("\t%d", cmd.trace.id[k]);
    std::printf("\n");
  }
  std::printf("\n-v:  Verbose mode set to ON (level %d)\n\n", verbose_mode);
}

// One flag at argv[*i] and its value or values; *i is left on the last
// word taken. Result as parse_cmdln's.
int read_option(int argc, const char* const* argv, int* i, ColorlinkCommand* cmd,
                SeenOptions* seen) {
  const char* word = argv[*i];
  if (!starts_flag(word)) {
    std::printf("\n* * * E R R O R:  Undefined option (missing hyphen): %s\n", word);
    return 0;
  }
  // Only the character after the hyphen is looked at, so -out reads as -o.
  const char letter = word[1];
  // The test for the end of the string is needed because strchr also finds the terminating zero,
  // which would let a lone "-" through.
  if (letter == '\0' || std::strchr("bdinopqrstv", letter) == nullptr) {
    std::printf("\n* * * E R R O R:  Unknown option: %s\n", word);
    return 0;
  }
  // Asks only that some word follows. A single-value flag then takes that word even if it begins
  // with a hyphen, while -i and -t would stop before it.
  if (*i + 1 >= argc) {
    std::printf("\n* * * E R R O R:  Missing value for option: %s\n", word);
    return 0;
  }
  seen->letter[static_cast<unsigned char>(letter)] = true;
  if (letter == 'i') return read_input_names(argc, argv, i, cmd);
  if (letter == 't') return read_trace_ids(argc, argv, i, cmd);
  return read_valued_option(letter, argv[++*i], cmd, seen);
}

}  // namespace

bool colorlink_name_fits(const std::string& name) {
  if (name.size() <= kColorlinkMaxName) return true;
  std::printf("\n* * * E R R O R:  File name too long (more than %zu characters): %s\n",
              kColorlinkMaxName, name.c_str());
  return false;
}

int parse_cmdln(int argc, const char* const* argv, ColorlinkCommand* cmd) {
  std::printf("\nContents of the command line (for this run):\n");
  for (int i = 0; i < argc; ++i) std::printf("%s ", argv[i]);
  std::printf("\n");
  int result = 1;
  SeenOptions seen;
  // read_option moves i to the last word it used, so the loop's own step lands on the next flag.
  for (int i = 1; i < argc; ++i) {
    const int r = read_option(argc, argv, &i, cmd, &seen);
    if (r == 0) return 0;
    // A warning sticks: later flags that succeed do not set the result back to 1.
    if (r == -1) result = -1;
  }
  // Checked after the loop because -d and -b may come in either order.
  if (dump_option != 0 && !colorlink_name_given(cmd->files.dump_base)) {
    std::printf("\n* * * E R R O R:  Dump option set, but dump base file name missing.\n");
    return 0;
  }
  if (verbose_mode > 0) list_options(*cmd, seen);
  return result;
}
