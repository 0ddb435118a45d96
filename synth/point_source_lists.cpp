/*
 * Turns source structs into the text tables of two list formats, ORLIX and QUARN. For ORLIX, the
 * keyword lines and the columns are built in full first, then whatever the spec omits is taken
 * out, so a test can produce incomplete or contradictory lists. Cells are matched to columns by
 * position alone, so the order of the column list and the order of the cells must change together.
 * A QUARN list is written along with a second table that holds its frame values as keywords.
 */
#include "synth/point_source_lists.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "synth/text_files.h"

namespace skyweave::synth {

namespace {

// Seventeen significant digits are enough to bring a double back unchanged, and the longest such
// text fits well within 40 characters.
std::string exact(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

bool omitted(const OrlixListSpec& spec, const std::string& name) {
  return std::find(spec.omit.begin(), spec.omit.end(), name) != spec.omit.end();
}

TarnKeywordLines orlix_keywords(const OrlixListSpec& spec) {
  // A total of zero or more is written as given, even when it disagrees with the number of rows; a
  // negative one means count the sources.
  const int total = spec.total >= 0 ? spec.total : static_cast<int>(spec.sources.size());
  TarnKeywordLines lines = {
      {"Total_PS_Number", "\\int Total_PS_Number = " + std::to_string(total)},
      {"N_Apertures", "\\int N_Apertures = " + std::to_string(spec.n_apertures)},
      {"INSTRUME", "\\char INSTRUME = " + spec.instrument},
      {"CHNLNUM", "\\int CHNLNUM = " + std::to_string(spec.channel)},
      {"CDELT1", "\\real CDELT1 = " + exact(spec.cdelt1)},
      {"CDELT2", "\\real CDELT2 = " + exact(spec.cdelt2)},
      {"NAXIS1", "\\int NAXIS1 = " + std::to_string(spec.naxis1)},
      {"NAXIS2", "\\int NAXIS2 = " + std::to_string(spec.naxis2)},
  };
  // Replacements go in before omissions, so a keyword named in both is left out.
  for (const auto& [name, line] : spec.replace) lines[name] = line;
  for (const std::string& name : spec.omit) lines.erase(name);
  return lines;
}

}  // namespace

double delta_xy_of(double covariance) {
  // The root is taken of the magnitude and the sign put back, since the root of a negative number
  // is NaN: -0.04 becomes -0.2.
  return covariance < 0.0 ? -std::sqrt(-covariance) : std::sqrt(covariance);
}

TarnTableSpec orlix_list_table(const OrlixListSpec& spec) {
  TarnTableSpec table = tarn_keyword_table(orlix_keywords(spec));
  table.header_rows = 1;  // the types row
  // This order is repeated by the cells of each source below.
  std::vector<TarnColumnSpec> columns = {{"srcid", 0, "int"},    {"Global_X", 0, "real"},
                                         {"Delta_X", 0, "real"}, {"Global_Y", 0, "real"},
                                         {"Delta_Y", 0, "real"}, {"Delta_XY", 0, "real"},
                                         {"flux", 0, "real"},    {"delta_flux", 0, "real"}};
  // Columns come in pairs, so two apertures give aperture1, bad_pix1, aperture2, bad_pix2 and need
  // four zero cells per row.
  for (int k = 1; k <= spec.n_apertures; ++k) {
    columns.push_back({"aperture" + std::to_string(k), 0, "real"});
    columns.push_back({"bad_pix" + std::to_string(k), 0, "real"});
  }
  columns.insert(columns.end(), spec.optional.begin(), spec.optional.end());
  // One flag per column of the full set, kept or omitted. Rows are filtered by the same flags, so
  // omitting Delta_X drops the third column and the third cell of every row.
  std::vector<bool> kept;
  for (const TarnColumnSpec& c : columns) {
    kept.push_back(!omitted(spec, c.name));
    if (kept.back()) table.columns.push_back(c);
  }
  for (const OrlixSource& s : spec.sources) {
    std::vector<std::string> cells = {
        std::to_string(s.srcid), exact(s.x),        exact(s.delta_x), exact(s.y),
        exact(s.delta_y),        exact(s.delta_xy), exact(s.flux),    exact(s.delta_flux)};
    for (int k = 0; k < 2 * spec.n_apertures; ++k) cells.push_back("0");
    cells.insert(cells.end(), s.optional.begin(), s.optional.end());
    std::vector<std::string> row;
    // The shorter of the two lengths rules: a source with too few optional cells gives a short
    // row, and cells beyond the last column are dropped.
    for (std::size_t k = 0; k < cells.size() && k < kept.size(); ++k)
      if (kept[k]) row.push_back(cells[k]);
    table.rows.push_back(TarnRow(row));
  }
  return table;
}

std::string write_orlix_list(const TempDir& dir, const std::string& name,
                             const OrlixListSpec& spec) {
  return write_tarn_table(dir, name, orlix_list_table(spec));
}

std::string write_quarn_list(const TempDir& dir, const std::string& name,
                             const std::vector<QuarnSource>& sources, const QuarnFrame& frame,
                             int columns) {
  static const char* const names[27] = {
      "IDNum", "XScan",  "XPerr", "YScan", "YPerr", "XYPerr", "PSFMag", "PSFSg",  "PSFChi",
      "PSFId", "SkyVal", "Scale", "Sharp", "b",     "PeakPx", "StdApM", "StdMS",  "LgApM",
      "LgMS",  "R1ID",   "R1Mag", "R1Sig", "PPers", "PrntID", "Prg",    "MrgFlg", "PxFl"};
  TarnTableSpec table =
      tarn_keyword_table({{"Nsrc", "\\int Nsrc = " + std::to_string(sources.size())}});
  table.header_rows = 1;  // the types row
  // Past the 27 known names the list starts over with an "x" added, so columns = 28 ends in
  // "IDNumx".
  for (int k = 0; k < columns; ++k) {
    // The bound 24 also decides the cell text below; the two must agree or a char column would
    // hold numbers.
    const bool text = k >= 24;
    const bool whole = k == 0 || k == 9 || k == 13 || k == 19 || k == 23;
    table.columns.push_back({names[k % 27] + std::string(k >= 27 ? "x" : ""), 0,
                             text    ? "char"
                             : whole ? "int"
                                     : "real"});
  }
  for (const QuarnSource& s : sources) {
    std::vector<std::string> cells = {std::to_string(s.id), exact(s.xscan), exact(s.xperr),
                                      exact(s.yscan),       exact(s.yperr), exact(s.xyperr)};
    for (int k = 6; k < columns; ++k) cells.push_back(k >= 24 ? "ab" : "0");
    // Cuts the six leading cells down when fewer columns are asked for, so that rows and columns
    // stay equal in number.
    cells.resize(static_cast<std::size_t>(columns));
    table.rows.push_back(TarnRow(cells));
  }
  const std::string path = write_tarn_table(dir, name, table);
  // Everything before the last "ps.mc" is kept: "m31ps.mc" leads to "m31fpos". A name without it
  // is kept whole and gets "fpos" appended.
  const std::string base = name.substr(0, name.rfind("ps.mc"));
  TarnTableSpec pos = tarn_keyword_table({{"dx", "\\real dx = " + exact(frame.dx)},
                                          {"dy", "\\real dy = " + exact(frame.dy)},
                                          {"dtheta", "\\real dtheta = " + exact(frame.dtheta)},
                                          {"wpx", "\\real wpx = " + exact(frame.wpx)},
                                          {"wpy", "\\real wpy = " + exact(frame.wpy)}});
  // The position values are all in the keywords; the single column and row are filler.
  pos.columns.push_back({"n", 0, "int"});
  pos.rows.push_back(TarnRow({"0"}));
  write_tarn_table(dir, base + "fpos", pos);
  return path;
}

}  // namespace skyweave::synth
