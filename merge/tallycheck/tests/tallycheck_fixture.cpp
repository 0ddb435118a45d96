/*
 * Builds band-merged tables as text and runs tallycheck on them. A seed first yields a Table of
 * rows and members, which tests may edit field by field, even with unreadable cell texts;
 * table_text then prints it in fixed-width columns under matching headers. Because the text is
 * made only at that point, the same Table can be printed again to learn the exact line a message
 * should quote. counts_file_text derives the combination counts from the same rows, and
 * run_tallycheck writes the table into a folder before starting the program there.
 */
#include "merge/tallycheck/tests/tallycheck_fixture.h"

#include <cstdio>

#include "synth/seeded_random.h"
#include "merge/common/tests/table_text.h"
#include "synth/text_files.h"

namespace tallycheck_test {

namespace {

using merge_test::format;

const char* const kBlank = "-9.9e+09";

// The blank form must be as wide as the filled one: 7+13+10 characters for the three numbers, then
// 9 for SNR and 10 for each delta. A srcid of 0 prints blanks whatever the other fields hold.
std::string segment(const Member& m, bool delta) {
  std::string s = m.srcid > 0 ? format("%7d%13.5e%10.2e", m.srcid, m.flux, m.flux * 0.05)
                              : format("      0 %12s %9s", kBlank, kBlank);
  s += format("%9s", m.srcid > 0 ? m.snr.c_str() : kBlank);
  if (delta) {
    s += format(" %9s", m.srcid > 0 ? m.dx.c_str() : kBlank);
    s += format(" %9s", m.srcid > 0 ? m.dy.c_str() : kBlank);
  }
  return s;
}

}  // namespace

Table seeded_table(std::uint64_t seed, int n) {
  skyweave::synth::SeededRandom random(seed);
  Table t;
  for (int r = 0; r < n; ++r) {
    Row row;
    for (int c = 0; c < 6; ++c) {
      const double u = random.uniform();
      // Six characters are n*(n-1) for three bands. A draw of 0.95 gives '2'; about 65 rows in 100
      // (0.93 to the sixth power) hold only 0 and 1.
      row.cnf += u < 0.85 ? '0' : u < 0.93 ? '1' : u < 0.98 ? '2' : 'X';
    }
    for (std::size_t b = 0; b < t.bands.size(); ++b) {
      Member m;
      if (random.uniform() < 0.6) {
        m.srcid = 1 + static_cast<int>(random.uniform(0.0, 3000.0));
        m.flux = random.uniform(1.0, 900.0);
        m.snr = format("%.2f", random.uniform(0.5, 40.0));
        m.dx = format("%.4f", random.uniform(0.01, 0.9));
        m.dy = format("%.4f", random.uniform(0.01, 0.9));
      }
      row.members.push_back(m);
    }
    // colorlink writes no row without a member
    if (row.members[0].srcid + row.members[1].srcid + row.members[2].srcid == 0) {
      row.members[0] = {7, 3.0, "4.00", "0.1000", "0.2000"};
    }
    t.rows.push_back(row);
  }
  return t;
}

std::string table_text(const Table& t) {
  const std::size_t n = t.bands.size();
  std::string s = "\\  COLORLINK Vsn 2.3 run on 12/27/26 at 10:00:00\n";
  s += format("\\INT NBands =%2zu\n\\INT Total_Merged_Number =%7zu\n", n, t.rows.size());
  // e is the flag field's width and h the blanks on either side of its name: four bands give e =
  // 12 and h = 3, so 3+6+3. Needs at least two bands.
  const std::size_t h = n == 2 ? 0 : (n * (n - 1) - 6) / 2, e = n * (n - 1);
  std::string names = "| IDNum|    X    |  Delta_X |    Y    |  Delta_Y | Delta_XY |" +
                      std::string(h, ' ') + (n == 2 ? "CF" : "CnfFlg") + std::string(h, ' ');
  std::string types = "|  int |   real  |   real   |   real  |   real   |   real   |" +
                      std::string(h, ' ') + (n == 2 ? "ch" : " char ") + std::string(h, ' ');
  std::string units = "|      |         |          |         |          |          |" +
                      std::string(e, ' ');
  for (std::size_t b = 0; b < n; ++b) {
    const int band = t.bands[b];
    const bool delta = static_cast<int>(b) < t.delta_bands;
    names += format("|srcid%d|    flux%d   |deltflux%d|   SNR_%d", band, band, band, band);
    types += "|  int |    real    |   real  |real    ";
    units += "|      |            |         |        ";
    if (delta) {
      names += format("|Delta_X_%d|Delta_Y_%d", band, band);
      types += "|real     |real     ";
      units += "|         |         ";
    }
  }
  s += names + "|\n" + types + "|\n" + units + "|\n";
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    s += format("%7zu%10.3f%11.3e%10.3f%11.3e%11.3e ", r + 1, 10.0 + r, 0.1, 20.0, 0.1, 0.01);
    s += t.rows[r].cnf.substr(0, e);
    for (std::size_t b = 0; b < n; ++b) {
      s += segment(t.rows[r].members[b], static_cast<int>(b) < t.delta_bands);
    }
    s += "\n";
  }
  return s;
}

std::string counts_file_text(const Table& t) {
  const std::size_t n = t.bands.size();
  std::vector<long long> counts(std::size_t{1} << n, 0);
  for (const Row& r : t.rows) {
    std::size_t m = 0;
    // Bit b stands for the band at index b, so members at indices 1 and 2 give 6, printed below
    // with the highest band first as 110.
    for (std::size_t b = 0; b < n; ++b)
      if (r.members[b].srcid > 0) m |= std::size_t{1} << b;
    ++counts[m];
  }
  std::string s = "Sp.Comb.  Count\n========  =====\n";
  long long total = 0;
  // Mask 0 is skipped, so a row without a member would be missing from the total too. The padding
  // needs n to be 7 at most.
  for (std::size_t m = 1; m < counts.size(); ++m) {
    s += std::string(7 - n, ' ');
    for (std::size_t b = n; b-- > 0;) s += ((m >> b) & 1) != 0 ? '1' : '0';
    s += format("%8lld\n", counts[m]);
    total += counts[m];
  }
  return s + format("===============\nTotal: %8lld\n", total);
}

skyweave::testing::ProgramResult run_tallycheck(const skyweave::synth::TempDir& dir,
                                                const Table& t,
                                                const std::vector<std::string>& args) {
  skyweave::synth::write_text_file(dir.file("merged.tbl"), table_text(t));
  return skyweave::testing::run_program("tallycheck", args, dir.path(), 60);
}

}  // namespace tallycheck_test
