// TableOutput and TableOutputList: the exact bytes of the narrow and wide
// forms, columns widened for values that do not fit, keyword lines, the
// cell setters' checks and the constructor's reports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "pixcore/output_list.h"
#include "pixcore/table_output.h"
#include "pixcore/tests/test_support.h"
#include "support/table/tarn.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

using pixcore::object;
using pixcore::TableOutput;
using pixcore::TableOutputList;
using pixcore_test::captured_stdout;
using pixcore_test::literal;
using skyweave::synth::read_text_file;
using skyweave::synth::TempDir;

namespace {

// Columns 0 to 3 of the tables typed "idcr". i takes iset, d dset, c sset and r fset, so changing
// the order here also changes which setter SetterChecksAndReduceSize finds mismatched.
char const* kLabels[] = {"id", "flux", "name", "ratio"};

std::string blanks(size_t n) { return std::string(n, ' '); }

class PixcoreTableOutput : public pixcore_test::PixcoreTest {
 protected:
  TempDir dir;

  // The file written by `body` into a table at dir/name.
  std::string written(TableOutputList& table, const std::function<void()>& body) {
    // A failed Open is recorded but does not stop the helper: body still runs, since ASSERT cannot
    // be used in a function that returns a value.
    EXPECT_EQ(table.Open("w"), 0);
    body();
    table.Close();
    // The path comes from the table and not from a parameter, so this also works for a table whose
    // file name is set after construction, as in LongNamesAndLateColumns. Reading waits until
    // Close has ended the output.
    return read_text_file(table.filename->value);
  }

  // Two rows of the four columns id (i), flux (d), name (c), ratio (r).
  void fill(TableOutputList& t) {
    // Allocate returns the number of columns, not of rows. It must come before the setters, whose
    // arguments are value, column, row. A failed ASSERT leaves only fill, and the calling test
    // goes on.
    ASSERT_EQ(t.Allocate(2), 4);
    t.iset(1, 0, 0);
    t.dset(1.5, 1, 0);
    t.sset("abc", 2, 0);
    t.fset(-0.25f, 3, 0);
    t.iset(-7, 0, 1);
    t.dset(-2e-3, 1, 1);
    t.sset("", 2, 1);
    t.fset(100.0f, 3, 1);
  }
};

// Each column takes 16 characters with its leading bar: 13 blanks and "id" fill the 15 after it.
// Data rows have a blank in place of the bar, so the expected cells are padded to 16, as in 15
// blanks and "1". The closing bar makes the header rows one character longer than the data rows.
const std::string kHeaderRows = "|" + blanks(13) + "id|" + blanks(11) + "flux|" + blanks(11) +
                                "name|" + blanks(10) + "ratio|\n" + "|i" + blanks(14) + "|d" +
                                blanks(14) + "|c" + blanks(14) + "|r" + blanks(14) + "|\n";

TEST_F(PixcoreTableOutput, NarrowAndWideFormsByteForByte) {
  const std::string narrow_path = dir.file("narrow.tbl");
  TableOutputList table(narrow_path.c_str(), pixcore::kRequired, 4, kLabels, "idcr", 0);
  const std::string text = written(table, [&] {
    fill(table);
    table.WriteData();
  });
  // Narrow numbers have three decimals: "1.500e+00" is 9 characters and gets 7 blanks,
  // "-2.500e-01" is 10 and gets 6. The lone blanks(16) in the second row is the empty text cell,
  // which still keeps its full width.
  EXPECT_EQ(text, kHeaderRows + blanks(15) + "1" + blanks(7) + "1.500e+00" + blanks(13) + "abc" +
                      blanks(6) + "-2.500e-01\n" + blanks(14) + "-7" + blanks(6) + "-2.000e-03" +
                      blanks(16) + blanks(7) + "1.000e+02\n");

  TableOutputList wide(dir.file("wide.tbl").c_str(), pixcore::kRequired, 4, kLabels, "idcr", 1);
  const std::string wide_text = written(wide, [&] {
    fill(wide);
    wide.WriteData();
  });
  // The last constructor argument, 1, changes only the number format here: seven decimals make
  // "1.5000000e+00" 13 characters with 3 blanks before it. The header rows and the 16-character
  // pitch stay the same.
  EXPECT_EQ(wide_text, kHeaderRows + blanks(15) + "1" + blanks(3) + "1.5000000e+00" + blanks(13) +
                           "abc" + blanks(2) + "-2.5000000e-01\n" + blanks(14) + "-7" + blanks(2) +
                           "-2.0000000e-03" + blanks(16) + blanks(3) + "1.0000000e+02\n");
}

TEST_F(PixcoreTableOutput, WriteAllPutsKeysGeneralLinesEchoAndData) {
  char const* d[] = {"Threshold", "t", "TSTTHR"};
  pixcore::ListElement<double> threshold(d);
  threshold.set_value(0.8);
  pixcore::OutputList list;
  list.Add(&threshold, pixcore::kTypeDouble);
  TableOutputList table(dir.file("all.tbl").c_str(), pixcore::kRequired, 4, kLabels, "idcr", 0);
  const std::string text = written(table, [&] {
    fill(table);
    double exptime = 12.5;
    // A keyword written before WriteAll comes first in the file, ahead of the lines WriteAll adds
    // itself. The key name is passed through const_cast because a string literal is const and the
    // parameter is not.
    table.WriteKey(const_cast<char*>("EXPTIME"), &exptime, 82);
    table.WriteAll(&list);
  });
  const std::string head =
      "\\float EXPTIME = 12.500000 \n"
      "\\char comment = Output from TESTTOOL, version  2.50\n"
      "\\char Date-Time = ";
  ASSERT_EQ(text.substr(0, head.size()), head);
  // The date changes from run to run, so the text is compared in two parts: up to "Date-Time = ",
  // and from the character after that line's end.
  const size_t date_end = text.find('\n', head.size());
  ASSERT_NE(date_end, std::string::npos);
  // The echoed list entry ends right after its value, while a WriteKey line has a blank before the
  // line end. The list comes after both comment lines and before the column header.
  EXPECT_EQ(text.substr(date_end + 1),
            "\\char comment = pixcore library version  5.10\n"
            "\\float Threshold = 0.800000\n" +
                kHeaderRows + blanks(15) + "1" + blanks(7) + "1.500e+00" + blanks(13) + "abc" +
                blanks(6) + "-2.500e-01\n" + blanks(14) + "-7" + blanks(6) + "-2.000e-03" +
                blanks(16) + blanks(7) + "1.000e+02\n");
}

// Values that the fixed formats would print wider than 16 characters, or
// shorter (NaN): every one must stay in its own column.
TEST_F(PixcoreTableOutput, ColumnsWidenSoEveryCellReadsBackFromItsColumn) {
  // The last column is a marker holding the row number. If an earlier cell ran over its width,
  // this one would shift and its check would fail.
  char const* labels[] = {"n", "x", "t", "after"};
  const std::string long_text(40, 'w');
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    int n;
    double x;
    // The smallest int is written as -2147483647 - 1 because 2147483648 does not fit an int before
    // the minus sign is applied. The 16-character text is one too long for a 16-character column,
    // which also needs a separator.
    std::string t;
  } rows[] = {{2147483647, nan, long_text},
              {-2147483647 - 1, -inf, "short"},
              {1234567890, -1.25e-300, "0123456789abcdef"},
              {5, 1.5e300, ""},
              {6, 0.0, "two\nlines"}};  // a line end would split the row: shown as a blank
  for (int wide : {0, 1}) {
    const std::string path = dir.file("widen" + std::to_string(wide) + ".tbl");
    TableOutputList table(path.c_str(), pixcore::kRequired, 4, labels, "idci", wide);
    const std::string text = written(table, [&] {
      table.Allocate(5);
      for (int r = 0; r < 5; ++r) {
        table.iset(rows[r].n, 0, r);
        table.dset(rows[r].x, 1, r);
        table.sset(rows[r].t.c_str(), 2, r);
        table.iset(r, 3, r);
      }
      table.WriteData();
    });
    // The text column is 41 characters wide in the header rows too.
    EXPECT_NE(text.find("|" + blanks(39) + "t|"), std::string::npos) << text;
    // The 40-character text sets the width: 39 blanks and the one-letter name or type fill 40
    // characters between the bars, and one bar makes 41.
    EXPECT_NE(text.find("|c" + blanks(39) + "|"), std::string::npos) << text;
    TblFileInfo* info = nullptr;
    const int h = tbl_open(path.c_str(), &info);
    ASSERT_GE(h, 0);
    ASSERT_EQ(info->ncols, 4);
    int nrows = 0;
    tbl_numcheck(h, &nrows);
    // Five rows prove that the line end inside the last text did not start a sixth.
    EXPECT_EQ(nrows, 5);
    for (int r = 0; r < 5; ++r) {
      int n = 0;
      EXPECT_EQ(tbl_colval(h, r, 0, TBL_TYPE_INT, &n), 0);
      EXPECT_EQ(n, rows[r].n) << "row " << r;
      int status = 0;
      const std::string x = tbl_colstr(h, r, 1, &status);
      // NaN equals nothing, itself included, so it is checked as text. Zero has its own branch
      // because the last one divides by the expected value. That ratio lets one tolerance serve
      // both 1.5e300 and -1.25e-300. Four significant digits are off by at most 5e-4 of the value,
      // eight by 5e-8, which is within the 1e-7 allowed.
      if (std::isnan(rows[r].x))
        EXPECT_EQ(x, "nan");
      else if (std::isinf(rows[r].x))
        EXPECT_EQ(x, "-inf");
      else if (rows[r].x == 0.0)
        EXPECT_EQ(std::stod(x), 0.0);
      else
        EXPECT_NEAR(std::stod(x) / rows[r].x, 1.0, wide ? 1e-7 : 5e-4) << x;
      const std::string shown = r == 4 ? "two lines" : rows[r].t;
      EXPECT_EQ(std::string(tbl_colstr(h, r, 2, &status)), shown) << "row " << r;
      int after = -1;
      EXPECT_EQ(tbl_colval(h, r, 3, TBL_TYPE_INT, &after), 0);
      EXPECT_EQ(after, r);
    }
    tbl_close(h);
  }
}

TEST_F(PixcoreTableOutput, KeywordLinesOfEveryType) {
  // With no columns and no call to WriteData, the file holds nothing but the keyword lines.
  TableOutputList table(dir.file("keys.tbl").c_str(), pixcore::kRequired, 0, nullptr, "", 0);
  const std::string text = written(table, [&] {
    char value[] = "my.fits";
    short s = -3;
    int i = 512;
    float f = 0.5f;
    double tiny = 1.25e-7;  // "%f" would write 0.000000
    double big = 1e300;     // "%f" would write 301 digits, beyond a keyword line
    table.WriteKey(const_cast<char*>("FILE"), value, 16);
    table.WriteKey(const_cast<char*>("S"), &s, 21);
    table.WriteKey(const_cast<char*>("NAXIS1"), &i, 31);
    table.WriteKey(const_cast<char*>("F"), &f, 42);
    table.WriteKey(const_cast<char*>("TINY"), &tiny, 82);
    table.WriteKey(const_cast<char*>("BIG"), &big, 82);
    // The table was built as required. Lowering its level here makes the unknown type 11 a printed
    // message instead of the end of the run, and verbose must be set for that message to appear.
    // No line for B reaches the file.
    table.essential = pixcore::kOptionalQuiet;
    object::Stat.verbose = 1;
    EXPECT_EQ(captured_stdout([&] { table.WriteKey(const_cast<char*>("B"), &s, 11); }),
              "TESTTOOL: data type is unknown in TableOutput.WriteKey  in " +
                  std::string(table.filename->value) + "\n");
  });
  EXPECT_EQ(text,
            "\\char FILE = my.fits \n\\int S = -3 \n\\int NAXIS1 = 512 \n\\float F = 0.500000 \n"
            "\\float TINY = 1.25e-07 \n\\float BIG = 1e+300 \n");
}

TEST_F(PixcoreTableOutput, SetterChecksAndReduceSize) {
  object::Stat.verbose = 1;
  TableOutputList table(dir.file("set.tbl").c_str(), pixcore::kOptionalQuiet, 4, kLabels, "idcr",
                        0);
  ASSERT_EQ(table.Open("w"), 0);
  // Valid rows are 0 to 99 and valid columns 0 to 3, so row 100 and column 4 below are the first
  // values past the end.
  table.Allocate(100);
  struct Case {
    std::function<void()> call;
    std::string message;
  } cases[] = {
      {[&] { table.dset(1.0, 4, 0); },
       "column requested is greater than the number of columns in the table"},
      {[&] { table.dset(1.0, 0, 0); }, "the data type in this column is not double"},
      {[&] { table.fset(1.0f, 1, 0); }, "the data type in this column is not float"},
      {[&] { table.iset(1, 2, 0); }, "the data type in this column is not integer"},
      {[&] { table.sset("a", 3, 0); }, "the data type in this column is not string"},
      {[&] { table.iset(1, 0, 100); },
       "row requested is greater than the number of row in the column"},
      {[&] { table.sset("a", 2, -1); },
       "row requested is greater than the number of rows in the column"},
  };
  for (const Case& c : cases) {
    // At level 0 the message has no "ERROR: " in front and the run goes on, so all the cases can
    // share one table.
    EXPECT_EQ(captured_stdout(c.call),
              "TESTTOOL: " + c.message + "  in " + table.filename->value + "\n");
  }
  EXPECT_EQ(object::Stat.code, 0u);
  // Shrinking returns the column count and cuts every column to 40 rows. Asking for 200 afterwards
  // is reported and leaves the 40 in place.
  EXPECT_EQ(table.ReduceSize(40), 4);
  EXPECT_EQ(table.columns[2].nrows, 40);
  EXPECT_NE(captured_stdout([&] {
              table.ReduceSize(200);
            }).find("new size requested is greater than the number of rows in the column"),
            std::string::npos);
  EXPECT_EQ(table.columns[0].nrows, 40);
  table.WriteData();
  table.Close();
  const std::string text = read_text_file(table.filename->value);
  // WriteData alone adds no keyword lines, so the file has two header rows and 40 data rows.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + 40);
}

TEST_F(PixcoreTableOutput, LongNamesAndLateColumns) {
  char const* labels[] = {"flux_density_of_source", "b"};
  TableOutputList table(dir.file("names.tbl").c_str(), pixcore::kRequired, 2, labels, "ri", 0);
  // The name is cut twice. The 22-character label is stored as 19 characters, and writing the
  // header cuts it again to the 15 that fit between the bars, which is the message checked below.
  EXPECT_STREQ(table.columns[0].name, "flux_density_of_sou");
  EXPECT_EQ(std::string(table.columns[0].name).size(), 19u);
  char const* d[] = {"Out_Table", "o", "TSTOUT"};
  TableOutputList late(d, pixcore::kRequired, 3, 0);
  // This constructor gets neither labels nor types, so the file name must be set before Open and
  // each column through InitializeColumn. Columns can be set up after Allocate and in any order: 2
  // comes before 0 here.
  late.filename->set_value(dir.file("late.tbl").c_str());
  std::string printed;
  const std::string text = written(late, [&] {
    late.Allocate(1);
    late.InitializeColumn(const_cast<char*>("z"), 'i', 2);
    late.InitializeColumn(const_cast<char*>("a"), 'd', 0);
    late.iset(3, 2, 0);
    late.dset(0.5, 0, 0);
    printed = captured_stdout([&] {
      table.Open("w");
      table.WriteData();
    });
    late.WriteData();
  });
  EXPECT_NE(printed.find("column label flux_density_of_sou is longer than 15 characters, will be "
                         "truncated to flux_density_of\n"),
            std::string::npos);
  // Column 1 never got a type: it is left out of every row.
  EXPECT_EQ(text, "|" + blanks(14) + "a|" + blanks(14) + "z|\n|d" + blanks(14) + "|i" + blanks(14) +
                      "|\n" + blanks(7) + "5.000e-01" + blanks(15) + "3\n");
}

TEST_F(PixcoreTableOutput, ConstructorReportsAndNotOpenFile) {
  const std::string path = dir.file("bad.tbl");
  char const* labels[] = {"a", "b"};
  // EXPECT_EXIT matches only stderr, so dup2 sends stdout there. The fflush before it keeps text
  // already buffered out of the match.
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(2, 1);
        TableOutputList t(path.c_str(), pixcore::kRequired, 2, labels, "dx", 0);
      },
      ::testing::ExitedWithCode(0x51),
      literal("type x in the constructor for " + path + " is unknown\n"));
  char const* few[] = {"a", nullptr};
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(2, 1);
        TableOutputList t(path.c_str(), pixcore::kRequired, 2, few, "dd", 0);
      },
      ::testing::ExitedWithCode(0x5E),
      literal("not enough column labels, the constructor for " + path + " asks for 2 labels\n"));
  // The constructor succeeds here. What ends the run is WriteData without an Open before it.
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(2, 1);
        TableOutputList t(path.c_str(), pixcore::kRequired, 2, labels, "dd", 0);
        t.WriteData();
      },
      ::testing::ExitedWithCode(0x54),
      literal("ERROR: TESTTOOL: trying to write into file that isn't open  in " + path + "\n"));
  // An optional table that was not given does nothing at all.
  char const* d[] = {"Out_Table", "o", "TSTOUT"};
  // The table is built from a parameter description and no file name is set, so Open fails. Each
  // later call must then return quietly, without setting the status code.
  TableOutputList absent(d, pixcore::kOptionalQuiet, 2, labels, "dd", 0);
  EXPECT_NE(absent.Open("w"), 0);
  absent.Allocate(3);
  absent.dset(1.0, 0, 0);
  absent.WriteAll();
  EXPECT_EQ(object::Stat.code, 0u);
}

}  // namespace
