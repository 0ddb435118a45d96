// The record search of a pass, and the merged row's member identifiers.
#include <string>

#include "merge/idlookup/idlookup.h"

namespace {

bool is_bar_line(const std::string& line) { return !line.empty() && line[0] == '|'; }

// The column searched: "srcid" in a detection file, "IDNum" in the merged
// table, "srcid<band>" there with -b.
std::string column_name(const IdlookupRun& run, const IdlookupPass& pass) {
  if (pass.detection) return "srcid";
  if (run.settings.has_band) return "srcid" + std::to_string(run.settings.band);
  return "IDNum";
}

}  // namespace

// Fills the pass with the header, the types line, the column's place and the first matching row.
// The line right after the header is taken as the types line whatever it holds.
void idlookup_search(IdlookupRun* run, IdlookupPass* pass) {
  auto in = idlookup_open(run, pass->source_file);
  std::string line;
  bool found = false;
  while (!found && in->line(&line)) found = is_bar_line(line);
  if (!found) idlookup_header_eof(run, pass->source_file);
  pass->header = line;
  if (!in->line(&pass->types)) idlookup_header_eof(run, pass->source_file);
  bool more = false;
  // Passes over further bar lines, such as one of units. It ends with the first data line already
  // read, so the loop below must test before it reads or that row would be missed.
  while ((more = in->line(&line)) && is_bar_line(line)) {
  }
  if (!more) idlookup_header_eof(run, pass->source_file);
  if (!merge::locate_column(pass->header, column_name(*run, *pass), "header line", &pass->column,
                            run->terminal)) {
    throw IdlookupExit{kIdlookupFileStatus};
  }
  if (run->settings.has_band || pass->detection) run->table.srcid_end = pass->column.end;
  do {
    // Compared as text once left-adjusted, so a target of 012 does not find 12.
    if (merge::leftadj(merge::column_text(line, pass->column)) == pass->target) {
      pass->row = line;
      return;
    }
  } while (in->line(&line));
  run->terminal->text("ERROR: EOF in source file before finding SrcID:");
  run->terminal->text(merge::trimmed(pass->target)).end_line();
  throw IdlookupExit{kIdlookupFileStatus};
}

// Needs the header and row of a finished merged-table pass. A value below 1 stands for no member,
// and member_passes skips it.
std::vector<long long> idlookup_member_ids(IdlookupRun* run, const IdlookupPass& pass) {
  const IdlookupBands& b = run->bands;
  // Slot 0 is unused, so that ids[k] belongs to band[k].
  std::vector<long long> ids(static_cast<std::size_t>(b.nbands) + 1, 0);
  for (int k = 1; k <= b.nbands; ++k) {
    merge::Column c;
    // The name takes the band number, not k: with bands 1, 2 and 5, k = 3 looks for srcid5.
    if (!merge::locate_column(pass.header, "srcid" + std::to_string(b.band[k]), "header HLine",
                              &c, run->terminal)) {
      throw IdlookupExit{kIdlookupFileStatus};
    }
    if (!merge::read_int(merge::column_text(pass.row, c), &ids[k])) {
      run->terminal->text("ERROR reading srcid #").number(k).end_line();
      throw IdlookupExit{kIdlookupFileStatus};
    }
  }
  return ids;
}
