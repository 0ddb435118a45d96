// Images stored as tables: TableOutputImage -> TableInputImage round trips
// (float and int pixels, square and not), the exact header rows, fields
// that stay inside their columns, and the reader's reports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "pixcore/table_image.h"
#include "pixcore/tests/test_support.h"
#include "support/table/tarn.h"
#include "synth/tarn_tables.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

using pixcore::object;
using pixcore::TableInputImage;
using pixcore::TableOutputImage;
using pixcore_test::captured_stdout;
using pixcore_test::literal;
using skyweave::synth::read_text_file;
using skyweave::synth::TarnRow;
using skyweave::synth::TarnTableSpec;
using skyweave::synth::TempDir;

namespace {

// Writes images as text tables, reads them back and checks both the pixels and the exact file
// text. Each table has one row per X position, a leading Row column and one column per Y position,
// with the sizes in keyword lines. The writing side goes through Allocate, the pixel buffer, Open
// and WriteAll; the reading side through Open, ReadImage and haveData. Faulty tables are built
// from specs to provoke the reader's messages, and the writer's refusals run in child processes
// because they end the run.
std::string blanks(size_t n) { return std::string(n, ' '); }

class PixcoreTableImage : public pixcore_test::PixcoreTest {
 protected:
  TempDir dir;

  // Writes nx x ny pixels of `type` (values[i] converted) as a table.
  std::string write_image(const std::string& name, int type, int nx, int ny,
                          const std::vector<double>& values) {
    // Returns the path. The output object is destroyed on return, before a caller reads the file.
    const std::string path = dir.file(name);
    TableOutputImage out(path.c_str(), type, pixcore::kRequired);
    out.Allocate(nx, ny);
    for (int i = 0; i < nx * ny; ++i) {
      // Allocate is given no type, so the one passed to the constructor decides which buffer has
      // to be filled here. Type 21 takes the default branch.
      switch (type) {
        case 82:
          out.ddata[i] = values[i];
          break;
        case 42:
          out.fdata[i] = static_cast<float>(values[i]);
          break;
        case 31:
          out.idata[i] = static_cast<int>(values[i]);
          break;
        default:
          out.sdata[i] = static_cast<short>(values[i]);
          break;
      }
    }
    // Open has to come between filling and writing: WriteAll on an image that is not open ends the
    // run for a required object.
    EXPECT_EQ(out.Open("w"), 0);
    out.WriteAll();
    return path;
  }
};

// Values with negatives, large and small magnitudes and (for float types)
// NaN and a three-digit exponent, which the fixed fields of the format
// cannot show without care.
std::vector<double> sample_values(int n, bool integer) {
  std::vector<double> v;
  for (int i = 0; i < n; ++i) {
    // Every third value is negative and the exponent cycles from -3 to 3. For i = 1 this gives 1.5
    // * 10^-2 = 0.015.
    double x = (i % 3 == 0 ? -1.0 : 1.0) * (i + 0.5) * std::pow(10.0, i % 7 - 3);
    // Signs alternate here, so i = 2 gives 2469134 and i = 3 gives -3703701.
    if (integer) x = (i % 2 ? -1 : 1) * (i * 1234567 % 2000000000);
    v.push_back(x);
  }
  // Indexes 4 and 5 are replaced, so at least six values are needed; the 3 x 2 image has exactly
  // six.
  if (!integer && n > 5) {
    v[4] = std::numeric_limits<double>::quiet_NaN();
    v[5] = -1.5e-40;  // a float subnormal; a double keeps it
  }
  return v;
}

TEST_F(PixcoreTableImage, RoundTripsToFourSignificantDigits) {
  struct Case {
    int type, nx, ny;
  } cases[] = {{42, 3, 2}, {42, 12, 12}, {82, 3, 2},  {82, 12, 12},
               {31, 3, 2}, {31, 12, 12}, {21, 12, 12}};
  // The 3 x 2 size would expose swapped dimensions, and 12 x 12 reaches column names with two
  // digits.
  for (const Case& c : cases) {
    const bool integer = c.type == 31 || c.type == 21;
    std::vector<double> values = sample_values(c.nx * c.ny, integer);
    if (c.type == 21) {
      // Brings the values into the range of a short and keeps their sign: -1234567 becomes -18567.
      for (double& v : values) v = std::fmod(v, 32000.0);
    }
    const std::string name = "img" + std::to_string(c.type) + "_" + std::to_string(c.nx) + ".tbl";
    const std::string path = write_image(name, c.type, c.nx, c.ny, values);
    TableInputImage in(path.c_str(), pixcore::kRequired);
    ASSERT_EQ(in.Open("r"), 0);
    in.ReadImage();
    ASSERT_TRUE(in.haveData());
    // The reader delivers floats in fdata whatever type was written.
    EXPECT_EQ(in.data_type, 42);
    EXPECT_EQ(in.getX(), c.nx);
    EXPECT_EQ(in.getY(), c.ny);
    for (int i = 0; i < c.nx * c.ny; ++i) {
      // Rounded to float first, because large integers lose digits in the same way on reading. The
      // integer cases can then be compared exactly.
      const float expected = static_cast<float>(values[i]);
      const float actual = in.fdata[i];
      if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << name << " pixel " << i;
      } else if (integer) {
        EXPECT_EQ(actual, expected) << name << " pixel " << i;
      } else {
        // Four significant digits are off by at most half a unit in the last place, which is 5e-4
        // relative to a leading digit of 1. The tiny absolute term is of the order of the smallest
        // float step.
        EXPECT_LE(std::fabs(actual - expected), 5e-4 * std::fabs(expected) + 1e-45)
            << name << " pixel " << i << ": " << actual << " vs " << expected;
      }
    }
    // The support reader sees the sizes and every value in its own column.
    TblFileInfo* info = nullptr;
    const int h = tbl_open(path.c_str(), &info);
    ASSERT_GE(h, 0);
    // One column per Y position plus the Row column.
    EXPECT_EQ(info->ncols, c.ny + 1);
    char value[kTblKeyTextSize];
    int k = 0;
    tbl_keyval(h, "X_size", value, &k);
    EXPECT_STREQ(value, std::to_string(c.nx).c_str());
    tbl_keyval(h, "Y_size", value, &k);
    EXPECT_STREQ(value, std::to_string(c.ny).c_str());
    int n = 0;
    tbl_numcheck(h, &n);
    EXPECT_EQ(n, c.nx);
    int row_number = -1;
    // Row numbers count from 0, so the last row holds X_size - 1.
    EXPECT_EQ(tbl_colval(h, c.nx - 1, 0, TBL_TYPE_INT, &row_number), 0);
    EXPECT_EQ(row_number, c.nx - 1);
    tbl_close(h);
  }
}

TEST_F(PixcoreTableImage, HeaderRowsAndFieldsOfTheTableForm) {
  // One row of twelve columns. The bar of Col0 is at offset 7 and each column is 13 wide; the
  // first field covers offsets 8 to 20, so its last blank falls under the next bar and the digits
  // stay between the bars.
  const std::string path = write_image("twelve.tbl", 42, 1, 12, std::vector<double>(12, -0.5));
  const std::string text = read_text_file(path);
  std::string names = "|Row   ";
  for (int c = 0; c < 10; ++c) names += "|  Col" + std::to_string(c) + blanks(6);
  names += "|  Col10" + blanks(5) + "|  Col11" + blanks(5) + "|\n";
  std::string types = "|  r   ";
  for (int c = 0; c < 12; ++c) types += "|  r" + blanks(9);
  types += "|\n";
  std::string row = "    0   ";
  for (int c = 0; c < 12; ++c) row += " -5.000e-01  ";
  row += "\n";
  EXPECT_NE(text.find("\\int X_size = 1\n\\int Y_size = 12\n" + names + types + row),
            std::string::npos)
      << text;

  // Int fields take the 13 characters of their columns too.
  const std::string ints = write_image("ints.tbl", 31, 1, 3, {5, -2147483647 - 1, 70000});
  const std::string int_text = read_text_file(ints);
  EXPECT_NE(
      int_text.find("    0   " + blanks(10) + "5  " + "-2147483648  " + blanks(6) + "70000  \n"),
      std::string::npos)
      << int_text;
}

TEST_F(PixcoreTableImage, ReaderReportsMissingSizesColumnsAndRows) {
  // The reader is opened at the quiet level, where reports print only with verbose on.
  object::Stat.verbose = 1;
  // Each table breaks one expectation: a missing Y_size, fewer columns or rows than the sizes
  // announce, a zero size, a product of 65536 * 65536 = 2^32 that does not fit an int, and a cell
  // that is not a number. The last gives the same message as a column that is too short.
  struct Case {
    std::vector<std::string> keys;
    std::vector<skyweave::synth::TarnColumnSpec> columns;
    std::vector<TarnRow> rows;
    std::string message;
  } cases[] = {
      {{"\\int X_size = 1"},
       {{"Row"}, {"Col0"}},
       {TarnRow{"0", "1"}},
       "couldn't read keyvalue  in "},
      {{"\\int X_size = 1", "\\int Y_size = 2"},
       {{"Row"}, {"Col0"}},
       {TarnRow{"0", "1"}},
       "couldn't read a column Col1 in "},
      {{"\\int X_size = 2", "\\int Y_size = 1"},
       {{"Row"}, {"Col0"}},
       {TarnRow{"0", "1"}},
       "not enough data Col0 in "},
      {{"\\int X_size = 0", "\\int Y_size = 1"},
       {{"Row"}, {"Col0"}},
       {TarnRow{"0", "1"}},
       "table image size is not valid: X_size = 0, Y_size = 1 in "},
      {{"\\int X_size = 65536", "\\int Y_size = 65536"},
       {{"Row"}, {"Col0"}},
       {TarnRow{"0", "1"}},
       "table image size is not valid: X_size = 65536, Y_size = 65536 in "},
      {{"\\int X_size = 1", "\\int Y_size = 1"},
       {{"Row"}, {"Col0"}},
       {TarnRow{"0", "x"}},
       "not enough data Col0 in "},
  };
  int index = 0;
  for (const Case& c : cases) {
    TarnTableSpec spec;
    spec.keyword_lines = c.keys;
    spec.columns = c.columns;
    spec.rows = c.rows;
    const std::string path =
        skyweave::synth::write_tarn_table(dir, "bad" + std::to_string(index++) + ".tbl", spec);
    TableInputImage in(path.c_str(), pixcore::kOptionalQuiet);
    ASSERT_EQ(in.Open("r"), 0);
    const std::string printed = captured_stdout([&] { in.ReadImage(); });
    EXPECT_EQ(printed, "TESTTOOL: " + c.message + path + "\n");
    // A failed read must not leave a partly filled image behind.
    EXPECT_FALSE(in.haveData()) << c.message;
  }
  // An empty cell without a nulls row reads as 0.0.
  TarnTableSpec empty;
  empty.keyword_lines = {"\\int X_size = 1", "\\int Y_size = 2"};
  empty.columns = {{"Row"}, {"Col0", 8}, {"Col1", 8}};
  empty.rows = {TarnRow{"0", "", "2.5"}};
  const std::string path = skyweave::synth::write_tarn_table(dir, "empty.tbl", empty);
  // Required this time, so an error report about the empty cell would end the test run instead of
  // passing unnoticed.
  TableInputImage in(path.c_str(), pixcore::kRequired);
  in.Open("r");
  in.ReadImage();
  ASSERT_TRUE(in.haveData());
  EXPECT_EQ(in.fdata[0], 0.0f);
  EXPECT_EQ(in.fdata[1], 2.5f);
  EXPECT_EQ(object::Stat.code, 0u);
}

TEST_F(PixcoreTableImage, WriterRefusesImagesItCannotWriteWhole) {
  // The refusals are an unsupported type, a Y size one above the limit of 10000 columns, and
  // writing without Open. Each has its own exit status.
  const std::string path = dir.file("refused.tbl");
  EXPECT_EXIT(
      {
        TableOutputImage out(path.c_str(), 11, pixcore::kRequired);
        out.Allocate(2, 2);
        out.Open("w");
        std::fflush(stdout);
        dup2(2, 1);
        out.WriteImage();
      },
      ::testing::ExitedWithCode(0x51),
      literal("ERROR: TESTTOOL: unknown data type writing table image  in " + path));
  EXPECT_EXIT(
      {
        TableOutputImage out(path.c_str(), 42, pixcore::kRequired);
        out.Allocate(1, 10001);
        out.Open("w");
        std::fflush(stdout);
        dup2(2, 1);
        out.WriteImage();
      },
      ::testing::ExitedWithCode(0x49),
      literal("ERROR: TESTTOOL: number of columns > 10000 is absurd  in " + path));
  EXPECT_EXIT(
      {
        TableOutputImage out(path.c_str(), 42, pixcore::kRequired);
        out.Allocate(2, 2);
        std::fflush(stdout);
        dup2(2, 1);
        out.WriteAll();
      },
      ::testing::ExitedWithCode(0x40),
      literal("ERROR: TESTTOOL: trying to read file that isn't open  in " + path));
  // Nothing but the header keywords of the refused image was written.
  object::Stat.verbose = 1;
  // At the quiet level the refusal returns, so the file can be examined. It must be empty, which
  // means the type is checked before anything is written.
  TableOutputImage quiet(path.c_str(), 11, pixcore::kOptionalQuiet);
  quiet.Allocate(2, 2);
  ASSERT_EQ(quiet.Open("w"), 0);
  quiet.WriteImage();
  // Closed before reading, so that text still buffered would show up in the comparison.
  quiet.Close();
  EXPECT_EQ(read_text_file(path), "");
}

}  // namespace
