/*
 * Builds a small, consistent set of colorlink products in memory, turns it into fixed-width tables
 * and writes them with the list file that idlookup starts from. The numbers come from
 * standard_products, which a test may alter before write_products formats and saves them;
 * run_idlookup then runs the program in that folder. Per-band vectors go by band index, while file
 * and column names use the band number, so index 2 gives det5.tbl and srcid5. Data fields must
 * keep the widths of their headers, because the program cuts columns at the bars.
 */
#include "merge/idlookup/tests/idlookup_fixture.h"

#include <cstdio>

#include "merge/common/tests/table_text.h"
#include "synth/text_files.h"

namespace idlookup_test {

namespace {

using merge_test::format;

// b is a band index, not a band number. The result points into p and lasts only while that band's
// detections stay unchanged.
const Detection* find_detection(const ColorlinkProducts& p, std::size_t b, int srcid) {
  for (const Detection& d : p.detections[b])
    if (d.srcid == srcid) return &d;
  return nullptr;
}

// The band segment of a row: the member's srcid, flux and delta_flux, or
// the blank segment (real blank -9.9e+09, no apertures).
std::string band_segment(const ColorlinkProducts& p, std::size_t b, int srcid) {
  // A srcid that is not among the band's detections gives the same blank segment as 0, so a
  // mistyped member shows up as no member.
  const Detection* d = srcid > 0 ? find_detection(p, b, srcid) : nullptr;
  if (d == nullptr) return format("      0 %12s %9s", "-9.9e+09", "-9.9e+09");
  // Both forms are 30 characters, 7 + 13 + 10, the width of the three header cells made for each
  // band in merged_table_text.
  return format("%7d%13.5e%10.2e", d->srcid, d->flux, d->flux * 0.05);
}

}  // namespace

ColorlinkProducts standard_products() {
  ColorlinkProducts p;
  p.bands = {1, 2, 5};
  p.detections = {
      {{1, 10.0, 20.0, 11.0}, {2, 30.2, 40.1, 12.0}, {3, 100.0, 100.0, 13.0},
       {5, 50.0, 50.0, 14.0}, {8, 50.3, 49.6, 15.0}},
      {{4, 200.0, 10.0, 21.0}, {6, 10.4, 19.8, 22.0}, {12, 50.1, 50.2, 23.0}},
      {{2, 300.0, 300.0, 51.0}, {3, 30.0, 40.0, 52.0}, {7, 49.9, 50.0, 53.0},
       {9, 50.4, 49.5, 54.0}},
  };
  p.merged = {
      {100.0, 100.0, {3, 0, 0}}, {50.0, 50.1, {5, 12, 7}}, {50.35, 49.55, {8, 0, 9}},
      {200.0, 10.0, {0, 4, 0}},  {300.0, 300.0, {0, 0, 2}}, {10.2, 19.9, {1, 6, 0}},
      {30.1, 40.05, {2, 0, 3}},
  };
  // Srcid, position and sflux repeat a detection of the dump's own band; ptrid and pflux repeat
  // one of band pbnd, except in the row marked below. Tests pick rows by position and drop the
  // last ones, so the order matters.
  p.dumps = {
      {{5, 1, 50.0, 50.0, 14.0, 2, 12, 1, 23.0, 0.5, 0.7},
       {5, 1, 50.0, 50.0, 14.0, 5, 7, 2, 53.0, 0.8, 1.1},
       {8, 1, 50.3, 49.6, 15.0, 5, 9, 1, 54.0, 0.3, 0.4}},
      {{12, 1, 50.1, 50.2, 23.0, 1, 5, 1, 14.0, 0.5, 0.7},
       {12, 1, 50.1, 50.2, 23.0, 5, 7, 1, 53.0, 1.2, 1.9}},
      {{3, 1, 30.0, 40.0, 52.0, 2, 8, 1, 99.0, 2.5, 3.5},  // band 2's 8, not band 1's
       {7, 2, 49.9, 50.0, 53.0, 1, 5, 1, 14.0, 0.8, 1.1},
       {7, 2, 49.9, 50.0, 53.0, 1, 8, 1, 15.0, 1.5, 2.0},
       {9, 1, 50.4, 49.5, 54.0, 1, 8, 1, 15.0, 0.3, 0.4}},
  };
  return p;
}

std::string merged_table_text(const ColorlinkProducts& p) {
  const std::size_t n = p.bands.size();
  std::string t = "\\  COLORLINK Vsn 2.3 run on 12/27/26 at 10:00:00\n";
  t += format("\\INT NBands =%2zu\n", n);
  t += format("\\INT Total_Merged_Number =%7zu\n", p.merged.size());
  for (std::size_t k = 0; k < n; ++k) t += format("\\CHAR Infile-%zu = det%d.tbl\n", k + 1, p.bands[k]);
  for (std::size_t b = 0; b < n; ++b) t += format("\\INT N_Apertures-%zu = 0\n", b + 1);
  t += "\\CHAR Sort_&_Search_Direction = X\n";
  // Ties the band number to its place in the input order: band 5 gives Outband-5 = Infile-3.
  for (std::size_t b = 0; b < n; ++b) t += format("\\CHAR Outband-%d = Infile-%zu\n", p.bands[b], b + 1);
  t += "\\INT IntBlank = -99\n\\REAL RealBlnk = -9.9e+09\n\\CHAR CharBlnk = null\n";
  // The flag field has n(n-1) characters and h blanks on each side of the six-letter CnfFlg: none
  // for three bands, 3 + 6 + 3 = 12 for four. Two bands are set apart because 2 - 6 would wrap
  // around in unsigned arithmetic.
  const std::size_t h = n == 2 ? 0 : (n * (n - 1) - 6) / 2, e = n * (n - 1);
  std::string names = "| IDNum|    X    |  Delta_X |    Y    |  Delta_Y | Delta_XY |" +
                      std::string(h, ' ') + "CnfFlg" + std::string(h, ' ');
  std::string types = "|  int |   real  |   real   |   real  |   real   |   real   |" +
                      std::string(h, ' ') + " char " + std::string(h, ' ');
  std::string units = "|      |         |          |         |          |          |" +
                      std::string(e, ' ');
  for (int band : p.bands) {
    names += format("|srcid%d|    flux%d   |deltflux%d", band, band, band);
    types += "|  int |    real    |   real  ";
    units += "|      |            |         ";
  }
  t += names + "|\n" + types + "|\n" + units + "|\n";
  for (std::size_t r = 0; r < p.merged.size(); ++r) {
    const MergedRow& m = p.merged[r];
    // The numbers fill 60 characters and the closing blank lies under the bar in front of CnfFlg.
    t += format("%7zu%10.3f%11.3e%10.3f%11.3e%11.3e ", r + 1, m.x, 0.1, m.y, 0.1, 0.01);
    t += std::string(e, '0');
    for (std::size_t b = 0; b < n; ++b) t += band_segment(p, b, m.members[b]);
    t += "\n";
  }
  return t;
}

std::string detection_text(int band, const std::vector<Detection>& rows) {
  std::string t = format("\\INT Band = %d\n\\INT Total_PS_Number = %zu\n", band, rows.size());
  t += "|   srcid| Global_X|  Delta_X| Global_Y|  Delta_Y| Delta_XY|        flux|"
       " delta_flux|\n";
  t += "|     int|   double|   double|   double|   double|   double|      double|"
       "     double|\n";
  for (const Detection& d : rows) {
    // Each field is as wide as its header cell with the bar, so srcid ends in column 9.
    t += format(" %8d %9.3f %9.3f %9.3f %9.3f %9.3f %12.5e %11.3e \n", d.srcid, d.x, 0.1, d.y,
                0.1, 0.01, d.flux, d.flux * 0.05);
  }
  return t;
}

std::string dump_text(int band, const std::vector<DumpRow>& rows) {
  std::string t = format("\\INT Band =%2d\n", band);
  t += "| srcid | nsmch |   x   |   y   |   sflux  | pbnd | ptrid | npmch "
       "|   pflux  | chisq | pschisq |\n";
  t += "| int   | int   | real  | real  |   real   | int  | int   | int   "
       "|   real   | real  | real    |\n";
  for (const DumpRow& d : rows) {
    // The widths put pbnd in columns 44-50 and ptrid in 51-58, where the dump tests expect them.
    t += format("%8d%8d%8.2f%8.2f%11.3e%7d%8d%8d%11.3e%8.1f%10.1f\n", d.srcid, d.nsmch, d.x, d.y,
                d.sflux, d.pbnd, d.ptrid, d.npmch, d.pflux, d.chisq, d.pschisq);
  }
  return t;
}

void write_products(const skyweave::synth::TempDir& dir, const ColorlinkProducts& p,
                    bool with_dumps) {
  using skyweave::synth::write_text_file;
  write_text_file(dir.file("merged.tbl"), merged_table_text(p));
  // NBands ends at the first blank, so the words after it are ignored.
  std::string list = std::to_string(p.bands.size()) + "   bands of the run\nmerged.tbl\n";
  for (std::size_t b = 0; b < p.bands.size(); ++b) {
    const std::string name = "det" + std::to_string(p.bands[b]) + ".tbl";
    write_text_file(dir.file(name), detection_text(p.bands[b], p.detections[b]));
    // The trailing blanks make the reader's trimming part of every run.
    list += name + "   \n";
  }
  // Without dumps the list ends after the detection files, which the program accepts as having no
  // dump files.
  for (std::size_t b = 0; b < p.bands.size() && with_dumps; ++b) {
    const std::string name = "run_" + std::to_string(p.bands[b]) + ".tbl";
    write_text_file(dir.file(name), dump_text(p.bands[b], p.dumps[b]));
    list += name + "\n";
  }
  write_text_file(dir.file("list.txt"), list);
}

skyweave::testing::ProgramResult run_idlookup(const skyweave::synth::TempDir& dir,
                                              const std::vector<std::string>& args) {
  return skyweave::testing::run_program("idlookup", args, dir.path(), 60);
}

}  // namespace idlookup_test
