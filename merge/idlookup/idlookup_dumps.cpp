// The dump records that name the pass's source.
#include <string>

#include "merge/idlookup/idlookup.h"

namespace {

const std::string kDashes(52, '-');
const char* const kSpacedDashes = "-  -  -  -  -  -  -  -  -  -  -  -  -  -  -  -  -";

// Columns from..to (1-based, inclusive) of `line`, blank-filled.
std::string columns(const std::string& line, std::size_t from, std::size_t to) {
  // Shifts to the 0-based column form: 1 to 8 becomes 0 to 7. Since the indexes are unsigned, from
  // and to must be at least 1.
  return merge::column_text(line, merge::Column{from - 1, to - 1});
}

// Keeps labels two characters wide: 3 gives "3 ", 12 gives "12".
std::string band_label(int band) {
  return band < 10 ? std::to_string(band) + " " : std::to_string(band);
}

// Whether dump row `rd` names the target; *skip_rest when the rest of the
// file is to be skipped.
bool matches(const IdlookupPass& pass, int file_band, const std::string& rd, bool* skip_rest) {
  // In the file of the pass's own band the record's own identifier, characters 1 to 8, is
  // compared. In another band's file the identifier at 51 to 58 and the band at 44 to 50 must both
  // agree.
  if (file_band == pass.band) return merge::leftadj(columns(rd, 1, 8)) == pass.target;
  // The identifier is tested first, so an unreadable band number stops the file only on a record
  // whose identifier matches.
  if (merge::leftadj(columns(rd, 51, 58)) != pass.target) return false;
  long long pbnd = 0;
  if (!merge::read_int(columns(rd, 44, 50), &pbnd)) {
    *skip_rest = true;
    return false;
  }
  return pbnd == pass.band;
}

void show_record(IdlookupRun* run, const std::string& name, int band, bool first,
                 const std::string& hd, const std::string& rd) {
  skyweave::lines::LineWriter* t = run->terminal;
  if (first) {
    t->end_line().text(kDashes).end_line().end_line();
    t->text(merge::trimmed(name)).text(": dump file for band ").text(band_label(band));
    t->text(":").end_line();
  } else {
    t->end_line().text(kSpacedDashes).end_line();
  }
  t->end_line().text(columns(hd, 1, 51)).end_line().text(columns(rd, 1, 51)).end_line();
  t->end_line().text(columns(hd, 51, 96)).end_line().text(columns(rd, 51, 95)).end_line();
}

// Here k counts bands from 1: k = 1 uses dump_files[0] but band[1].
void one_dump_file(IdlookupRun* run, const IdlookupPass& pass, int k) {
  const std::string& name = run->bands.dump_files[static_cast<std::size_t>(k - 1)];
  auto in = idlookup_open(run, name);
  std::string first, hd, third, rd;
  // Three header lines come before the records; only the second is kept, as the column header
  // shown with each match.
  if (!in->line(&first) || !in->line(&hd) || !in->line(&third)) {
    run->terminal->text("ERROR: EOF in dump file reading header").end_line();
    throw IdlookupExit{kIdlookupFileStatus};
  }
  const int band = run->bands.band[k];
  long long found = 0;
  bool skip_rest = false;
  while (!skip_rest && in->line(&rd)) {
    if (!matches(pass, band, rd, &skip_rest)) continue;
    ++run->dump_records;
    idlookup_gui_lines(run, hd, rd, band);
    // The count starts at 0 for each file, so the file's heading appears only above its first
    // match.
    show_record(run, name, band, found++ == 0, hd, rd);
  }
}

}  // namespace

void idlookup_dumps(IdlookupRun* run, const IdlookupPass& pass) {
  // A list without dump files returns silently, unlike dump files in which nothing was found.
  if (run->bands.dump_files.empty()) return;
  for (int k = 1; k <= run->bands.nbands; ++k) one_dump_file(run, pass, k);
  // The counter covers the whole run, so the message appears only if no earlier pass found a
  // record either.
  if (run->dump_records == 0) {
    run->terminal->text("No dump information found").end_line();
  } else {
    run->terminal->end_line().text(kDashes).end_line().end_line();
  }
}
