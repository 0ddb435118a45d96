#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "merge/colorlink/colorlink_dump.h"
#include "merge/colorlink/colorlink_messages.h"
#include "merge/colorlink/colorlink_outputs.h"
#include "merge/colorlink/colorlink_settings.h"
#include "merge/colorlink/colorlink_table.h"

namespace {

constexpr double kEndKey = 9.9e12;
constexpr double kLiveBelow = 9899999999000.1;

// The cells of one data row, one text per column of the layout.
class RowBuilder {
 public:
  RowBuilder(const ColorlinkSources& s, const ColorlinkTableLayout& t) : s_(s), t_(t) {
    fields_.resize(t.width.size());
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
  const std::vector<std::string>& fields() const { return fields_; }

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

  void add(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    char text[128];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    fields_[next_++].assign(text);
  }
  void add_text(const std::string& text) { fields_[next_++] = text; }

  void prefix(int row, double x, double sx, double y, double sy, double sxy, const char* cnf) {
    next_ = 0;
    const bool q = project == 2;
    add("%7d", row);
    add(q ? "%8.2f" : "%10.3f", x);
    add(q ? "%5.2f" : "%11.3e", sx);
    add(q ? "%10.2f" : "%10.3f", y);
    add(q ? "%5.2f" : "%11.3e", sy);
    add(q ? "%6.2f" : "%11.3e", sxy);
    const std::size_t e = static_cast<std::size_t>(s_.nbands * (s_.nbands - 1));
    add_text(" " + std::string(cnf, e));
  }

  void segment(int b, int k) {
    if (project == 2) {
      if (k == kNoMember) quarn_blank(); else quarn_member(s_.quarn_at(k, b));
    } else if (k == kNoMember) {
      orlix_blank(b);
    } else {
      orlix_member(b, s_.orlix_at(k, b));
    }
  }

  // The text of optional column j in its format.
  void optional(int j, const char* text) {
    const int w = s_.opt_width[j];
    const int pad = t_.opt_pad[j];
    const bool chr = s_.opt_type[j] == 3;
    if (pad == 0) add("%*s", w, text);
    else if (chr) add(pad == 1 ? " %-*s" : " %-*s ", w, text);
    else add(pad == 1 ? " %*s" : "  %*s", w, text);
  }

  void orlix_member(int b, const OrlixRecord& r) {
    add("%7d", r.srcid);
    add("%*.5e", 13 + t_.p13, r.flux);
    add("%*.2e", 10 + t_.p10, r.delta_flux);
    const int n = s_.n_apertures[b];
    for (int a = 0; a < n; ++a) add("%*.5e", 13 + t_.p13, static_cast<double>(r.aperture[a]));
    for (int a = 0; a < n; ++a) add("%*.3e", 11 + t_.p11, static_cast<double>(r.bad_pix[a]));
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
    add("%7d", id); add("%7.3f", mag); add("%6.3f", sg); add("%7.2f", chi); add("%6d", psfid);
    add("%9.2f", sky); add("%6.3f", scale); add("%6.3f", sharp); add("%2d", bb);
    add("%9.2f", peak); add("%7.3f", stdapm); add("%6.3f", stdms); add("%7.3f", lgapm);
    add("%6.3f", lgms); add("%6d", r1id); add("%7.3f", r1mag); add("%6.3f", r1sig);
    add("%6.3f", ppers); add("%7d", prnt);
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
  std::vector<std::string> fields_;
  std::size_t next_ = 0;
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

// The blanks every column needs before its text so that no value reaches
// the column's '|'.
std::vector<int> column_widening(const ColorlinkSources& s, const ColorlinkMerged& merged,
                                 const ColorlinkTableLayout& t) {
  std::vector<int> extra(t.width.size(), 0);
  RowBuilder row(s, t);
  int number = 1;
  for_each_row(s, merged, [&](int m, int b, int k) {
    if (m >= 0) row.merged_row(merged.list[static_cast<std::size_t>(m)], number);
    else row.single_row(b, k, number, true);
    ++number;
    for (std::size_t c = 0; c < extra.size(); ++c) {
      const std::string& f = row.fields()[c];
      const std::size_t lead = f.find_first_not_of(' ');
      const int used = lead == std::string::npos ? 0 : static_cast<int>(f.size() - lead) + 1;
      if (used - t.width[c] > extra[c]) extra[c] = used - t.width[c];
    }
  });
  return extra;
}

// Blanks after the '|' that starts each widened column, in every header row.
void widen_header(const std::vector<int>& extra, ColorlinkTableLayout* t) {
  std::vector<std::size_t> start(t->width.size(), 0);
  for (std::size_t c = 1; c < start.size(); ++c)
    start[c] = start[c - 1] + static_cast<std::size_t>(t->width[c - 1]);
  for (std::size_t c = start.size(); c-- > 0;) {
    if (extra[c] <= 0) continue;
    for (std::string& r : t->rows) r.insert(start[c] + 1, static_cast<std::size_t>(extra[c]), ' ');
  }
}

void append_field(const std::string& f, int width, std::string* line) {
  if (static_cast<int>(f.size()) <= width) {
    line->append(static_cast<std::size_t>(width) - f.size(), ' ');
    line->append(f);
  } else {
    // Only leading blanks lie beyond the widened width.
    line->append(f, f.size() - static_cast<std::size_t>(width), std::string::npos);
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

// The data rows; false with the message printed when a write fails.
bool write_rows(std::FILE* out, const ColorlinkSources& s, const ColorlinkMerged& merged,
                const ColorlinkTableLayout& t, const std::vector<int>& extra,
                std::vector<int>* counts) {
  RowBuilder row(s, t);
  std::string line;
  int number = 1;
  bool ok = true;
  for_each_row(s, merged, [&](int m, int b, int k) {
    if (!ok) return;
    if (m >= 0) {
      const MergedSource& source = merged.list[static_cast<std::size_t>(m)];
      row.merged_row(source, number);
      ++(*counts)[static_cast<std::size_t>(combination_of(source, s.nbands))];
    } else {
      row.single_row(b, k, number, false);
      ++(*counts)[static_cast<std::size_t>(1 << b)];
    }
    line.clear();
    for (std::size_t c = 0; c < extra.size(); ++c)
      append_field(row.fields()[c], t.width[c] + extra[c], &line);
    line += '\n';
    if (!put(out, line)) {
      std::printf("\n* * * E R R O R:  EOF/Write error in (CLK) output file.\n");
      ok = false;
    }
    ++number;
  });
  return ok;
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
  std::string text;
  const int header = colorlink_keyword_lines(files, s, total, &text);
  const std::vector<int> extra = column_widening(s, merged, layout);
  widen_header(extra, &layout);
  for (const std::string& r : layout.rows) text += r + "|\n";
  if (!put(out, text)) {
    std::printf("\n* * * E R R O R:  EOF/Write error in file %s\n", files.output.c_str());
    return header_failed();
  }
  if (verbose_mode > 0) std::printf("\n    Write colorlinked output data.\n");
  std::vector<int> counts(128, 0);
  if (!write_rows(out, s, merged, layout, extra, &counts)) return rows_failed();
  if (!colorlink_finish_output(files.output)) return rows_failed();
  if (write_spectral_comb_counts(files.counts, s.nbands, counts) == 0) return rows_failed();
  return header == -1 || warning_flag_io == -1 ? -1 : 1;
}
