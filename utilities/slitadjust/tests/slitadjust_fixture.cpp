/*
 * Builds the table specs, command lines and expected texts that the slitadjust tests share. Cells
 * stay text all the way from the test to the spec, so a malformed number can reach the program as
 * it was typed. A test writes its specs as spec.tbl and tune.tbl, run_default passes those names
 * to the program, and the captured output is then compared with the help block or searched for end
 * lines.
 */
#include "utilities/slitadjust/tests/slitadjust_fixture.h"

#include <cstdio>
#include <sstream>

namespace slitadjust_test {

using skyweave::synth::TarnColumnSpec;
using skyweave::synth::TarnRow;
using skyweave::synth::TarnTableSpec;

TarnTableSpec spectrum_spec(const std::vector<SpectrumRow>& rows, const std::string& drop) {
  const std::vector<TarnColumnSpec> all = {
      {"order", 6, "int"},   {"wavelength", 12, "double", "um"}, {"flux", 14, "double", "Jy"},
      {"note", 8, "char"},   {"error", 14, "double", "Jy"},      {"bit-flag", 9, "int"}};
  TarnTableSpec spec;
  spec.keyword_lines = {"\\char ORIGIN = test", "\\int NROWS = " + std::to_string(rows.size())};
  spec.header_rows = 2;
  // Indexes into `all` of the columns that stay; dropping "flux" gives 0, 1, 3, 4, 5. An empty
  // `drop` matches no name, so all six stay.
  std::vector<int> kept;
  for (int c = 0; c < static_cast<int>(all.size()); ++c) {
    if (all[c].name == drop) continue;
    spec.columns.push_back(all[c]);
    kept.push_back(c);
  }
  for (const SpectrumRow& r : rows) {
    // The order must match `all`, because one index picks both the header and the cell.
    const std::string cells[] = {r.order, r.wavelength, r.flux, r.note, r.error, r.bitflag};
    std::vector<std::string> row;
    for (int c : kept) row.push_back(cells[c]);
    spec.rows.emplace_back(row);
  }
  return spec;
}

TarnTableSpec tuning_spec(const std::vector<std::pair<std::string, std::string>>& rows) {
  TarnTableSpec spec;
  spec.columns = {{"wavelength", 12, "double"}, {"correction", 12, "double"}};
  for (const auto& [w, c] : rows) spec.rows.push_back(TarnRow{w, c});
  return spec;
}

std::string num(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

skyweave::testing::ProgramResult SlitadjustTest::run_default(
    const std::vector<std::string>& more) {
  std::vector<std::string> args = {"-i", "spec.tbl", "-t", "tune.tbl", "-o", "out.tbl"};
  // The extra arguments come last, so a repeated flag in them overrides the default one: the last
  // value given wins.
  args.insert(args.end(), more.begin(), more.end());
  return run(args);
}

std::string help_block() {
  const std::string rule(58, '~');
  return "Help for slitadjust v1.0\n" + rule + "\n" +
         "\nslitadjust -i INFILE -t INFILE -o OUTFILE [-v VERBOSE]\n"
         "\n -i (INFILE) infile\n"
         "            name of input table\n"
         "\n -t (INFILE) infile\n"
         "            name of tuning table\n"
         "\n -o (OUTFILE) outfile\n"
         "            name of output table\n"
         "\n -v (VERBOSE) int default: 1\n"
         "            level of printed messages\n" +
         rule + "\n";
}

std::vector<std::string> end_lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  // getline strips the newline, so a caller adding up output sizes has to count it separately.
  while (std::getline(in, line))
    if (line.find(" END   slitadjust status=") != std::string::npos) out.push_back(line);
  return out;
}

}  // namespace slitadjust_test
