// The header lines of the merged table and the columns they locate.
#include <string>

#include "merge/tallycheck/tallycheck.h"

namespace {

using merge::Column;

// Reads the leading lines of the table and records in run->layout where the needed columns lie.
// The band count comes first, then the first line that starts with a bar, then the band numbers,
// and the columns last, because their names are built from the band numbers. A requested
// combination table is opened on the way and receives the header lines. A missing required column
// ends the run with status 64, whereas CnfFlh may be absent and a first band without Delta_X_ only
// switches averaging off.
[[noreturn]] void fail(TallycheckRun* run, const char* message) {
  run->terminal->text(message).end_line();
  throw TallycheckExit{kTallycheckFileStatus};
}

void read_nbands(TallycheckRun* run, merge::LineFile* in) {
  std::string line;
  do {
    if (!in->line(&line)) fail(run, "ERROR: EOF in colorlinked file before NBands found");
  } while (line.substr(0, 50).find("NBands") == std::string::npos);
  const std::size_t eq = line.find('=');
  long long n = 0;
  if (eq == std::string::npos || !merge::read_int(merge::trimmed(line).substr(eq + 1), &n)) {
    fail(run, "ERROR reading NBands from colorlinked file header");
  }
  // The range is checked before the count is narrowed to int and used as an index: the per-band
  // arrays have kMaxBands + 1 elements and are filled from 1.
  if (n > merge::kMaxBands || n < 1) {
    run->terminal->text(n > merge::kMaxBands ? "ERROR: No. of bands greater than program maximum"
                                             : "ERROR: No. of bands less than 1")
        .end_line();
    run->terminal->text("       NBands = ").number(n);
    if (n > merge::kMaxBands) run->terminal->text("; Max = ").number(merge::kMaxBands);
    run->terminal->end_line();
    throw TallycheckExit{kTallycheckFileStatus};
  }
  run->layout.nbands = static_cast<int>(n);
}

void print_bands(TallycheckRun* run) {
  run->terminal->text("No. of Bands: ").number(run->layout.nbands).end_line();
  if (!run->settings.snr_given) return;
  run->terminal->text("Using SNRmins: ");
  for (int k = 1; k <= run->layout.nbands; ++k) {
    char text[32];
    std::snprintf(text, sizeof text, " %g", run->settings.snr_min[k]);
    run->terminal->text(text);
  }
  run->terminal->end_line();
}

// A column by its name as given in the messages; exit 64 when it or its
// bars are missing.
Column required(TallycheckRun* run, const std::string& name) {
  Column c;
  if (!merge::locate_column(run->layout.header, name, "header line", &c, run->terminal, 0)) {
    throw TallycheckExit{kTallycheckFileStatus};
  }
  return c;
}

void flag_columns(TallycheckRun* run) {
  TallycheckLayout& l = run->layout;
  l.cnf_flg = required(run, "CnfFlg");
  l.has_flh = l.header.find("CnfFlh") != std::string::npos;
  if (l.has_flh) l.cnf_flh = required(run, "CnfFlh");
}

// Step 6 for band ordinal k.
void band_columns(TallycheckRun* run, int k) {
  TallycheckLayout& l = run->layout;
  const std::string label = std::to_string(l.band[k]);
  // The first band decides for the whole table, so the bands must be taken in order from 1. Once
  // it has a Delta_X_ column, a later band without one is an error; once it has none, the later
  // bands are not asked and no variance table is written.
  if (run->averaging && k == 1 && l.header.find("Delta_X_" + label) == std::string::npos) {
    run->terminal->text("NOTE: no position uncertainties (Delta_X_?) in file;").end_line();
    run->terminal->text("      averaging of position uncertainties will not be done.").end_line();
    run->averaging = false;
  }
  if (run->averaging) {
    l.delta_x[k] = required(run, "Delta_X_" + label);
    l.delta_y[k] = required(run, "Delta_Y_" + label);
  }
  l.value[k] = required(run, (run->settings.use_all ? "flux" : "SNR_") + label);
  // The search starts at index 6 to pass the bar that opens the line. In a header beginning "|
  // IDNum |" it finds the bar at 8, and idnum_end becomes 7, the last character of the field.
  const std::size_t bar = l.header.size() > 6 ? l.header.find('|', 6) : std::string::npos;
  if (bar == std::string::npos) {
    run->terminal->text("ERROR: can't find pipe symbol after IDNum in header line:").end_line();
    run->terminal->text(merge::trimmed(l.header)).end_line();
    throw TallycheckExit{kTallycheckFileStatus};
  }
  l.idnum_end = bar - 1;
  if (!merge::locate_column(l.header, "srcid" + label, "header line", &l.srcid[k],
                            run->terminal)) {
    throw TallycheckExit{kTallycheckFileStatus};
  }
}

}  // namespace

void tallycheck_header(TallycheckRun* run, merge::LineFile* in) {
  read_nbands(run, in);
  print_bands(run);
  TallycheckLayout& l = run->layout;
  do {
    if (!in->line(&l.header)) fail(run, "ERROR: EOF in colorlinked file before data found");
  } while (l.header.empty() || l.header[0] != '|');
  // Must come before band_columns, which reads l.band[k] to form the column names.
  if (!merge::getidb(l.header, l.nbands, l.band, run->terminal)) {
    throw TallycheckExit{kTallycheckFileStatus};
  }
  const std::size_t width = merge::trimmed_length(l.header);
  // A requested 0 opens a table too; negative values do not. The output stays uncommitted until
  // the rows are done, so a column found missing below leaves no table behind.
  if (run->settings.requested >= 0) {
    const std::string name = run->settings.qa_file + ".CnfFlg" +
                             std::string(merge::trimmed(run->settings.requested_text.substr(0, 26)));
    run->combination_table = tallycheck_output(run, name);
    std::fprintf(run->combination_table.stream->get(), "%s\n",
                 std::string(merge::trimmed(l.header)).c_str());
  }
  flag_columns(run);
  for (int k = 1; k <= l.nbands; ++k) band_columns(run, k);
  // These two lines are consumed even when no combination table is wanted, so that tallycheck_rows
  // starts on the line after them. Those copied are fitted to the width of the first header line.
  for (int i = 0; i < 2; ++i) {
    std::string line;
    if (!in->line(&line)) fail(run, "ERROR: EOF in colorlinked file before data found");
    if (run->combination_table.stream && !line.empty() && line[0] == '|') {
      std::fprintf(run->combination_table.stream->get(), "%s\n", maketfmt(line, width).c_str());
    }
  }
}
