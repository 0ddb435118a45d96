// The correction applied to every row, checked against the test's own
// interpolation, and the layout of the table written.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "synth/seeded_random.h"
#include "synth/text_files.h"
#include "tests/support/tables/astropy_table.h"
#include "tests/support/tables/tarn_readback.h"
#include "utilities/slitadjust/slitadjust.h"
#include "utilities/slitadjust/tests/slitadjust_fixture.h"

namespace slitadjust_test {
namespace {

using skyweave::testing::read_tarn_cells;

// One tuning point: w is the wavelength and c the correction factor there. Lists of nodes must run
// in increasing w, since expected_factor stops at the first larger one.
struct Node {
  double w, c;
};

// Linear interpolation between the nodes around x (x inside the nodes).
double expected_factor(const std::vector<Node>& nodes, double x) {
  // The first node above x closes the interval, so an x on a node takes that node's own value:
  // between {0.8, 0.9} and {1.7, 1.6}, x = 0.8 gives t = 0 and the factor 0.9. The search starts
  // at 1 because x must not lie below the first node.
  for (std::size_t i = 1; i < nodes.size(); ++i) {
    if (x < nodes[i].w) {
      const double t = (x - nodes[i - 1].w) / (nodes[i].w - nodes[i - 1].w);
      return nodes[i - 1].c + t * (nodes[i].c - nodes[i - 1].c);
    }
  }
  // Reached when x is at or above the last node, or NaN. ADD_FAILURE marks the test as failed but
  // lets it run on, so a value still has to be returned.
  ADD_FAILURE() << "wavelength outside the nodes: " << x;
  return 0.0;
}

using CorrectionTest = SlitadjustTest;

TEST_F(CorrectionTest, SmallTablesFromFirstPrinciples) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> tunes;
    std::string wavelength;
    int status;
    std::string flux, error;
  };
  // Traced for the first case: 1.5 lies halfway between 1 and 2, so the factor is 1 + 0.5 * (3 -
  // 1) = 2, and flux 10 and error 1 become 20 and 2. A factor of 0 is a valid result, because
  // correct_rows stops only on negative ones.
  const Case cases[] = {
      {{{"1.0", "1.0"}, {"2.0", "3.0"}}, "1.5", 0, "20.000000", "2.000000"},  // factor 2
      {{{"1.0", "1.0"}, {"2.0", "3.0"}}, "1.0", 0, "10.000000", "1.000000"},  // factor 1
      {{{"1.0", "1.0"}, {"2.0", "3.0"}}, "2.0", 1, "", ""},   // the last wavelength: outside
      {{{"1.0", "0.0"}, {"2.0", "0.0"}}, "1.25", 0, "0.000000", "0.000000"},  // factor 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wavelength + " in " + c.tunes[1].second);
    write("tune.tbl", tuning_spec(c.tunes));
    write("spec.tbl", spectrum_spec({{"1", c.wavelength, "10", "1", "5", "a"}}));
    // The cases share one folder, so an output left by an earlier case must not be taken for this
    // one's.
    std::remove(dir_.file("out.tbl").c_str());
    const auto r = run_default();
    ASSERT_EQ(r.exit_status, c.status) << r.output;
    if (c.status != 0) {
      EXPECT_NE(r.output.find("ERROR: wavelength 2.000000 is outside the tuning table\n"),
                std::string::npos)
          << r.output;
      // A failed run has no output table to read back.
      continue;
    }
    const auto t = read_tarn_cells(dir_.file("out.tbl"));
    ASSERT_EQ(t.rows.size(), 1u);
    // The program deletes the three corrected columns and appends new ones after order, wavelength
    // and note, which puts flux, error and bit-flag at 3, 4 and 5.
    EXPECT_EQ(t.rows[0][3], c.flux);
    EXPECT_EQ(t.rows[0][4], c.error);
    EXPECT_EQ(t.rows[0][5], "5");
  }
}

TEST_F(CorrectionTest, SeededRowsOnANonUniformTable) {
  // The gaps run from 0.2 to 2.5 and the corrections both rise and fall, so interpolating in a
  // neighbouring interval generally gives a different factor.
  const std::vector<Node> nodes = {{0.5, 1.2}, {0.8, 0.9}, {1.7, 1.6}, {1.9, 2.5}, {3.0, 0.4},
                                   {5.5, 1.1}};
  std::vector<std::pair<std::string, std::string>> tunes;
  for (const Node& n : nodes) tunes.emplace_back(num(n.w), num(n.c));
  write("tune.tbl", tuning_spec(tunes));
  // The fixed seed repeats the same rows on each run, so the row number in a failure trace can be
  // reproduced.
  skyweave::synth::SeededRandom random(85);
  std::vector<SpectrumRow> rows;
  std::vector<double> w, flux, error;
  for (int k = 0; k < 300; ++k) {
    // The first nodes (all but the last, which is outside) are rows too.
    const double x = k < 5 ? nodes[k].w : random.uniform(0.5, 5.5);
    // num keeps nine significant digits. Parsing the text back makes the expectation start from
    // the number the program reads, not from the unrounded random value.
    w.push_back(std::stod(num(x)));
    flux.push_back(std::stod(num(random.uniform(-5.0, 500.0))));
    error.push_back(std::stod(num(random.uniform(0.0, 3.0))));
    rows.push_back({std::to_string(k % 7 + 1), num(x), num(flux.back()), num(error.back()),
                    std::to_string(k * 37 % 1024), "n" + std::to_string(k)});
  }
  write("spec.tbl", spectrum_spec(rows));
  const auto r = run_default();
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const auto t = read_tarn_cells(dir_.file("out.tbl"));
  ASSERT_EQ(t.rows.size(), rows.size());
  for (std::size_t k = 0; k < rows.size(); ++k) {
    SCOPED_TRACE("row " + std::to_string(k));
    const double f = expected_factor(nodes, w[k]);
    const double want_flux = flux[k] * f, want_error = error[k] * f;
    // The absolute part, 5e-7, is half a unit of the sixth decimal written; the relative part,
    // 2e-7, covers the rounding to float in correct_rows. For a flux of 1000 the tolerance is
    // about 2e-4.
    EXPECT_NEAR(std::stod(t.rows[k][3]), want_flux, 5e-7 + 2e-7 * std::fabs(want_flux));
    EXPECT_NEAR(std::stod(t.rows[k][4]), want_error, 5e-7 + 2e-7 * std::fabs(want_error));
    // The bit-flag and the kept columns are compared as text, since the correction must not alter
    // them.
    EXPECT_EQ(t.rows[k][5], rows[k].bitflag);
    EXPECT_EQ(t.rows[k][0], rows[k].order);
    EXPECT_EQ(t.rows[k][1], rows[k].wavelength);
    EXPECT_EQ(t.rows[k][2], rows[k].note);
  }
}

TEST_F(CorrectionTest, LayoutKeywordsAndOtherReaders) {
  // The factor is 2.5 at wavelength 1.5 and 3.5 at 2.5, so the second row's error of 1 becomes
  // 3.5.
  write("tune.tbl", tuning_spec({{"1", "2"}, {"3", "4"}}));
  write("spec.tbl", spectrum_spec({{"2", "1.5", "1e-7", "4", "9", "x y"},
                                    {"3", "2.5", "", "1", "0", "z"}}));
  const auto r = run_default();
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const auto t = read_tarn_cells(dir_.file("out.tbl"));
  EXPECT_EQ(t.names,
            (std::vector<std::string>{"order", "wavelength", "note", "flux", "error", "bit-flag"}));
  EXPECT_EQ(t.types[3], "real");
  EXPECT_EQ(t.types[5], "int");
  // 2.5 x 1e-7 is below the sixth decimal; a blank flux reads as 0.
  EXPECT_EQ(t.rows[0][3], "0.000000");
  EXPECT_EQ(t.rows[1][3], "0.000000");
  EXPECT_EQ(t.rows[1][4], "3.500000");
  const std::string text = skyweave::synth::read_text_file(dir_.file("out.tbl"));
  // The expected text ends with the bar that opens the column names, so an extra keyword line
  // after HISTORY would fail the comparison. ORIGIN and NROWS come over from the input.
  const std::string keys =
      "\\char ORIGIN = test\n\\int NROWS = 2\n"
      "\\char HISTORY <<< extended source correction * tune.tbl >>>\n|";
  EXPECT_EQ(text.substr(0, keys.size()), keys);
  // The new columns: width 18 (flux, error) and 10 (bit-flag), unit Jy.
  const std::size_t names_at = text.find("\n|") + 1;
  const std::string names = text.substr(names_at, text.find('\n', names_at) - names_at);
  EXPECT_NE(names.find("|flux              |error             |bit-flag  |"),
            std::string::npos)
      << names;
  EXPECT_NE(text.find("|Jy                |Jy                |"), std::string::npos) << text;
  // GTEST_SKIP returns from the test, so the checks that need no astropy have to stand before it.
  if (!skyweave::testing::astropy_available()) GTEST_SKIP() << "astropy is not installed";
  EXPECT_TRUE(skyweave::testing::astropy_reads_as_we_do({dir_.file("out.tbl")}));
}

// With a row count of 0 the correction loop does not run, and interpolate_correction is not
// called, yet write_rows still writes the table.
TEST_F(CorrectionTest, AnInputWithoutRowsGivesTheHeaderAlone) {
  write("tune.tbl", tuning_spec({{"1", "2"}, {"3", "4"}}));
  write("spec.tbl", spectrum_spec({}));
  const auto r = run_default();
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const auto t = read_tarn_cells(dir_.file("out.tbl"));
  EXPECT_EQ(t.names.size(), 6u);
  EXPECT_TRUE(t.rows.empty());
  const std::string text = skyweave::synth::read_text_file(dir_.file("out.tbl"));
  EXPECT_EQ(text.back(), '\n');
  // The last bar closes the header, and the newline after it must be the final character of the
  // file.
  EXPECT_EQ(text.find("\n", text.rfind("|")), text.size() - 1);  // nothing after the header
}

}  // namespace
}  // namespace slitadjust_test

namespace slitadjust_test {
namespace {

// The lookup picks the entry std::upper_bound picks, for tables of every
// length up to 40, at the nodes, between them, outside them and for NaN.
TEST(SlitLookup, FirstGreaterIsUpperBound) {
  skyweave::synth::SeededRandom random(7);
  // Length 0 takes the early return for an empty table, and length 1 skips the halving loop.
  for (int n = 0; n <= 40; ++n) {
    std::vector<double> w;
    double v = random.uniform(-5.0, 5.0);
    // Each step is at least 0.001, which keeps the nodes strictly increasing as the lookup
    // requires.
    for (int i = 0; i < n; ++i) w.push_back(v += random.uniform(0.001, 2.0));
    // A NaN compares false with each node, so both searches must answer n.
    std::vector<double> xs = {std::nan(""), -1e300, 1e300};
    for (double node : w) {
      xs.push_back(node);
      // The closest doubles on either side of a node tell "greater than" from "greater or equal":
      // the one below must find the node itself, the node and the one above must find the next
      // entry.
      xs.push_back(std::nextafter(node, -1e300));
      xs.push_back(std::nextafter(node, 1e300));
    }
    // The nodes start at -5 or above and end at 85 or below (5 + 40 * 2), so this range reaches
    // past both ends of the table.
    for (int k = 0; k < 50; ++k) xs.push_back(random.uniform(-10.0, 100.0));
    for (double x : xs) {
      const auto want = static_cast<std::size_t>(std::upper_bound(w.begin(), w.end(), x) -
                                                 w.begin());
      ASSERT_EQ(slit_first_greater(w, x), want) << "n " << n << " x " << x;
    }
  }
}

}  // namespace
}  // namespace slitadjust_test
