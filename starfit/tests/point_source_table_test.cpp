// The point-source table's format: two golden files (every optional column
// in, and none), the rows read back cell by cell by the suite's TARN
// reader, and the columns a too-wide value widens.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pixcore/object.h"
#include "starfit/descriptors.h"
#include "starfit/run_state.h"
#include "starfit/tests/table_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/tables/tarn_readback.h"

namespace {

using namespace starfit;
using starfit_test::FitValues;
using starfit_test::SourceValues;
using Table = MyTableOutputList;

// True for a date as ctime writes it, "Sun Dec 27 00:29:42 2026": each
// 'a' a letter, '9' a digit, '_' a digit or a blank.
bool is_ctime_text(const std::string& text) {
  const std::string form = "aaa aaa _9 99:99:99 9999";
  if (text.size() != form.size()) return false;
  for (size_t i = 0; i < form.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool ok = form[i] == 'a'   ? std::isalpha(c) != 0
                    : form[i] == '9' ? std::isdigit(c) != 0
                    : form[i] == '_' ? std::isdigit(c) != 0 || c == ' '
                                     : c == static_cast<unsigned char>(form[i]);
    if (!ok) return false;
  }
  return true;
}

class PointSourceTable : public starfit_test::TableTest {
 protected:
  // The five rows of the golden tables: a fitted source, a blend of two
  // (flux of either sign), a failed detection and a source without
  // uncertainties; every switch set as `all` says.
  void record_golden_rows(bool all) {
    skyweave::synth::FrameDescription grf;
    grf.nx = grf.ny = 200;
    grf.ra = 150.0;
    grf.dec = 2.0;
    make_table(all ? std::vector<std::string>{"-radec"} : std::vector<std::string>{}, 4, 2, &grf);
    pixcore::object::Stat.debug = all ? 1 : 0;
    table->background_switch = table->ps_chi2_switch = table->fit_area_switch = all;
    table->badim_switch = table->snr_switch = all;
    table->conversion_factor = 2.0;
    N_Images = 3;
    set_fit({1, 1, 321, 150, 1.2, 1.5, 0.95, 1});
    table->RecordResult(
        chain({{101, 120.25, 80.5, 0.05, 0.04, 0.01, 6172.8, 50.0, 1.1, 1, 7, 9, "N"}}), fit, 0);
    set_fit({2, 2, 1234, 300, 0.87, -0.25, 0.5, 1});
    table->RecordResult(
        chain({{202, 60.125, 61.75, 0.2, 0.1, -0.05, -6172.8, 80.0, 0.9, 0, 7, 9, "AO"},
               {203, 62.5, 63.0, 0.11, 0.12, 0.02, 250.0, 7.5, 1.05, 2, 7, 9, "AO"}}),
        fit, 0);
    set_fit({1, -1, 77, 12, 3e7, 0.0, 0.0, 1});
    table->RecordResult(chain({{404, 10.5, 20.5, 0, 0, 0, 0, 0, 0, 0, 5, 5, "N"}}), fit);
    set_fit({1, 1, 99, 40, 0.5, 0.0, 1.0, 1});
    table->RecordResult(chain({{505, 150.0, 100.0, 0.0, 0.0, -0.0, 0.0, 0.0, 0.0, 0, 5, 5, "N"}}),
                        fit, 0);
    const float snr[] = {1500.0f, -9.99f, 42.0f, 0.0f, 7.25f};
    for (int r = 0; r < 5; ++r) table->fset(snr[r], Table::kSNR, r);
    table->ComputeRA_Dec(RhoMaxLabel);
  }

  // The written table with its date line checked and replaced.
  std::string written_without_date() {
    std::string text = write();
    const std::string key = "\\char Date-Time = ";
    const size_t start = text.find(key);
    const size_t end = text.find('\n', start);
    if (start == std::string::npos || end == std::string::npos) {
      ADD_FAILURE() << text;
      return text;
    }
    const size_t date = start + key.size();
    EXPECT_TRUE(is_ctime_text(text.substr(date, end - date))) << text;
    text.replace(date, end - date, "<ctime>");
    const size_t at = text.find(path);
    if (at != std::string::npos) text.replace(at, path.size(), "<dir>/sources.tbl");
    return text;
  }

  static std::string golden(const std::string& name) {
    return starfit_test::file_text(skyweave::testing::source_dir() + "/starfit/tests/data/" + name);
  }
};

TEST_F(PointSourceTable, EveryOptionalColumnMatchesTheGoldenFile) {
  record_golden_rows(true);
  const std::string text = written_without_date();
  EXPECT_EQ(text, golden("sources_all.tbl"));
}

TEST_F(PointSourceTable, NoOptionalColumnMatchesTheGoldenFile) {
  record_golden_rows(false);
  const std::string text = written_without_date();
  EXPECT_EQ(text, golden("sources_fewest.tbl"));
}

// Rows written as failed count among the failed by their status (-2 rows,
// as a fit that ends without a model gives them, were counted nowhere).
TEST_F(PointSourceTable, FailedRowsCountByTheirStatus) {
  make_table({}, 5, 2);
  N_Images = 1;
  for (const int status : {-1, -2, -2, -3, -4}) {
    set_fit({1, status, 0, 0, 0.0, 0.0, 0.0, 1});
    table->RecordResult(chain({{7, 5.0, 6.0}}), fit);
  }
  EXPECT_EQ(table->stats.cm1, 1);
  EXPECT_EQ(table->stats.cm2, 2);
  EXPECT_EQ(table->stats.cm3, 1);
  EXPECT_EQ(table->stats.cm4, 1);
  EXPECT_EQ(table->stats.c0, 0);
}

// What each cell holds, as the TARN reader gives it back.
TEST_F(PointSourceTable, EveryCellReadsBackFromItsColumn) {
  record_golden_rows(true);
  write();
  const skyweave::testing::TarnCells t = skyweave::testing::read_tarn_cells(path);
  const std::vector<std::string> names = {
      "srcid",      "detid",      "N_PS",     "RA",          "delta_RA", "Dec",      "delta_Dec",
      "delta_RAD",  "x",          "delta_x",  "y",           "delta_y",  "delta_xy", "flux",
      "delta_flux", "bckgrnd",    "chi2/dof", "ps_chi2/dof", "status",   "SNR",      "nfunk",
      "N_dof",      "PRFPortion", "FitX",     "FitY",        "depth",    "badim",    "deblend"};
  ASSERT_EQ(t.names, names);
  EXPECT_EQ(t.types[0], "i");
  EXPECT_EQ(t.types[3], "d");
  EXPECT_EQ(t.types[4], "r");
  EXPECT_EQ(t.types[27], "c");
  ASSERT_EQ(t.rows.size(), 5u);
  EXPECT_EQ(t.keywords.at("Total_PS_Number"), "5");
  EXPECT_EQ(t.keywords.at("NAXIS1"), "200");
  const auto cell = [&](int row, const char* name) {
    for (size_t c = 0; c < names.size(); ++c) {
      if (names[c] == name) return t.rows[static_cast<size_t>(row)][c];
    }
    return std::string("?");
  };
  struct Expected {
    const char* srcid;
    const char* detid;
    const char* nps;
    const char* x;
    const char* flux;
    const char* dflux;
    const char* status;
    const char* snr;
    const char* nfunk;
    const char* ndof;
    const char* badim;
    const char* deblend;
    const char* dx;
  };
  const Expected rows[] = {
      {"1", "101", "1", "120.250", "1.235e+04", "1.00e+02", "1", "1.5e+03", "321", "150", "1", "N",
       "5.00e-02"},
      {"2", "202", "2", "60.125", "-1.23e+04", "1.60e+02", "2", "-10.0", "1234", "300", "0", "AO",
       "2.00e-01"},
      {"3", "203", "2", "62.500", "5.000e+02", "1.50e+01", "2", "42.0", "1234", "300", "2", "AO",
       "1.10e-01"},
      {"4", "404", "1", "10.500", "-9.99e+00", "-9.99e+00", "-1", "0.0", "0", "0", "3", "N",
       "-9.99e+00"},
      {"5", "505", "1", "150.000", "0.000e+00", "0.00e+00", "1", "7.2", "99", "40", "0", "N",
       "0.00e+00"},
  };
  for (int r = 0; r < 5; ++r) {
    SCOPED_TRACE(r);
    const Expected& e = rows[r];
    EXPECT_EQ(cell(r, "srcid"), e.srcid);
    EXPECT_EQ(cell(r, "detid"), e.detid);
    EXPECT_EQ(cell(r, "N_PS"), e.nps);
    EXPECT_EQ(cell(r, "x"), e.x);
    EXPECT_EQ(cell(r, "flux"), e.flux);
    EXPECT_EQ(cell(r, "delta_flux"), e.dflux);
    EXPECT_EQ(cell(r, "status"), e.status);
    EXPECT_EQ(cell(r, "SNR"), e.snr);
    EXPECT_EQ(cell(r, "nfunk"), e.nfunk);
    EXPECT_EQ(cell(r, "N_dof"), e.ndof);
    EXPECT_EQ(cell(r, "badim"), e.badim);
    EXPECT_EQ(cell(r, "deblend"), e.deblend);
    EXPECT_EQ(cell(r, "delta_x"), e.dx);
    EXPECT_EQ(cell(r, "depth"), "3");
  }
  // The failed row and the row without uncertainties have no sky ellipse,
  // but a position on the sky.
  for (int r : {3, 4}) {
    EXPECT_EQ(cell(r, "delta_RA"), "-9.99e+00");
    EXPECT_EQ(cell(r, "delta_RAD"), "-9.99e+00");
    EXPECT_NE(cell(r, "RA"), "0.0000000");
  }
  EXPECT_EQ(cell(3, "bckgrnd"), "-9.99e+00");
  EXPECT_EQ(cell(3, "ps_chi2/dof"), "-9.99e+00");
  EXPECT_EQ(cell(3, "PRFPortion"), "0.00");
}

// Values wider than their cells widen their columns, names and types
// included; the other columns keep their places.
TEST_F(PointSourceTable, ValuesWiderThanTheirCellsWidenTheirColumns) {
  make_table({}, 2, 1);
  table->snr_switch = 1;
  set_fit({1, 1, 10, 20, 1.0, 0.0, 0.5, 0});
  table->RecordResult(chain({{1234567, 1234567.5, 12.0, 0.1, 0.1, 0, 10.0, 1.0}}), fit, 0);
  table->RecordResult(chain({{7, 5.0, 6.0, 0.1, 0.1, 0, 10.0, 1.0}}), fit, 0);
  table->iset(1234567, Table::kSrcid, 0);
  table->fset(-1234.5f, Table::kSNR, 0);
  const std::string text = write(false);
  const skyweave::testing::TarnCells t = skyweave::testing::read_tarn_cells(path);
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(t.rows[0][0], "1234567");
  EXPECT_EQ(t.rows[0][1], "1234567");
  EXPECT_EQ(t.rows[0][3], "1234567.500");
  EXPECT_EQ(t.rows[0][12], "-1234.5");
  EXPECT_EQ(t.rows[1][0], "2");
  EXPECT_EQ(t.rows[1][1], "7");
  EXPECT_EQ(t.rows[1][3], "5.000");
  EXPECT_EQ(t.rows[1][12], "0.0");
  // srcid, detid and x take one more character in all three rows; the
  // SNR, longer than its format's usual text, still fits its cell.
  const auto pad = [](int n) { return std::string(static_cast<size_t>(n), ' '); };
  EXPECT_NE(
      text.find("|srcid" + pad(2) + "|detid" + pad(2) + "|N_PS" + pad(2) + "|x" + pad(10) + "|"),
      std::string::npos)
      << text;
  EXPECT_NE(text.find("|i" + pad(6) + "|i" + pad(6) + "|i" + pad(5) + "|r" + pad(10) + "|"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("|SNR" + pad(6) + "|"), std::string::npos) << text;
  EXPECT_NE(text.find("   -1234.5"), std::string::npos) << text;
  EXPECT_NE(text.find("\n 1234567 1234567      1 1234567.500"), std::string::npos) << text;
  EXPECT_NE(text.find("\n       2       7      1       5.000"), std::string::npos) << text;
}

// More rows than a table can index end the run as a failed allocation.
TEST_F(PointSourceTable, RowsBeyondTheTablesReachEndTheRun) {
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(2, 1);
        make_table({}, 1 << 30, 4);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0x4F),
      starfit_test::fatal_pattern("memory allocation failed for N_detection", 0x4F));
}

}  // namespace
