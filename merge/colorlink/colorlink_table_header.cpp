/*
 * Composes the text that stands above the data rows: the dated banner, the keyword lines and the
 * column header rows. colorlink_header_rows works out the widening first, then builds the rows for
 * the run's project, and finally measures the column widths. Those widths come from the bars of
 * the names row alone, so the types and units rows must place their bars at the same positions.
 * Any change to a cell therefore has to be made in all rows together.
 */
#include <cstdio>
#include <cstring>
#include <ctime>

#include "merge/colorlink/colorlink_settings.h"
#include "merge/colorlink/colorlink_table.h"
#include "support/common/date_time_line.h"

namespace {

// A negative count gives an empty string; cnf_piece and orlix_band pass such values.
std::string blanks(int n) { return std::string(static_cast<std::size_t>(n > 0 ? n : 0), ' '); }
std::string num(int v) { return std::to_string(v); }

// The CnfFlg piece of the names or types row.
std::string cnf_piece(int nbands, const char* two, const char* word) {
  // The flag field is nbands x (nbands - 1) characters wide. Two bands leave only 2, too few for
  // the six-letter word; 3 bands fit it exactly, and 4 bands give 3 + 6 + 3 = 12.
  if (nbands == 2) return two;
  const int h = (nbands * (nbands - 1) - 6) / 2;
  return blanks(h) + word + blanks(h);
}

// The optional columns' pads; false with the message printed when a name
// does not fit.
bool optional_pads(const ColorlinkSources& s, const ColorlinkNamelist& nl, int* pad) {
  for (int j = 0; j < s.opt_count; ++j) {
    const std::string& name = nl.opt_column[j];
    // Blanks left over once the name, its bar, the underscore and the band digit are placed. Width
    // 9 with the name SNR leaves 9 - 3 - 3 = 3.
    const int d = s.opt_width[j] - static_cast<int>(name.size()) - 3;
    if (d < -2) {
      std::printf("\n* * * E R R O R:  Unexpected opt. table column length: %s\n", name.c_str());
      return false;
    }
    // A name one or two characters too long widens the column instead of failing. Width 5 with a
    // four-letter name gives d = -2 and pad 2, so the cell grows from 4 to 6 characters, just
    // enough for the name, underscore and digit.
    pad[j] = d < 0 ? -d : 0;
    if (pad[j] + s.opt_width[j] - 1 <= 0) {
      std::printf("\n* * * E R R O R:  Undefined optional table column: %s\n", name.c_str());
      return false;
    }
  }
  return true;
}

// Appends one band's columns to all three rows. In the names row every piece brings its own
// leading bar, while in the other two a piece may end with the bar of the next column, which that
// column then leaves out.
void orlix_band(const ColorlinkSources& s, const ColorlinkNamelist& nl, int b,
                ColorlinkTableLayout* t) {
  const std::string B = num(abs_band[b] + 1);
  const int n = s.n_apertures[b];
  std::string& names = t->rows[0];
  std::string& types = t->rows[1];
  std::string& units = t->rows[2];
  names += "|srcid" + B + "|" + blanks(t->p13) + "    flux" + B + "   |" + blanks(t->p10) +
           "deltflux" + B;
  types += "|  int |" + blanks(t->p13) + "    real    |" + blanks(t->p10) + "   real  ";
  // The closing bar is added only if more columns of this band follow; otherwise the next band's
  // opening bar does the job, and a second one would shift the row.
  units += "|      |" + blanks(t->p13) + "            |" + blanks(t->p10) +
           (n > 0 || s.opt_count > 0 ? "         |" : "         ");
  for (int k = 1; k <= n; ++k) {
    // The tenth name gives up its leading blank for the extra digit, so every aperture cell keeps
    // 12 characters before widening.
    names += "|" + blanks(t->p13) + (k < 10 ? " aperture" + num(k) + "_" + B : "aperture10_" + B);
    types += (k == 1 ? "|" : "") + blanks(t->p13) + "    real    |";
    units += blanks(t->p13) + "            |";
  }
  for (int k = 1; k <= n; ++k) {
    names += "|" + blanks(t->p11) + (k < 10 ? "bad_pix" + num(k) + "_" + B : "badpix10_" + B);
    types += (k > 1 ? "|" : "") + blanks(t->p11) + "   real   ";
    units += (k > 1 ? "|" : "") + blanks(t->p11) + "          ";
  }
  static const char* const kLetter[] = {"r", "i", "c"};
  static const char* const kWord[] = {"real", "int ", "char"};
  for (int j = 0; j < s.opt_count; ++j) {
    const int d = s.opt_width[j] - static_cast<int>(nl.opt_column[j].size()) - 3;
    const int c = t->opt_pad[j] + s.opt_width[j] - 1;
    const int type = s.opt_type[j] - 1;
    names += "|" + blanks(d) + nl.opt_column[j] + "_" + B;
    // A cell narrower than 4 characters cannot hold the type word and gets its first letter: c = 3
    // gives "r" and two blanks.
    types += "|" + (c < 4 ? kLetter[type] + blanks(c - 1) : kWord[type] + blanks(c - 4));
    units += (j > 0 || n > 0 ? "|" : "") + blanks(c);
  }
}

void orlix_rows(const ColorlinkSources& s, const ColorlinkNamelist& nl, ColorlinkTableLayout* t) {
  const int e = s.nbands * (s.nbands - 1);
  // The fixed part ends without a bar because each band's piece starts with one.
  t->rows = {"| IDNum|    X    |  Delta_X |    Y    |  Delta_Y | Delta_XY |" +
                 cnf_piece(s.nbands, "CF", "CnfFlg"),
             "|  int |   real  |   real   |   real  |   real   |   real   |" +
                 cnf_piece(s.nbands, "ch", " char "),
             "|      |         |          |         |          |          |" + blanks(e)};
  for (int b = 0; b < s.nbands; ++b) orlix_band(s, nl, b, t);
}

// Marks later bands by replacing or adding one character, so that all bands have cells of equal
// width: PSFMag for the first band, PSFMaK for the third. The letter string has seven entries, so
// b must stay within 0..6.
std::string quarn_names(int b) {
  const std::string L(1, "JHKLMNO"[b]);
  const bool f = b == 0;
  return "|IDNum" + L + "|PSFMa" + (f ? "g" : L) + "|PSFS" + (f ? "g" : L) + "|PSFCh" +
         (f ? "i" : L) + "|PSFI" + (f ? "D" : L) + "| SkyVal" + (f ? " " : L) + "|Scal" +
         (f ? "e" : L) + "|Shar" + (f ? "p" : L) + "|" + static_cast<char>(66 + b) +
         "| PeakPx" + (f ? " " : L) + "|StdAp" + (f ? "M" : L) + "|StMS" + (f ? "g" : L) +
         (f ? "| LgApM" : "|LgApM" + L) + "|LgMS" + (f ? "g" : L) +
         (f ? "| R1ID" : "|R1ID" + L) + (f ? "| R1Mag" : "|R1Mag" + L) + "|R1Si" +
         (f ? "g" : L) + (f ? "|PPers" : "|PPrs" + L) + (f ? "|PrntID" : "|PrnID" + L) + "|PF" +
         (f ? "l" : L) + "|MrgFl" + (f ? "g" : L) + "|PxF" + (f ? "l" : L);
}

// These columns have fixed widths and ignore the widening for the real blank.
void quarn_rows(const ColorlinkSources& s, ColorlinkTableLayout* t) {
  const int e = s.nbands * (s.nbands - 1);
  t->rows = {"| IDNum| XScan |XErr|  YScan  |YErr|XYErr|" + cnf_piece(s.nbands, "CF", "CnfFlg"),
             "|  int |  real |real|   real  |real| real|" + cnf_piece(s.nbands, "ch", " char "),
             "|      |       |    |         |    |     |" + blanks(e),
             "|      |  asec |asec|   asec  |asec| asec|" + blanks(e)};
  for (int b = 0; b < s.nbands; ++b) {
    // The type and unit pieces are the same for every band, which works only because quarn_names
    // keeps its cell widths constant.
    t->rows[0] += quarn_names(b);
    t->rows[1] +=
        "|  int | real | real| real |  int|  real  | real| real|i|  real  "
        "| real | real| real | real| int | real | real| real|  int | c | char |char";
    t->rows[2] +=
        "|      |      |     |      |     |        |     |     | |        "
        "|      |     |      |     |     |      |     |     |      |   |      |    ";
    t->rows[3] +=
        "|      |  mag | mag |      |     |  cnts  |     |     | |  cnts  "
        "|  mag | mag |  mag | mag |     |  mag | mag |     |      |   |      |    ";
  }
}

// The column widths from the bars of the names row.
void column_widths(ColorlinkTableLayout* t) {
  const std::string& names = t->rows[0];
  t->width.clear();
  std::size_t start = 0;
  // Starts at 1 because the row opens with a bar. "| IDNum|" gives width 7, the leading bar
  // counted; the last column has no closing bar and is added after the loop.
  for (std::size_t i = 1; i < names.size(); ++i) {
    if (names[i] != '|') continue;
    t->width.push_back(static_cast<int>(i - start));
    start = i;
  }
  t->width.push_back(static_cast<int>(names.size() - start));
}

}  // namespace

int colorlink_file_banner(std::string* line) {
  std::tm tm{};
  // Used as it stands if the clock can't be read. Both forms end with the line break that closes
  // the banner.
  char date[64] = "00/00/00 at 00:00:00\n";
  int result = 1;
  if (skyweave::local_time_now(&tm)) {
    std::snprintf(date, sizeof date, "%.2d/%.2d/%.2d at %.2d:%.2d:%.2d\n", tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_year + 1900 - 2000, tm.tm_hour, tm.tm_min, tm.tm_sec);
  } else {
    std::printf("\n* * * W A R N I N G:  System time unknown - setting date and time to zero.\n");
    result = -1;
  }
  *line = std::string("\\  COLORLINK Vsn ") + version_num_and_date + " run on " + date;
  return result;
}

int colorlink_keyword_lines(const ColorlinkFiles& files, const ColorlinkSources& s, int rows,
                            std::string* text) {
  // An unknown time only lowers the result to -1; the remaining lines are still written.
  const int result = colorlink_file_banner(text);
  char line[64];
  std::snprintf(line, sizeof line, "\\INT NBands =%2d\n", s.nbands);
  *text += line;
  std::snprintf(line, sizeof line, project == 2 ? "\\INT NSrc =%7d\n" : "\\INT Total_Merged_Number =%7d\n", rows);
  *text += line;
  for (int k = 0; k < s.nbands; ++k) *text += "\\CHAR Infile-" + num(k + 1) + " = " + files.input[k] + "\n";
  // A QUARN table ends its keywords here; the aperture counts, sort axis, band mapping and blank
  // texts belong to ORLIX.
  if (project == 2) return result;
  for (int b = 0; b < s.nbands; ++b)
    *text += "\\INT N_Apertures-" + num(b + 1) + " = " + num(s.n_apertures[b]) + "\n";
  *text += std::string("\\CHAR Sort_&_Search_Direction = ") + (long_axis == 0 ? "X\n" : "Y\n");
  // Links the sorted bands back to the input list: abs_band 2 with infile_no 0 gives "Outband-3 =
  // Infile-1".
  for (int b = 0; b < s.nbands; ++b)
    *text += "\\CHAR Outband-" + num(abs_band[b] + 1) + " = Infile-" + num(infile_no[b] + 1) + "\n";
  *text += std::string("\\INT IntBlank = ") + int_blank + "\n\\REAL RealBlnk = " + real_blank +
           "\n\\CHAR CharBlnk = null\n";
  return result;
}

int colorlink_header_rows(const ColorlinkSources& s, const ColorlinkNamelist& nl,
                          ColorlinkTableLayout* t) {
  // The columns affected are 13, 11 and 10 characters wide, bar included, and grow only if the
  // real blank needs more. The default 9 widens none; 12 would add 1 to the bad_pix and 2 to the
  // deltflux columns.
  const int r = blank_width[0];
  t->p13 = r > 13 ? r - 13 : 0;
  t->p11 = r > 11 ? r - 11 : 0;
  t->p10 = r > 10 ? r - 10 : 0;
  if (project == 2) {
    quarn_rows(s, t);
  } else {
    // Must precede orlix_rows, which uses the pads for its cell widths. On failure no rows have
    // been built.
    if (!optional_pads(s, nl, t->opt_pad)) return 0;
    orlix_rows(s, nl, t);
  }
  column_widths(t);
  return 1;
}
