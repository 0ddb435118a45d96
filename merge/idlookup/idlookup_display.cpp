// What a pass shows: the GUI lines, and the header and row on the terminal
// cut into segments at the table's bars, coloured per band in mode "m".
#include <algorithm>
#include <cstdio>
#include <string>

#include "merge/idlookup/idlookup.h"

namespace {

const char kEscape = '\x1b';
const char* const kColourCodes[] = {"[30m", "[31m", "[34m", "[35m", "[36m"};

std::string colour(int index) { return std::string(1, kEscape) + kColourCodes[index]; }

// The characters from..to (0-based, inclusive) of `text`, blank-filled.
std::string part(const std::string& text, std::size_t from, std::size_t to) {
  return merge::column_text(text, merge::Column{from, to});
}

// The segment end: the rightmost bar after s, not beyond s + 78 (1-based)
// nor the header's last character.
bool segment_end(const std::string& header, std::size_t s, std::size_t* e) {
  const std::size_t last = merge::trimmed_length(header);
  if (last == 0) return false;
  const std::size_t limit = std::min(s + 78, last - 1);  // 0-based
  for (std::size_t i = limit; i > s; --i) {
    if (header[i] == '|') {
      *e = i;
      return true;
    }
  }
  return false;
}

void coloured_segment(IdlookupRun* run, const std::string& seg_h, const std::string& seg_r) {
  const std::size_t at = seg_h.find("srcid");
  const std::size_t p = at > 0 ? at - 1 : 0;  // 0-based: the character before the name
  const std::size_t ls = merge::trimmed_length(seg_h);
  const int prev = run->colour_index;
  run->colour_index = run->colour_index % 4 + 1;
  const std::string now = colour(run->colour_index);
  run->terminal->text(seg_h.substr(0, p) + now + seg_h.substr(p, ls - p)).end_line();
  const std::string open = colour(prev);
  // A data segment that ends before the srcid position is shown as it is.
  if (seg_r.size() <= p) {
    run->terminal->text(open + seg_r).end_line();
    return;
  }
  const std::size_t ld = std::max(merge::trimmed_length(seg_r), p);
  run->terminal->text(open + seg_r.substr(0, p) + now + seg_r.substr(p, ld - p)).end_line();
}

}  // namespace

void idlookup_gui_lines(IdlookupRun* run, const std::string& header, const std::string& row,
                        int band) {
  if (run->settings.gui_file.empty()) return;
  if (!run->gui) {
    run->gui = idlookup_output(run, run->settings.gui_file);
    run->gui_lines = std::make_unique<skyweave::lines::LineWriter>(run->gui->get());
  }
  const std::string h(merge::trimmed(header)), r(merge::trimmed(row));
  if (header.find("IDNum") != std::string::npos) {
    run->gui_lines->text(h).end_line().text(r).end_line();
    return;
  }
  char label[16];
  std::snprintf(label, sizeof label, "%2d", band);
  run->gui_lines->text("|B" + h).end_line().text(label + r).end_line();
}

void idlookup_display(IdlookupRun* run, const IdlookupPass& pass) {
  const std::string& h = pass.header;
  const std::size_t row_end = merge::trimmed_length(pass.row);
  std::size_t s = 0;
  while (true) {
    std::size_t e = 0;
    if (!segment_end(h, s, &e)) {
      run->terminal->text("ERROR parsing header line").end_line();
      throw IdlookupExit{kIdlookupFileStatus};
    }
    const std::string seg_h = part(h, s, e);
    if (pass.colour && seg_h.find("srcid") != std::string::npos) {
      const std::string seg_r =
          s < pass.row.size() ? pass.row.substr(s, e - s + 1) : std::string();
      coloured_segment(run, seg_h, seg_r);
    } else {
      run->terminal->text(seg_h).end_line().text(part(pass.row, s, e)).end_line();
    }
    run->terminal->end_line();
    if (row_end <= e + 1) break;
    s = e;
  }
  if (pass.colour) {
    run->terminal->text(colour(0)).end_line();
  } else {
    run->terminal->end_line();
  }
}
