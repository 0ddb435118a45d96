#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "merge/colorlink/colorlink_dump.h"
#include "merge/colorlink/colorlink_messages.h"
#include "merge/colorlink/colorlink_number_text.h"
#include "merge/colorlink/colorlink_outputs.h"
#include "merge/colorlink/colorlink_settings.h"
#include "merge/colorlink/colorlink_table.h"

namespace {

constexpr double kEndKey = 9.9e12;
constexpr double kLiveBelow = 9899999999000.1;

// One data row at a time, each cell right-aligned in its column's width;
// `excess` gathers, over the rows built, what each column would need
// beyond that to keep its text clear of the column's '|'.
class RowBuilder {
 public:
  RowBuilder(const ColorlinkSources& s, const ColorlinkTableLayout& t)
      : s_(s), t_(t), excess_(t.width.size(), 0) {
    // The blank segment of a band is the same in every row.
    for (int b = 0; b < s.nbands; ++b) {
      capture_ = &blank_[b];
      next_ = 0;
      if (project == 2)
        quarn_blank();
      else
        orlix_blank(b);
    }
    capture_ = nullptr;
  }
  void merged_row(const MergedSource& m, int row) {
    prefix(row, m.x, m.sigma_x, m.y, m.sigma_y, m.sigma_xy, m.cnf);
    for (int b = 0; b < s_.nbands; ++b) segment(b, m.member[b]);
  }
  // quiet: the measuring pass, which must not repeat the warnings.
  void single_row(int w, int k, int row, bool quiet) {
    const int nother = s_.nbands - 1;
    const PositionView p = view(w, k);
    const double sx = root(p.var_x, 'X', &neg_sqrt_count[2], quiet);
    const double sy = root(p.var_y, 'Y', &neg_sqrt_count[3], quiet);
    const double sxy = p.cov_xy < 0.0 ? -std::sqrt(-p.cov_xy) : std::sqrt(p.cov_xy);
    std::string cnf(static_cast<std::size_t>(w * nother), '0');
    cnf.append(own_cnf(w, k), static_cast<std::size_t>(nother));
    cnf.append(static_cast<std::size_t>(nother * nother - w * nother), '0');
    prefix(row, p.x, sx, p.y, sy, sxy, cnf.c_str());
    for (int b = 0; b < s_.nbands; ++b) segment(b, b == w ? k : kNoMember);
  }
  // The row built, ended by its newline.
  const std::string& finished_line() {
    line_ += '\n';
    return line_;
  }
  const std::vector<int>& excess() const { return excess_; }

 private:
  struct PositionView {
    double x, y, var_x, var_y, cov_xy;
  };
  PositionView view(int b, int k) const {
    if (project == 2) {
      const QuarnRecord& r = s_.quarn_at(k, b);
      return {r.x, r.y, r.var_x, r.var_y, r.cov_xy};
    }
    const OrlixRecord& r = s_.orlix_at(k, b);
    return {r.x, r.y, r.var_x, r.var_y, r.cov_xy};
  }
  const char* own_cnf(int b, int k) const {
    return project == 2 ? s_.quarn_at(k, b).cnf : s_.orlix_at(k, b).cnf;
  }
  static double root(double v, char axis, int* counter, bool quiet) {
    if (v >= 0.0) return std::sqrt(v);
    if (!quiet) {
      char text[160];
      std::snprintf(text, sizeof text,
                    "Failed to calculate sqrt(%f) for %c axis during\n"
                    "                      colorlinked output.\n",
                    v, axis);
      colorlink_counted_warning(counter, &warning_flag_io, text);
    }
    return sig_min;
  }

  // The next cell: `text` right-aligned in its column.
  void put(const char* text, std::size_t size) {
    if (capture_ != nullptr) capture_->emplace_back(text, size);
    const std::size_t c = next_++;
    if (capture_ != nullptr) return;
    const int width = t_.width[c];
    std::size_t lead = 0;
    while (lead < size && text[lead] == ' ') ++lead;
    const int used = lead == size ? 0 : static_cast<int>(size - lead) + 1;
    excess_[c] = std::max(excess_[c], used - width);
    if (static_cast<int>(size) < width) {
      line_.append(static_cast<std::size_t>(width) - size, ' ');
    } else if (used <= width) {
      // Only leading blanks lie beyond the width.
      text += size - static_cast<std::size_t>(width);
      size = static_cast<std::size_t>(width);
    }
    line_.append(text, size);
  }
  void add(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    char text[128];
    va_list args;
    va_start(args, fmt);
    const int n = std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    put(text, static_cast<std::size_t>(std::min<int>(n, sizeof text - 1)));
  }
  // The number right-aligned in `width`, as printf's %d, %.Nf and %.Ne
  // write it (the formatted text of a double is exact in both). The text
  // has no blanks of its own, so it needs no scan for them.
  void add_chars(const char* text, const char* end, int width) {
    const std::size_t size = static_cast<std::size_t>(end - text);
    const std::size_t w = static_cast<std::size_t>(width);
    if (capture_ != nullptr) {
      std::string padded(size < w ? w - size : 0, ' ');
      put(padded.append(text, size).data(), padded.size());
      return;
    }
    const std::size_t c = next_++;
    excess_[c] = std::max(excess_[c], static_cast<int>(size) + 1 - t_.width[c]);
    if (size < static_cast<std::size_t>(t_.width[c])) {
      line_.append(static_cast<std::size_t>(t_.width[c]) - size, ' ');
    }
    line_.append(text, size);
  }
  void add_int(int v, int width) {
    char text[16];
    add_chars(text, std::to_chars(text, text + sizeof text, v).ptr, width);
  }
  void add_fixed(double v, int width, int precision) {
    char text[400];
    add_chars(text, colorlink_fixed_text(text, v, precision), width);
  }
  void add_sci(double v, int width, int precision) {
    char text[400];
    add_chars(text, colorlink_sci_text(text, v, precision), width);
  }

  void prefix(int row, double x, double sx, double y, double sy, double sxy, const char* cnf) {
    next_ = 0;
    line_.clear();
    add_int(row, 7);
    if (project == 2) {
      add_fixed(x, 8, 2);
      add_fixed(sx, 5, 2);
      add_fixed(y, 10, 2);
      add_fixed(sy, 5, 2);
      add_fixed(sxy, 6, 2);
    } else {
      add_fixed(x, 10, 3);
      add_sci(sx, 11, 3);
      add_fixed(y, 10, 3);
      add_sci(sy, 11, 3);
      add_sci(sxy, 11, 3);
    }
    const std::size_t e = static_cast<std::size_t>(s_.nbands * (s_.nbands - 1));
    char text[64] = " ";
    std::memcpy(text + 1, cnf, e);
    put(text, e + 1);
  }

  void segment(int b, int k) {
    if (k == kNoMember) {
      for (const std::string& f : blank_[b]) put(f.data(), f.size());
    } else if (project == 2) {
      quarn_member(s_.quarn_at(k, b));
    } else {
      orlix_member(b, s_.orlix_at(k, b));
    }
  }

  // The text of optional column j in its format.
  void optional(int j, const char* text) {
    const int w = s_.opt_width[j];
    const int pad = t_.opt_pad[j];
    const bool chr = s_.opt_type[j] == 3;
    if (pad == 0)
      add("%*s", w, text);
    else if (chr)
      add(pad == 1 ? " %-*s" : " %-*s ", w, text);
    else
      add(pad == 1 ? " %*s" : "  %*s", w, text);
  }

  void orlix_member(int b, const OrlixRecord& r) {
    add_int(r.srcid, 7);
    add_sci(r.flux, 13 + t_.p13, 5);
    add_sci(r.delta_flux, 10 + t_.p10, 2);
    const int n = s_.n_apertures[b];
    for (int a = 0; a < n; ++a) add_sci(static_cast<double>(r.aperture[a]), 13 + t_.p13, 5);
    for (int a = 0; a < n; ++a) add_sci(static_cast<double>(r.bad_pix[a]), 11 + t_.p11, 3);
    for (int j = 0; j < s_.opt_count; ++j) optional(j, s_.opt_value(b, r.row, j));
  }

  void orlix_blank(int b) {
    add("      0");
    add(" %*s", 12 + t_.p13, real_blank);
    add(" %*s", 9 + t_.p10, real_blank);
    const int n = s_.n_apertures[b];
    for (int a = 0; a < n; ++a) add("%*s", 13 + t_.p13, real_blank);
    for (int a = 0; a < n; ++a) add("%*s", 11 + t_.p11, real_blank);
    for (int j = 0; j < s_.opt_count; ++j)
      optional(j, s_.opt_type[j] == 1 ? real_blank : s_.opt_type[j] == 2 ? int_blank : "null");
  }

  void quarn_numbers(int id, double mag, double sg, double chi, int psfid, double sky, double scale,
                     double sharp, int bb, double peak, double stdapm, double stdms, double lgapm,
                     double lgms, int r1id, double r1mag, double r1sig, double ppers, int prnt) {
    add_int(id, 7);
    add_fixed(mag, 7, 3);
    add_fixed(sg, 6, 3);
    add_fixed(chi, 7, 2);
    add_int(psfid, 6);
    add_fixed(sky, 9, 2);
    add_fixed(scale, 6, 3);
    add_fixed(sharp, 6, 3);
    add_int(bb, 2);
    add_fixed(peak, 9, 2);
    add_fixed(stdapm, 7, 3);
    add_fixed(stdms, 6, 3);
    add_fixed(lgapm, 7, 3);
    add_fixed(lgms, 6, 3);
    add_int(r1id, 6);
    add_fixed(r1mag, 7, 3);
    add_fixed(r1sig, 6, 3);
    add_fixed(ppers, 6, 3);
    add_int(prnt, 7);
  }
  void quarn_member(const QuarnRecord& r) {
    quarn_numbers(r.IDNum, r.PSFMag, r.PSFSg, r.PSFChi, r.PSFId, r.SkyVal, r.Scale, r.Sharp, r.b,
                  r.PeakPx, r.StdApM, r.StdMS, r.LgApM, r.LgMS, r.R1ID, r.R1Mag, r.R1Sig, r.PPers,
                  r.PrntID);
    add(" %c%c%c", r.Prg[0], r.Prg[1], r.Prg[2]);
    add(" %c%c%c%c%c%c", r.MrgFlg[0], r.MrgFlg[1], r.MrgFlg[2], r.MrgFlg[3], r.MrgFlg[4],
        r.MrgFlg[5]);
    add(" %c%c%c%c", r.PxFl[0], r.PxFl[1], r.PxFl[2], r.PxFl[3]);
  }
  void quarn_blank() {
    quarn_numbers(0, 99.999, 9.999, 0, 0, 0, 0, 0, 0, 0, 99.999, 9.999, 99.999, 9.999, 0, 99.999,
                  9.999, 0, 0);
    add(" %3s", " MT");
    add(" %6s", "000000");
    add(" %4s", "0000");
  }

  const ColorlinkSources& s_;
  const ColorlinkTableLayout& t_;
  std::vector<int> excess_;
  std::string line_;
  std::size_t next_ = 0;
  std::vector<std::string> blank_[kColorlinkMaxBands];
  std::vector<std::string>* capture_ = nullptr;  // the texts kept while set
};

double key_of(const ColorlinkSources& s, int b, int k) {
  if (project == 2) return s.quarn_at(k, b).y;
  const OrlixRecord& r = s.orlix_at(k, b);
  return long_axis == 0 ? r.x : r.y;
}
bool is_merged(const ColorlinkSources& s, int b, int k) {
  return (project == 2 ? s.quarn_at(k, b).merged : s.orlix_at(k, b).merged) != 0;
}

// locate_next_single_source: band b's cursor moved to its next unmerged
// source at or after the cursor, and its key (kEndKey when none is left).
void locate_next_single_source(const ColorlinkSources& s, int b, int* cursor, double* key) {
  while (*cursor < s.nsrc[b] && is_merged(s, b, *cursor)) ++*cursor;
  *key = *cursor < s.nsrc[b] ? key_of(s, b, *cursor) : kEndKey;
}

// The rows in table order: visit(merged index, -1, -1) for a merged row,
// visit(-1, band, source) for a single; the merged row first on equal
// keys, then the lower band index.
template <class Visit>
void for_each_row(const ColorlinkSources& s, const ColorlinkMerged& merged, Visit visit) {
  int cursor[kColorlinkMaxBands] = {};
  double key[kColorlinkMaxBands];
  for (int b = 0; b < s.nbands; ++b) locate_next_single_source(s, b, &cursor[b], &key[b]);
  const std::size_t count = merged.list.size();
  const bool along_x = project != 2 && long_axis == 0;
  for (std::size_t m = 0;;) {
    double smallest = kLiveBelow;
    int best = -1;
    for (int b = 0; b < s.nbands; ++b) {
      if (key[b] < smallest) {
        smallest = key[b];
        best = b;
      }
    }
    if (m < count && (along_x ? merged.list[m].x : merged.list[m].y) <= smallest) {
      visit(static_cast<int>(m), -1, -1);
      ++m;
    } else if (best >= 0) {
      visit(-1, best, cursor[best]);
      ++cursor[best];
      locate_next_single_source(s, best, &cursor[best], &key[best]);
    } else {
      return;
    }
  }
}

int combination_of(const MergedSource& m, int nbands) {
  int mask = 0;
  for (int b = 0; b < nbands; ++b)
    if (m.member[b] != kNoMember) mask |= 1 << b;
  return mask;
}

// Each column widened by `extra` (where positive): blanks after the '|'
// that starts it in every header row, and its width.
void widen_columns(const std::vector<int>& extra, ColorlinkTableLayout* t) {
  std::vector<std::size_t> start(t->width.size(), 0);
  for (std::size_t c = 1; c < start.size(); ++c)
    start[c] = start[c - 1] + static_cast<std::size_t>(t->width[c - 1]);
  for (std::size_t c = start.size(); c-- > 0;) {
    if (extra[c] <= 0) continue;
    for (std::string& r : t->rows) r.insert(start[c] + 1, static_cast<std::size_t>(extra[c]), ' ');
    t->width[c] += extra[c];
  }
}

// The cells before the first band's: the row number, X, sigX, Y, sigY,
// sigXY and CnfFlg.
constexpr int kPositionCells = 7;

// The cells of band b's segment, and which of them hold integers.
int segment_cells(const ColorlinkSources& s, int b) {
  return project == 2 ? 22 : 3 + 2 * s.n_apertures[b] + s.opt_count;
}
std::vector<int> integer_cells() {
  if (project == 2) return {0, 4, 8, 14, 18};  // IDNum, PSFId, b, R1ID, PrntID
  return {0};                                  // srcid
}
int integer_of(const ColorlinkSources& s, int b, int k, int cell) {
  if (project != 2) return s.orlix_at(k, b).srcid;
  const QuarnRecord& r = s.quarn_at(k, b);
  switch (cell) {
    case 0:
      return r.IDNum;
    case 4:
      return r.PSFId;
    case 8:
      return r.b;
    case 14:
      return r.R1ID;
    default:
      return r.PrntID;
  }
}
int text_size(int v) {
  char text[16];
  return static_cast<int>(std::to_chars(text, text + sizeof text, v).ptr - text);
}

// The widening the members' integer cells need, from the records before any
// row is built: an ID of 1000000 in a "%7d" cell is common in a list of a
// million sources, and a table that fits from the start is written once.
void integer_excess(const ColorlinkSources& s, const ColorlinkTableLayout& t,
                    std::vector<int>* excess) {
  std::size_t cells = kPositionCells;
  for (int b = 0; b < s.nbands; ++b) cells += static_cast<std::size_t>(segment_cells(s, b));
  if (cells != t.width.size()) return;  // left to the measure of the rows
  std::size_t first = kPositionCells;
  for (int b = 0; b < s.nbands; ++b) {
    for (int cell : integer_cells()) {
      int low = 0, high = 0;  // a blank segment writes 0
      for (int k = 0; k < s.nsrc[b]; ++k) {
        low = std::min(low, integer_of(s, b, k, cell));
        high = std::max(high, integer_of(s, b, k, cell));
      }
      const std::size_t c = first + static_cast<std::size_t>(cell);
      const int used = std::max(text_size(low), text_size(high)) + 1;
      (*excess)[c] = std::max((*excess)[c], used - t.width[c]);
    }
    first += static_cast<std::size_t>(segment_cells(s, b));
  }
}

bool put(std::FILE* out, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

int header_failed() {
  std::printf("\n* * * E R R O R:  Opening of output file or writing of header data failed.\n");
  return 0;
}
int rows_failed() {
  std::printf("\n* * * E R R O R:  Writing of colorlinked output data failed.\n");
  return 0;
}

// The data rows; `excess` gathers what each column would need beyond its
// width. quiet: the warnings of the rows were printed by an earlier pass.
// False with the message printed when a write fails.
bool write_rows(std::FILE* out, const ColorlinkSources& s, const ColorlinkMerged& merged,
                const ColorlinkTableLayout& t, bool quiet, std::vector<int>* counts,
                std::vector<int>* excess) {
  RowBuilder row(s, t);
  int number = 1;
  bool ok = true;
  counts->assign(128, 0);
  for_each_row(s, merged, [&](int m, int b, int k) {
    if (!ok) return;
    if (m >= 0) {
      const MergedSource& source = merged.list[static_cast<std::size_t>(m)];
      row.merged_row(source, number);
      ++(*counts)[static_cast<std::size_t>(combination_of(source, s.nbands))];
    } else {
      row.single_row(b, k, number, quiet);
      ++(*counts)[static_cast<std::size_t>(1 << b)];
    }
    if (!put(out, row.finished_line())) {
      std::printf("\n* * * E R R O R:  EOF/Write error in (CLK) output file.\n");
      ok = false;
    }
    ++number;
  });
  *excess = row.excess();
  return ok;
}

// The header: the keyword lines and the header rows.
bool write_header(std::FILE* out, const std::string& keywords, const ColorlinkTableLayout& t) {
  std::string text = keywords;
  for (const std::string& r : t.rows) text += r + "|\n";
  return put(out, text);
}

// Back to an empty file, for the pass that writes the widened table.
bool restart(std::FILE* out) {
  if (std::fflush(out) != 0 || ftruncate(fileno(out), 0) != 0) return false;
  std::rewind(out);
  return true;
}

}  // namespace

int write_output_data_file(const ColorlinkFiles& files, const ColorlinkNamelist& nl,
                           const ColorlinkSources& s, const ColorlinkMerged& merged) {
  if (verbose_mode > 0) std::printf("\nWrite output data file.\n");
  if (verbose_mode > 0) std::printf("\n    Write output file header.\n");
  int total = -merged.absorbed;
  for (int b = 0; b < s.nbands; ++b) total += s.nsrc[b];
  std::FILE* out = colorlink_output_stream(files.output);
  if (out == nullptr) {
    std::printf("\n* * * E R R O R:  Can't open file %s\n", files.output.c_str());
    return header_failed();
  }
  ColorlinkTableLayout layout;
  if (colorlink_header_rows(s, nl, &layout) == 0) return header_failed();
  std::string keywords;
  const int header = colorlink_keyword_lines(files, s, total, &keywords);
  // The row numbers and the members' integers are known before the rows:
  // their columns are widened at once.
  std::vector<int> excess(layout.width.size(), 0), counts;
  excess[0] = static_cast<int>(std::to_string(total).size()) + 1 - layout.width[0];
  integer_excess(s, layout, &excess);
  widen_columns(excess, &layout);
  if (!write_header(out, keywords, layout)) {
    std::printf("\n* * * E R R O R:  EOF/Write error in file %s\n", files.output.c_str());
    return header_failed();
  }
  if (verbose_mode > 0) std::printf("\n    Write colorlinked output data.\n");
  // Most tables fit their cells; a table that does not is written again,
  // every column widened by what its widest value needed.
  if (!write_rows(out, s, merged, layout, false, &counts, &excess)) return rows_failed();
  if (std::any_of(excess.begin(), excess.end(), [](int e) { return e > 0; })) {
    widen_columns(excess, &layout);
    if (!restart(out) || !write_header(out, keywords, layout) ||
        !write_rows(out, s, merged, layout, true, &counts, &excess))
      return rows_failed();
  }
  if (!colorlink_finish_output(files.output)) return rows_failed();
  if (write_spectral_comb_counts(files.counts, s.nbands, counts) == 0) return rows_failed();
  return header == -1 || warning_flag_io == -1 ? -1 : 1;
}
