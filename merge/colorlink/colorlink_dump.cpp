/*
 * Writes the merge results as text: one dump table per band, listing each seed's candidates in the
 * other bands, and a table of counts per band combination. For a dump, generate_dump_output opens
 * a file and writes its header, then produce_dump_output gathers the entries from the candidate
 * cells, sorts them by source id and writes a row per filled slot. Streams are obtained and
 * finished by file name through the shared output functions. The global dump_option selects the
 * row layout, and the header must follow the same choice.
 */
#include "merge/colorlink/colorlink_dump.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <new>
#include <string>
#include <utility>

#include "merge/colorlink/colorlink_outputs.h"

namespace {

bool write_line(std::FILE* out, const std::string& line) {
  return std::fputs(line.c_str(), out) != EOF;
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Text beyond 511 characters is cut, so this suits short rows and not file names of free length.
std::string format(const char* fmt, ...) {
  char text[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  return text;
}

// The entry of seed k of band b toward band c, from its cell.
DumpEntry entry_of(const ColorlinkSources& s, const MergeCandidateArray& cells, int b, int k,
                   int c) {
  const MergeCandidate& cell = cells.cell(other_band_index(b, c), b, k);
  // Reads ORLIX records only; the command line refuses the dump option once the project is QUARN.
  const OrlixRecord& seed = s.orlix_at(k, b);
  DumpEntry e;
  e.srcid = seed.srcid;
  e.pbnd = abs_band[c] + 1;
  e.x = seed.x;
  e.y = seed.y;
  e.sflux = seed.flux;
  e.nsmch = cell.count;
  for (int slot = 0; slot < 3; ++slot) {
    // An empty slot is passed over here, and produce_dump_output writes no row for a slot whose
    // ptrid is kNoCandidate.
    if (cell.cand[slot] == kNoCandidate) continue;
    const OrlixRecord& cand = s.orlix_at(cell.cand[slot], c);
    e.ptrid[slot] = cand.srcid;
    e.chisq[slot] = cell.chisq[slot];
    e.pschisq[slot] = cell.pschisq[slot];
    e.pflux[slot] = cand.flux;
    // The view from the other side: how many candidates this candidate itself has in the seed's
    // band.
    e.npmch[slot] = cells.cell(other_band_index(c, b), c, cell.cand[slot]).count;
  }
  return e;
}

// The field widths must agree with the columns in dump_header. In the basic layout 8, 7, 8, 8 and
// 10 characters reach exactly to the closing bar.
std::string dump_row(const DumpEntry& e, int slot) {
  if (dump_option == 1)
    return format("%8d%7d%8d%8.1f%10.1f\n", e.srcid, e.pbnd, e.ptrid[slot], e.chisq[slot],
                  e.pschisq[slot]);
  return format("%8d%8d%8.2f%8.2f%11.3e%7d%8d%8d%11.3e%8.1f%10.1f\n", e.srcid, e.nsmch, e.x, e.y,
                e.sflux, e.pbnd, e.ptrid[slot], e.npmch[slot], e.pflux[slot], e.chisq[slot],
                e.pschisq[slot]);
}

std::string dump_header(int b) {
  std::string h = format("\\INT Band =%2d\n", abs_band[b] + 1);
  if (dump_option == 1)
    return h +
           "| srcid | pbnd | ptrid | chisq | pschisq |\n| int   | int  | int   | real  | real    "
           "|\n";
  return h +
         "| srcid | nsmch |   x   |   y   |   sflux  | pbnd | ptrid | npmch |   pflux  | chisq | "
         "pschisq |\n"
         "| int   | int   | real  | real  |   real   | int  | int   | int   |   real   | real  | "
         "real    |\n";
}

}  // namespace

void sort_dump_data(std::vector<DumpEntry>* entries) {
  // A stable order by srcid, sorted on (srcid, place) pairs so that each
  // entry moves once.
  std::vector<std::pair<int, std::size_t>> keys(entries->size());
  // Pairs compare by srcid first and then by place, so equal ids keep their order: ids 7, 3, 7
  // give the places 1, 0, 2.
  for (std::size_t k = 0; k < keys.size(); ++k) keys[k] = {(*entries)[k].srcid, k};
  std::sort(keys.begin(), keys.end());
  std::vector<DumpEntry> sorted;
  sorted.reserve(entries->size());
  for (const auto& key : keys) sorted.push_back((*entries)[key.second]);
  entries->swap(sorted);
}

int produce_dump_output(std::FILE* out, int b, const ColorlinkSources& s,
                        const MergeCandidateArray& cells) {
  std::vector<DumpEntry> entries;
  try {
    // An upper bound, as a source adds at most one entry for each other band. The push_back calls
    // below therefore never need to grow the vector.
    entries.reserve(static_cast<std::size_t>(s.nbands) * static_cast<std::size_t>(s.nsrc[b]));
  } catch (const std::bad_alloc&) {
    std::printf("\n* * * E R R O R:  Allocation of memory for \"dump\" data array failed.\n");
    return 0;
  }
  // Entries are made in band order for each source, and the stable sort keeps that order within
  // one srcid.
  for (int k = 0; k < s.nsrc[b]; ++k)
    for (int c = 0; c < s.nbands; ++c)
      if (c != b && cells.cell(other_band_index(b, c), b, k).count != 0)
        entries.push_back(entry_of(s, cells, b, k, c));
  sort_dump_data(&entries);
  for (const DumpEntry& e : entries) {
    for (int slot = 0; slot < 3; ++slot) {
      if (e.ptrid[slot] == kNoCandidate) continue;
      if (!write_line(out, dump_row(e, slot))) {
        std::printf("\n* * * E R R O R:  EOF/Write error in \"dump\" output file.\n");
        return 0;
      }
    }
  }
  return 1;
}

int generate_dump_output(const std::string& base, const ColorlinkSources& s,
                         const MergeCandidateArray& cells) {
  if (verbose_mode > 0) std::printf("\n   Generate \"dump\" output.\n");
  for (int b = 0; b < s.nbands; ++b) {
    const std::string name = colorlink_dump_name(base, abs_band[b]);
    if (verbose_mode > 1) std::printf("\n      Process %s\n", name.c_str());
    std::FILE* out = colorlink_output_stream(name);
    if (out == nullptr) {
      std::printf("\n* * * E R R O R:  Can't open file %s\n", name.c_str());
      return 0;
    }
    if (!write_line(out, dump_header(b))) {
      std::printf("\n* * * E R R O R:  EOF/Write error in file %s\n", name.c_str());
      return 0;
    }
    // The file is finished before the next band starts, and a failure in either step ends the
    // whole dump.
    if (produce_dump_output(out, b, s, cells) == 0 || !colorlink_finish_output(name)) return 0;
  }
  return 1;
}

// Bit b of the combination number stands for band b: m = 5 sets flags 0 and 2 and clears the rest.
void conv_sc_to_bands(int m, int flags[7]) {
  for (int b = 0; b < 7; ++b) flags[b] = (m >> b) & 1;
}

int write_spectral_comb_counts(const std::string& fname, int nbands,
                               const std::vector<int>& counts) {
  std::FILE* out = colorlink_output_stream(fname);
  if (out == nullptr) {
    std::printf("\n* * * E R R O R:  Can't open file %s\n", fname.c_str());
    return 0;
  }
  // All lines are built before any is written, so the file and the verbose listing show the same
  // text.
  std::vector<std::string> lines = {"Sp.Comb.  Count\n========  =====\n"};
  int total = 0;
  // Starts at 1 because 0 would be a combination without any band; three bands give 1 to 7.
  for (int m = 1; m < (1 << nbands); ++m) {
    int flags[7];
    conv_sc_to_bands(m, flags);
    // Pads to seven places so that the counts line up whatever the number of bands. With four
    // bands, m = 5 becomes three blanks and 0101, the highest band first.
    std::string line(static_cast<std::size_t>(7 - nbands), ' ');
    for (int b = nbands - 1; b >= 0; --b) line += format("%1d", flags[b]);
    // A combination beyond the end of counts is written as 0 instead of being read out of range.
    const int count = m < static_cast<int>(counts.size()) ? counts[static_cast<std::size_t>(m)] : 0;
    lines.push_back(line + format("%8d\n", count));
    total += count;
  }
  lines.push_back(format("===============\nTotal: %8d\n", total));
  for (const std::string& line : lines) {
    if (!write_line(out, line)) {
      std::printf("\n* * * E R R O R:  EOF/Write error in file %s\n", fname.c_str());
      return 0;
    }
  }
  if (verbose_mode > 0) {
    std::printf("\n\n%s", lines.front().c_str());
    // Leaves out the first and last lines, which are printed separately with extra line breaks
    // around the table.
    for (std::size_t k = 1; k + 1 < lines.size(); ++k) std::printf("%s", lines[k].c_str());
    std::printf("%s\n", lines.back().c_str());
  }
  return colorlink_finish_output(fname) ? 1 : 0;
}
