// The usage text and the command line.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "merge/tallycheck/tallycheck.h"

namespace {

using skyweave::lines::LineWriter;

// Turns the argument list into run->settings and stops a command line that cannot start a run.
// tallycheck_parse walks the arguments once and passes each option with its value to take_option,
// which leaves the SNR list and the binary combination to their own readers. A malformed value
// only prints a warning and parsing goes on, while an unknown flag, a missing value or a missing
// file name prints the usage and throws status 32. The two required names are checked after the
// loop, so the options may come in any order.
const char* const kUsageLines[] = {
    "usage:",
    "tallycheck -b <CLKnam> -q <QAnam> -s <SNRmins> -c <#> -k|K <specout> -u",
    "",
    "where  <CLKnam> is the name of the colorlinked source file",
    "       <QAnam> is the name of the output QA file",
    "       <SNRmins> is a comma-separated list of minimum",
    "         SNR per band for statistical usage; optional;",
    "         default = 10 in each band",
    "       <#> = type of \"clean\" list; 0 --> no list;",
    "         1 --> merged-source IDs; 2 --> detection IDs;",
    "         optional; default = 0",
    "       <specout> = type of spectral combination for",
    "         table-file output; use \"-k\" for decimal no.,",
    "         \"-K\" for binary number; optional",
    "       -u --> use all sources, not just \"clean\" ones; optional",
};

// A command-line error: the message, an empty line, the usage, exit 32.
[[noreturn]] void refuse(TallycheckRun* run, const std::string& message) {
  run->terminal->text(message).end_line().end_line();
  tallycheck_usage(run->terminal);
  throw TallycheckExit{kTallycheckUsageStatus};
}

void warn(TallycheckRun* run, const std::string& message, const std::string& value) {
  run->terminal->text(message).text(value).end_line();
}

// Fills snr_min from ordinal 1 upward: "5,8,12" gives 5, 8 and 12 to the first three ordinals and
// 12 to the rest. An unreadable item ends the reading, so the values before it stay set and the
// later ordinals keep what they had.
void read_snr_minima(TallycheckRun* run, const std::string& text) {
  TallycheckSettings& s = run->settings;
  s.snr_given = true;
  std::vector<std::string> items{""};
  for (char c : text.substr(0, 150)) {
    if (c == ',') {
      items.emplace_back();
    } else {
      items.back() += c;
    }
  }
  int read = 0;
  for (const std::string& item : items) {
    if (read == merge::kMaxBands) {
      run->terminal->text("TallyCheck - WARNING: Only ").number(merge::kMaxBands);
      run->terminal->text(" SNRmin values may be specified").end_line();
      return;
    }
    float v = 0.0f;
    if (!merge::read_real(item, &v)) {
      warn(run, "WARNING: ignored illegal SNRmin specification: ", text);
      return;
    }
    s.snr_min[++read] = v;
  }
  // At least one value has been read here, because items is never empty and a failed first item
  // returns above; the unused element 0 is therefore not copied to the bands.
  for (int k = read + 1; k <= merge::kMaxBands; ++k) s.snr_min[k] = s.snr_min[read];
}

// Builds the value digit by digit: "101" gives 1, 2 and then 5. The text is kept as typed because
// it ends the combination table's file name, so "011" keeps its leading zero while -k 3 yields
// "11".
void read_requested_binary(TallycheckRun* run, const std::string& text) {
  long long value = 0;
  bool ok = !text.empty();
  for (char c : text) {
    ok = ok && (c == '0' || c == '1');
    value = value * 2 + (c == '1' ? 1 : 0);
  }
  if (!ok || text.size() > 62) {
    warn(run, "WARNING: ignored illegal \"-K\" specification: ", text);
    return;
  }
  run->settings.requested = value;
  run->settings.requested_text = text;
}

void take_option(TallycheckRun* run, const std::string& two, const std::string& value) {
  TallycheckSettings& s = run->settings;
  if (two == "-b") {
    s.table_file = std::string(merge::trimmed(value));
  } else if (two == "-q") {
    s.qa_file = std::string(merge::trimmed(value));
  } else if (two == "-s") {
    read_snr_minima(run, value);
  } else if (two == "-c") {
    const std::string v(merge::trimmed(value));
    if (v == "0" || v == "1" || v == "2") {
      s.clean_kind = v[0] - '0';
    } else {
      warn(run, "WARNING: illegal \"-c\" specification ignored: ", value);
    }
  } else if (two == "-k") {
    long long n = 0;
    if (merge::read_int(value, &n)) {
      s.requested = n;
      // binary pads its result with blanks to 32 characters, hence the trimming before it is used
      // in a file name.
      s.requested_text = std::string(merge::trimmed(binary(n, 0, run->terminal)));
    } else {
      warn(run, "WARNING: ignored illegal \"-k\" specification: ", value);
    }
  } else {
    read_requested_binary(run, value);
  }
}

}  // namespace

void tallycheck_usage(LineWriter* out) {
  out->text("TallyCheck: Spectral Combination QA File Summary vsn ").text(kTallycheckVersion);
  out->end_line().end_line();
  for (const char* line : kUsageLines) out->text(line).end_line();
}

void tallycheck_parse(int argc, char** argv, TallycheckRun* run) {
  // The program name and the two required options with their values already make five arguments.
  if (argc < 5) {
    tallycheck_usage(run->terminal);
    throw TallycheckExit{kTallycheckUsageStatus};
  }
  for (int i = 1; i < argc; ++i) {
    // Two characters select the option, so a longer word beginning with -u acts as -u.
    const std::string flag = argv[i], two = flag.substr(0, 2);
    if (two == "-u") {
      run->settings.use_all = true;
      continue;
    }
    if (two != "-b" && two != "-q" && two != "-s" && two != "-c" && two != "-k" && two != "-K") {
      refuse(run, "ERROR: unrecognized command-line specification: " + flag);
    }
    // A value option given last would otherwise take an empty value.
    if (i + 1 >= argc) refuse(run, "ERROR: command-line flag has no argument: " + flag);
    take_option(run, two, argv[++i]);
  }
  if (run->settings.table_file.empty()) refuse(run, "ERROR: no colorlinked source file specified");
  if (run->settings.qa_file.empty()) refuse(run, "ERROR: no output QA file specified");
  // A table that does not exist ends with status 64 and no usage text, unlike the command-line
  // errors above.
  struct stat st {};
  if (stat(run->settings.table_file.c_str(), &st) != 0) {
    run->terminal->text("File not found: ").text(run->settings.table_file).end_line();
    throw TallycheckExit{kTallycheckFileStatus};
  }
}
