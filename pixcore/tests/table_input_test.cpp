// TableInput and TableInputList on tables written by the test fixtures:
// keywords in three forms, labelled and full column lists, long names,
// case-insensitive column lookup and the order of the getters' checks at
// the essential levels 0 and 2.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "pixcore/table_input.h"
#include "pixcore/tests/test_support.h"
#include "synth/tarn_tables.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

using pixcore::object;
using pixcore::TableInput;
using pixcore::TableInputList;
using pixcore_test::captured_stdout;
using pixcore_test::literal;
using skyweave::synth::TarnRow;
using skyweave::synth::TarnTableSpec;
using skyweave::synth::TempDir;

namespace {

const std::string kLongName = "a_rather_long_column_name_of_source";
const std::string kLongValue(200, 'v');

class PixcoreTableInput : public pixcore_test::PixcoreTest {
 protected:
  TempDir dir;
  std::string path;

  void SetUp() override {
    PixcoreTest::SetUp();
    TarnTableSpec spec;
    spec.keyword_lines = {"\\int NAXIS1 = 512", "\\float CDELT1 = 0.0016666 / degrees",
                          "\\char OBJECT = 'M 31'", "\\char LONGKEY = " + kLongValue};
    spec.columns = {{"y", 0, "int"},
                    {"x", 0, "real"},
                    {"flux", 0, "double"},
                    {"label", 0, "char"},
                    {kLongName, 0, "int"}};
    spec.rows = {TarnRow{"1", "0.5", "1.25e3", "star a", "10"},
                 TarnRow{"2", "-1.5", "1.5D-02", "star b", "20"}, TarnRow{"", "", "", "", ""}};
    path = skyweave::synth::write_tarn_table(dir, "in.tbl", spec);
  }
};

TEST_F(PixcoreTableInput, KeywordsInThreeFormsAndHaveKey) {
  TableInput table(path.c_str(), pixcore::kOptionalQuiet);
  ASSERT_EQ(table.Open("r"), 0);
  int naxis1 = 0;
  double cdelt1 = 0.0;
  char object_name[pixcore::kTableKeyValueSize];
  EXPECT_EQ(table.ReadKey("NAXIS1", &naxis1), 0);
  EXPECT_EQ(naxis1, 512);
  EXPECT_EQ(table.ReadKey("CDELT1", &cdelt1), 0);
  EXPECT_DOUBLE_EQ(cdelt1, 0.0016666);
  EXPECT_EQ(table.ReadKey("OBJECT", object_name), 0);
  EXPECT_STREQ(object_name, "M 31");
  // A value longer than the caller's buffer is cut to it; the whole value
  // (200 characters) fits the keyword buffer.
  char whole[pixcore::kTableKeyValueSize];
  char small[10];
  std::memset(small, 'x', sizeof small);
  EXPECT_EQ(table.ReadKey("LONGKEY", whole), 0);
  EXPECT_EQ(std::string(whole), kLongValue);
  EXPECT_EQ(table.ReadKey("LONGKEY", small), 0);
  EXPECT_EQ(std::string(small), kLongValue.substr(0, 9));
  EXPECT_EQ(table.HaveKey("NAXIS1"), 1);
  object::Stat.verbose = 1;
  EXPECT_EQ(captured_stdout([&] { EXPECT_EQ(table.HaveKey("MISSING"), 0); }), "");
  // A missing keyword at level 0: reported with -v only, " " and 0 given.
  const std::string printed = captured_stdout([&] {
    EXPECT_EQ(table.ReadKey("MISSING", whole), 0x480047);
    EXPECT_EQ(table.ReadKey("MISSING", &naxis1), 0x480047);
  });
  EXPECT_STREQ(whole, " ");
  EXPECT_EQ(naxis1, 0);
  EXPECT_NE(printed.find("TESTTOOL: couldn't read  MISSING in " + path + "\n"), std::string::npos)
      << printed;
  EXPECT_EQ(object::Stat.code, 0u);
  table.Close();
  EXPECT_EQ(table.handle, -1);
  EXPECT_EQ(captured_stdout([&] { EXPECT_EQ(table.HaveKey("NAXIS1"), 0); }),
            "TESTTOOL: trying to read file that isn't open  in " + path + "\n");
}

TEST_F(PixcoreTableInput, RequiredKeywordMissingOrWrongModeEndsTheRun) {
  EXPECT_EXIT(
      {
        TableInput table(path.c_str(), pixcore::kRequired);
        table.Open("r");
        std::fflush(stdout);
        dup2(2, 1);
        char value[pixcore::kTableKeyValueSize];
        table.ReadKey("MISSING", value);
      },
      ::testing::ExitedWithCode(0x47),
      literal("ERROR: TESTTOOL: couldn't read  MISSING in " + path + "\n"));
  EXPECT_EXIT(
      {
        TableInput table(path.c_str(), pixcore::kOptionalQuiet);  // raised to 2 by the wrong mode
        std::fflush(stdout);
        dup2(2, 1);
        table.Open("w");
      },
      ::testing::ExitedWithCode(0x55),
      literal("ERROR: TESTTOOL: TableInput should be opened in the READ mode  in " + path + "\n"));
  const std::string missing = dir.file("missing.tbl");
  TableInput quiet(missing.c_str(), pixcore::kOptionalQuiet);
  EXPECT_EQ(quiet.Open("r"), 0x2B0046);
  EXPECT_EQ(quiet.handle, -1);
}

TEST_F(PixcoreTableInput, EveryColumnListTypesNamesAndValues) {
  TableInputList table(path.c_str(), pixcore::kRequired, 0, nullptr);
  ASSERT_EQ(table.Open("r"), 0);
  ASSERT_EQ(table.CountAndAllocate(), 5);
  EXPECT_EQ(table.getNumberRows(), 3);
  EXPECT_EQ(table.columns[0].type, 31);
  EXPECT_EQ(table.columns[1].type, 42);
  EXPECT_EQ(table.columns[2].type, 82);
  EXPECT_EQ(table.columns[3].type, 16);
  EXPECT_STREQ(table.columns[4].name, kLongName.substr(0, 19).c_str());
  table.ReadData();
  EXPECT_EQ(table.iget(0, 1), 2);
  EXPECT_FLOAT_EQ(table.fget(1, 1), -1.5f);
  EXPECT_DOUBLE_EQ(table.dget(2, 0), 1250.0);
  EXPECT_DOUBLE_EQ(table.dget(2, 1), 0.015);  // exponent written with D
  char text[pixcore::kTextSlotSize];
  table.sget(text, 3, 1);
  EXPECT_STREQ(text, "star b");
  // The long-named column is found by its whole name, though its record
  // holds 19 characters of it.
  EXPECT_EQ(table.iget(4, 1), 20);
  EXPECT_EQ(table.HaveColumn(kLongName.c_str()), 4);
  // Empty cells without a nulls row read as zeros and empty texts.
  EXPECT_EQ(table.iget(0, 2), 0);
  EXPECT_EQ(table.fget(1, 2), 0.0f);
  table.sget(text, 3, 2);
  EXPECT_STREQ(text, "");
}

// A wide table: every column of 5,000 gets its own values, each column found
// once by name, and a name used twice reads its first column, in the
// every-column list as in a labelled one.
TEST_F(PixcoreTableInput, WideTableReadsEveryColumnAndTheFirstOfARepeatedName) {
  constexpr int kCols = 5000;
  TarnTableSpec spec = skyweave::synth::tarn_numeric_table(2, kCols);
  spec.columns[kCols - 1].name = "c7";  // the last column repeats the name of column 7
  const std::string wide = skyweave::synth::write_tarn_table(dir, "wide.tbl", spec);
  TableInputList every(wide.c_str(), pixcore::kRequired, 0, nullptr);
  ASSERT_EQ(every.Open("r"), 0);
  ASSERT_EQ(every.CountAndAllocate(), kCols);
  every.ReadData();
  for (int c = 0; c < kCols - 1; ++c) {
    ASSERT_EQ(every.iget(c, 0), c) << c;
    ASSERT_EQ(every.iget(c, 1), kCols + c) << c;
  }
  EXPECT_EQ(every.iget(kCols - 1, 1), kCols + 7);
  char const* labels[] = {"c4998", "c7", "c0"};
  TableInputList named(wide.c_str(), pixcore::kRequired, 3, labels);
  ASSERT_EQ(named.Open("r"), 0);
  named.CountAndAllocate();
  named.ReadData();
  EXPECT_EQ(named.iget(0, 1), kCols + 4998);
  EXPECT_EQ(named.iget(1, 1), kCols + 7);
  EXPECT_EQ(named.iget(2, 0), 0);
}

TEST_F(PixcoreTableInput, LabelledListLoadsEachLabelsOwnColumn) {
  char const* labels[] = {"x", "y", "FLUX"};
  object::Stat.verbose = 1;
  TableInputList table(path.c_str(), pixcore::kOptionalQuiet, 3, labels);
  ASSERT_EQ(table.Open("r"), 0);
  const std::string printed = captured_stdout([&] { EXPECT_EQ(table.CountAndAllocate(), 3); });
  // Lookups in the table are exact: FLUX is not flux.
  EXPECT_NE(printed.find("TESTTOOL: couldn't find column FLUX in " + path), std::string::npos)
      << printed;
  // Whichever operation loads first, each label gets its own column.
  EXPECT_EQ(table.iget(1, 0), 1);
  EXPECT_FLOAT_EQ(table.fget(0, 0), 0.5f);
  table.ReadData();
  EXPECT_FLOAT_EQ(table.fget(0, 1), -1.5f);
  EXPECT_EQ(table.iget(1, 1), 2);
  // HaveColumn ignores case.
  EXPECT_EQ(table.HaveColumn("X"), 0);
  EXPECT_EQ(table.HaveColumn("flux"), 2);
  EXPECT_EQ(table.HaveColumn("label"), -1);

  char const* long_label[] = {kLongName.c_str()};
  TableInputList by_long_label(path.c_str(), pixcore::kRequired, 1, long_label);
  ASSERT_EQ(by_long_label.Open("r"), 0);
  by_long_label.CountAndAllocate();
  EXPECT_EQ(by_long_label.iget(0, 0), 10);
}

// Each row of `cases` breaks the checks from a given one on; the first
// broken check decides the message, at level 0 as at level 2.
struct GetterCase {
  const char* what;
  std::function<void(TableInputList&)> call;
  std::string message;
  int exit_status;
};

std::vector<GetterCase> getter_cases() {
  return {
      {"closed, bad column, bad type, bad row",
       [](TableInputList& t) {
         t.Close();
         t.fget(7, 99);
       },
       "trying to read file that isn't open", 0x53},
      {"bad column, bad type, bad row", [](TableInputList& t) { t.fget(7, 99); },
       "column requested is greater than the number of columns in the table", 0x49},
      {"bad type, bad row", [](TableInputList& t) { t.fget(0, 99); },
       "the data type in this column is not float", 0x55},
      {"double on a float column", [](TableInputList& t) { t.dget(1, 0); },
       "the data type in this column is not double", 0x55},
      {"int on a text column", [](TableInputList& t) { t.iget(3, 0); },
       "the data type in this column is not integer", 0x55},
      {"bad row", [](TableInputList& t) { t.iget(0, 3); },
       "row requested is greater than the number of row in the column", 0x49},
      {"rows when closed",
       [](TableInputList& t) {
         t.Close();
         t.getNumberRows();
       },
       "trying to read file that isn't open", 0x53},
  };
}

TEST_F(PixcoreTableInput, GetterErrorOrderAtLevelZero) {
  object::Stat.verbose = 1;
  for (const GetterCase& c : getter_cases()) {
    TableInputList table(path.c_str(), pixcore::kOptionalQuiet, 0, nullptr);
    ASSERT_EQ(table.Open("r"), 0);
    table.CountAndAllocate();
    EXPECT_EQ(captured_stdout([&] { c.call(table); }),
              "TESTTOOL: " + c.message + "  in " + path + "\n")
        << c.what;
  }
  TableInputList table(path.c_str(), pixcore::kOptionalQuiet, 0, nullptr);
  table.Open("r");
  table.CountAndAllocate();
  EXPECT_EQ(table.iget(0, 3), 0);
  EXPECT_EQ(table.fget(0, 0), 0.0f);
  char text[pixcore::kTextSlotSize] = "kept";
  table.sget(text, 0, 0);
  EXPECT_STREQ(text, "kept");
  EXPECT_EQ(object::Stat.code, 0u);
}

TEST_F(PixcoreTableInput, GetterErrorOrderAtLevelTwo) {
  for (const GetterCase& c : getter_cases()) {
    EXPECT_EXIT(
        {
          TableInputList table(path.c_str(), pixcore::kRequired, 0, nullptr);
          table.Open("r");
          table.CountAndAllocate();
          std::fflush(stdout);
          dup2(2, 1);
          c.call(table);
          std::exit(0);
        },
        ::testing::ExitedWithCode(c.exit_status),
        literal("ERROR: TESTTOOL: " + c.message + "  in " + path + "\n"))
        << c.what;
  }
}

TEST_F(PixcoreTableInput, OptionalTableNotGivenDoesNothing) {
  char const* d[] = {"PRF_Table", "prf", "TSTPRF"};
  TableInputList table(d, pixcore::kOptionalQuiet, 0, nullptr);
  EXPECT_EQ(table.Open("r"), -1);
  EXPECT_EQ(table.CountAndAllocate(), -1);
  EXPECT_EQ(table.getNumberRows(), -1);
  EXPECT_EQ(table.HaveColumn("x"), -1);
  EXPECT_EQ(table.HaveKey("NAXIS1"), 0);
  EXPECT_EQ(table.iget(0, 0), 0);
  table.ReadData();
  EXPECT_EQ(object::Stat.code, 0u);
}

TEST_F(PixcoreTableInput, MissingLabelsAndUnreadableCells) {
  char const* few[] = {"x", nullptr};
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(2, 1);
        TableInputList t(path.c_str(), pixcore::kRequired, 2, few);
      },
      ::testing::ExitedWithCode(0x5E),
      literal("not enough column labels, the constructor asks for 2 labels\n"));
  // A cell that is no number in an int column stops the load.
  TarnTableSpec bad;
  bad.columns = {{"n", 0, "int"}};
  bad.rows = {TarnRow{"1"}, TarnRow{"12.5"}};
  const std::string bad_path = skyweave::synth::write_tarn_table(dir, "bad.tbl", bad);
  EXPECT_EXIT(
      {
        TableInputList t(bad_path.c_str(), pixcore::kRequired, 0, nullptr);
        t.Open("r");
        t.CountAndAllocate();
        std::fflush(stdout);
        dup2(2, 1);
        t.iget(0, 0);
      },
      ::testing::ExitedWithCode(0x40),
      literal("ERROR: TESTTOOL: not enough rows in column n in " + bad_path + "\n"));
  // A value across a bar is refused by the reader, with its row, never
  // read as two shifted cells.
  const std::string crossing = dir.file("crossing.tbl");
  skyweave::synth::write_text_file(crossing, "|a   |b   |\n|int |int |\n 1    2\n 12345678\n");
  EXPECT_EXIT(
      {
        TableInputList t(crossing.c_str(), pixcore::kRequired, 0, nullptr);
        t.Open("r");
        t.CountAndAllocate();
        std::fflush(stdout);
        dup2(2, 1);
        t.iget(1, 0);
      },
      ::testing::ExitedWithCode(0x40),
      literal("Error in reading input file " + crossing +
              ": a value crosses a column bar in data row 2\nERROR: TESTTOOL: not enough rows in "
              "column b in " +
              crossing + "\n"));
}

}  // namespace
