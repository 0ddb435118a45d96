// Writing TARN tables: the written layout, the writer's checks, linked
// copies, in-place update, and write -> read round trips.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/output/output_file.h"
#include "support/table/tarn.h"
#include "support/table/tests/tarn_test_util.h"
#include "tests/support/program_limits.h"

using skyweave::synth::read_text_file;
using skyweave::synth::TarnRow;
using skyweave::synth::TarnTableSpec;
using skyweave::synth::TempDir;
using skyweave::synth::write_text_file;
using tarn_test::cell;
using tarn_test::dval;
using tarn_test::ival;
using tarn_test::open_text;
using tarn_test::rows_of;
using tarn_test::Table;

namespace {

int add_col(int h, const char* name, const char* type, int width, int prec, const char* unit = "",
            const char* null = "", double scale = 1.0, double zero = 0.0) {
  int col = -1;
  EXPECT_EQ(tbl_setcol(h, name, type, unit, null, scale, zero, width, prec, &col), 0) << name;
  return col;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t lf = text.find('\n', at);
    lines.push_back(text.substr(at, lf - at));
    at = lf + 1;
  }
  return lines;
}

// Input table of 5 rows: id (width 4), ra (width 8), name (width 6).
std::string input_text() {
  TarnTableSpec spec;
  spec.keyword_lines = {"\\char ORIGIN = 'survey'", "\\ a comment", "\\int NROWS = 5"};
  spec.columns = {{"id", 4, "int"}, {"ra", 8, "double", "deg"}, {"name", 6, "char"}};
  spec.header_rows = 2;
  for (int r = 0; r < 5; ++r) {
    char ra[16];
    std::snprintf(ra, sizeof ra, "%.1f", 10.5 * r);
    spec.rows.push_back(TarnRow{std::to_string(r + 1), ra, "s" + std::to_string(r)});
  }
  return skyweave::synth::tarn_table_text(spec);
}

}  // namespace

TEST(TarnWriter, GoldenFile) {
  TempDir dir;
  std::string path = dir.file("g.tbl");
  skyweave::forget_output_files();  // each table written here is a run of its own
  Table out(tbl_openw(path.c_str()));
  ASSERT_GE(out.h(), 0);
  int h = out.h();
  add_col(h, "id", "int", 4, 0);
  add_col(h, "flux", "double", 12, 3);
  add_col(h, "mag", "real", 8, 2);
  add_col(h, "name", "char", 6, 0);
  EXPECT_EQ(tbl_setkey(h, "NAXIS1", "i", 512), 0);
  EXPECT_EQ(tbl_setkey(h, "CDELT1", "d", 0.5), 0);
  EXPECT_EQ(tbl_setkey(h, "OBJECT", "c", "M31"), 0);
  EXPECT_EQ(tbl_setkey(h, "HISTORY", "c", "made by test"), 0);
  int ids[] = {1, 2};
  double flux[] = {1.5, -2e-3};
  float mag[] = {-3.25f, 10.0f};
  const char* names[] = {"alpha", "b"};
  EXPECT_EQ(tbl_setcolval_i(h, 0, "i", 2, ids), 0);
  EXPECT_EQ(tbl_setcolval_f(h, 1, "d", 2, flux), 0);
  EXPECT_EQ(tbl_setcolval_f(h, 2, "r", 2, mag), 0);
  EXPECT_EQ(tbl_setcolval_s(h, 3, "c", 2, names), 0);
  ASSERT_EQ(tbl_write(h), 0);
  out.close();
  EXPECT_EQ(read_text_file(path),
            "\\int NAXIS1 = 512\n"
            "\\float CDELT1 = 0.500000\n"
            "\\char OBJECT = M31\n"
            "\\char HISTORY made by test\n"
            "|id  |flux        |mag     |name  |\n"
            "|int |double      |real    |char  |\n"
            " 1    1.500e+00    -3.25    alpha  \n"
            " 2    -2.000e-03   10.00    b      \n");
}

TEST(TarnWriter, ColumnAndValueChecks) {
  TempDir dir;
  Table out(tbl_openw(dir.file("c.tbl").c_str()));
  int h = out.h();
  ASSERT_GE(h, 0);
  int col = -1;
  EXPECT_EQ(tbl_setcol(h, "d1", "  d ", "", "", 1, 0, 8, 2, &col), 0);
  EXPECT_EQ(col, 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(tbl_setcol(h, "bad", "X", "", "", 1, 0, 8, 2, &col), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unknown data type\n");
  EXPECT_EQ(col, 0);
  add_col(h, "twelve_chars", "i", 5, 0);
  add_col(h, "wide", "c", 2000, 0);
  add_col(h, "zs", "f", 8, 2, "", "", 0.0, 0.0);
  TblColInfo ci{};
  ASSERT_EQ(tbl_colinfo(h, 1, &ci), 0);
  EXPECT_EQ(ci.width, 12);
  ASSERT_EQ(tbl_colinfo(h, 2, &ci), 0);
  EXPECT_EQ(ci.width, 800);
  ASSERT_EQ(tbl_colinfo(h, 3, &ci), 0);
  EXPECT_STREQ(ci.scale, "1.000000");
  std::string longname(900, 'n');
  testing::internal::CaptureStdout();
  EXPECT_EQ(tbl_setcol(h, longname.c_str(), "i", "", "", 1, 0, 4, 0, &col), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("is greater than the max allowable length"),
            std::string::npos);
  ASSERT_EQ(tbl_colinfo(h, col, &ci), 0);
  EXPECT_EQ(std::string(ci.name).size(), 799u);
  testing::internal::CaptureStdout();
  EXPECT_EQ(tbl_setcol(h, "a|b", "i", "", "", 1, 0, 4, 0, &col), -1);  // would split the column
  testing::internal::GetCapturedStdout();

  std::vector<double> ten(10, 1.0), eleven(11, 2.0);
  EXPECT_EQ(tbl_setcolval_f(h, 0, "d", 10, ten.data()), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(tbl_setcolval_f(h, 0, "d", 11, eleven.data()), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Inconsistent no of elements for output columns\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(tbl_setcolval_f(h, 0, "real", 10, ten.data()), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "data type is not the column data type\n");
  std::vector<int> ints(10, 3);
  EXPECT_EQ(tbl_setcolval_f(h, 1, "i", 10, ints.data()), TBL_BADTYPE);
  EXPECT_EQ(tbl_setcolval_f(h, 2, "c", 10, ten.data()), TBL_BADTYPE);
  EXPECT_EQ(tbl_setcolval_f(h, 9, "d", 10, ten.data()), TBL_NOCOL);
  EXPECT_EQ(tbl_setcolval_i(h, 1, "i", 10, ints.data()), 0);
  const char* texts[] = {"line\nbreak"};
  testing::internal::CaptureStdout();
  EXPECT_EQ(tbl_setcolval_s(h, 2, "c", 1, texts), -1);
  testing::internal::GetCapturedStdout();
}

TEST(TarnWriter, OnlyNamesAndTypesWhenNothingElseIsSet) {
  TempDir dir;
  std::string path = dir.file("two.tbl");
  skyweave::forget_output_files();  // each table written here is a run of its own
  Table out(tbl_openw(path.c_str()));
  add_col(out.h(), "a", "i", 3, 0, "  ", " ");
  int v[] = {7};
  tbl_setcolval_i(out.h(), 0, "i", 1, v);
  ASSERT_EQ(tbl_write(out.h()), 0);
  out.close();
  EXPECT_EQ(read_text_file(path), "|a  |\n|int|\n 7   \n");
}

TEST(TarnWriter, RowCountMismatchWritesNothing) {
  TempDir dir;
  Table in(open_text(dir, "in.tbl", input_text()));
  std::string path = dir.file("out.tbl");
  skyweave::forget_output_files();  // each table written here is a run of its own
  Table out(tbl_openw(path.c_str()));
  ASSERT_EQ(tbl_link(in.h(), out.h()), 0);
  add_col(out.h(), "x", "i", 4, 0);
  int v[] = {1, 2, 3, 4};
  tbl_setcolval_i(out.h(), 0, "i", 4, v);
  testing::internal::CaptureStdout();
  EXPECT_EQ(tbl_write(out.h()), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Number of data rows is different in input (5) and output table (4)\n");
  out.close();
  EXPECT_FALSE(std::filesystem::exists(path));
}

// A named table takes its name only when written whole: before that, when
// it is closed unwritten and when the write fails, an older file of that
// name is untouched and no temporary stays in the folder; a file the run
// reads is never replaced.
TEST(TarnWriter, NamedTableAppearsOnlyWhenWritten) {
  TempDir dir;
  const std::string path = dir.file("out.tbl");
  write_text_file(path, "older table\n");
  int v[] = {7};
  {
    skyweave::forget_output_files();  // each table written here is a run of its own
    Table out(tbl_openw(path.c_str()));
    add_col(out.h(), "a", "i", 3, 0);
    tbl_setcolval_i(out.h(), 0, "i", 1, v);
    ASSERT_EQ(tbl_writhdr(out.h()), 0);
    EXPECT_EQ(read_text_file(path), "older table\n");
  }
  EXPECT_EQ(read_text_file(path), "older table\n");
  {
    skyweave::forget_output_files();  // each table written here is a run of its own
    Table out(tbl_openw(path.c_str()));
    add_col(out.h(), "a", "i", 3, 0);
    tbl_setcolval_i(out.h(), 0, "i", 1, v);
    ASSERT_EQ(tbl_write(out.h()), 0);
    EXPECT_EQ(read_text_file(path), "|a  |\n|int|\n 7   \n");
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);

  {
    // A full disk (here a file-size limit) at the write: the older table stays.
    std::vector<int> many(5000, 123456);
    skyweave::forget_output_files();  // each table written here is a run of its own
    Table out(tbl_openw(path.c_str()));
    add_col(out.h(), "a", "i", 8, 0);
    tbl_setcolval_i(out.h(), 0, "i", static_cast<int>(many.size()), many.data());
    skyweave::testing::ScopedFileSizeLimit limit(4096);
    testing::internal::CaptureStdout();
    EXPECT_EQ(tbl_write(out.h()), TBL_FAIL);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), path + ": File too large\n");
  }
  EXPECT_EQ(read_text_file(path), "|a  |\n|int|\n 7   \n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);

  skyweave::record_input_file(path);
  testing::internal::CaptureStdout();
  EXPECT_EQ(tbl_openw(path.c_str()), TBL_FAIL);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error in opening output file \n" + path + ": names an input of this run\n");
  skyweave::forget_input_files();
  EXPECT_EQ(read_text_file(path), "|a  |\n|int|\n 7   \n");
}

TEST(TarnWriter, LinkedCopyWithDroppedRowsAndColumns) {
  TempDir dir;
  Table in(open_text(dir, "in.tbl", input_text()));
  std::string path = dir.file("out.tbl");
  for (bool own_column : {true, false}) {
    SCOPED_TRACE(own_column ? "with an own column" : "no own columns");
    skyweave::forget_output_files();  // each table written here is a run of its own
    Table out(tbl_openw(path.c_str()));
    ASSERT_EQ(tbl_link(in.h(), out.h()), 0);
    EXPECT_EQ(tbl_delcol(out.h(), 2), 0);
    EXPECT_EQ(tbl_delcol(out.h(), 3), TBL_NOCOL);
    EXPECT_EQ(tbl_delrow(out.h(), 1), 0);
    EXPECT_EQ(tbl_delrow(out.h(), 3), 0);
    EXPECT_EQ(tbl_delrow(out.h(), 5), TBL_EOF);
    if (own_column) {
      add_col(out.h(), "dec", "d", 10, 2);
      double dec[] = {0.5, 1.5, 2.5, 3.5, 4.5};
      EXPECT_EQ(tbl_setcolval_f(out.h(), 0, "d", 5, dec), 0);
    }
    ASSERT_EQ(tbl_write(out.h()), 0);
    out.close();
    std::vector<std::string> lines = lines_of(read_text_file(path));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "\\char ORIGIN = 'survey'");  // keyword lines copied unchanged
    EXPECT_EQ(lines[1], "\\ a comment");
    Table back(tbl_open(path.c_str(), nullptr));
    TblFileInfo* info = nullptr;
    ASSERT_EQ(tbl_fileinfo(back.h(), &info), 0);
    ASSERT_EQ(info->ncols, own_column ? 3 : 2);
    EXPECT_EQ(rows_of(back.h()), 3);
    int rows[] = {0, 2, 4};
    for (int r = 0; r < 3; ++r) {
      EXPECT_EQ(ival(back.h(), r, 0), rows[r] + 1);
      EXPECT_DOUBLE_EQ(dval(back.h(), r, 1), 10.5 * rows[r]);
      if (own_column) {
        EXPECT_DOUBLE_EQ(dval(back.h(), r, 2), rows[r] + 0.5);
      }
    }
    skyweave::forget_input_files();  // the read-back is no input of the next write
    TblColInfo ci{};
    ASSERT_EQ(tbl_colinfo(back.h(), 0, &ci), 0);
    EXPECT_EQ(ci.width, 6 + 2);  // input width 6 (first column): +2
    ASSERT_EQ(tbl_colinfo(back.h(), 1, &ci), 0);
    EXPECT_EQ(ci.width, 9 + 1);  // input width 9: +1
    EXPECT_STREQ(ci.unit, "deg");
    EXPECT_EQ(tbl_column(back.h(), "name"), -1);
  }
}

TEST(TarnWriter, ValuesWidenTheirColumnsInsteadOfBeingCut) {
  TempDir dir;
  // The input's last cell sits under the closing bar: one character wider
  // than the column.
  Table in(open_text(dir, "in.tbl", "|a  |bb |\n|int|int|\n 1  12345\n"));
  std::string path = dir.file("w.tbl");
  skyweave::forget_output_files();  // each table written here is a run of its own
  Table out(tbl_openw(path.c_str()));
  ASSERT_EQ(tbl_link(in.h(), out.h()), 0);
  add_col(out.h(), "n", "i", 4, 0);
  add_col(out.h(), "f", "r", 6, 1);
  add_col(out.h(), "s", "c", 3, 0);
  int n[] = {123456};
  float f[] = {12345678.0f};
  const char* s[] = {"abcdefghij"};
  tbl_setcolval_i(out.h(), 0, "i", 1, n);
  tbl_setcolval_f(out.h(), 1, "r", 1, f);
  tbl_setcolval_s(out.h(), 2, "c", 1, s);
  ASSERT_EQ(tbl_write(out.h()), 0);
  out.close();
  Table back(tbl_open(path.c_str(), nullptr));
  EXPECT_EQ(cell(back.h(), 0, 1), "12345");
  EXPECT_EQ(ival(back.h(), 0, 2), 123456);
  EXPECT_EQ(cell(back.h(), 0, 3), "12345678.0");
  EXPECT_EQ(cell(back.h(), 0, 4), "abcdefghij");
}

TEST(TarnWriter, MixedTableRoundTripsEveryValue) {
  TempDir dir;
  // The input's numeric column m has no nulls row and an empty (null) cell.
  Table in(open_text(dir, "in.tbl", "|id |m    |\n|int|real |\n 1   2.5\n 2\n 3   -4\n"));
  std::string path = dir.file("mixed.tbl");
  skyweave::forget_output_files();  // each table written here is a run of its own
  Table out(tbl_openw(path.c_str()));
  int h = out.h();
  ASSERT_EQ(tbl_link(in.h(), h), 0);
  add_col(h, "flux", "double", 14, 6, "mJy", "-9999");
  add_col(h, "count", "int", 5, 0, "", "-1");
  add_col(h, "mag", "real", 7, 3, "mag");
  add_col(h, "label", "char", 8, 0);
  double flux[] = {1.25e-7, -3.5, 12345.678901};
  int count[] = {7, -1, 2147483647};
  float mag[] = {12.5f, -0.125f, 99.0f};
  const char* label[] = {"M31", "", "two words"};
  ASSERT_EQ(tbl_setcolval_f(h, 0, "double", 3, flux), 0);
  ASSERT_EQ(tbl_setcolval_i(h, 1, "int", 3, count), 0);
  ASSERT_EQ(tbl_setcolval_f(h, 2, "real", 3, mag), 0);
  ASSERT_EQ(tbl_setcolval_s(h, 3, "char", 3, label), 0);
  ASSERT_EQ(tbl_write(h), 0);
  out.close();
  in.close();
  Table back(tbl_open(path.c_str(), nullptr));
  ASSERT_GE(back.h(), 0);
  EXPECT_EQ(rows_of(back.h()), 3);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(ival(back.h(), r, 0), r + 1);
    EXPECT_NEAR(dval(back.h(), r, 2), flux[r], std::fabs(flux[r]) * 1e-6);
    EXPECT_EQ(ival(back.h(), r, 3), r == 1 ? 0 : count[r]);  // -1 is that column's null
    EXPECT_DOUBLE_EQ(dval(back.h(), r, 4), mag[r]);
    EXPECT_EQ(cell(back.h(), r, 5), label[r]);
  }
  EXPECT_DOUBLE_EQ(dval(back.h(), 0, 1), 2.5);
  EXPECT_EQ(dval(back.h(), 1, 1), 0.0);  // the empty cell is still null, not an error
  EXPECT_DOUBLE_EQ(dval(back.h(), 2, 1), -4.0);
  TblColInfo ci{};
  ASSERT_EQ(tbl_colinfo(back.h(), 2, &ci), 0);
  EXPECT_STREQ(ci.unit, "mJy");
  EXPECT_STREQ(ci.null, "-9999");
  EXPECT_EQ(tbl_type(back.h(), 2), TBL_TYPE_DOUBLE);
  EXPECT_EQ(tbl_type(back.h(), 3), TBL_TYPE_INT);
  EXPECT_EQ(tbl_type(back.h(), 5), TBL_TYPE_TEXT);
  ASSERT_EQ(tbl_colinfo(back.h(), 5, &ci), 0);
  EXPECT_STREQ(ci.unit, " ");  // a placeholder unit reads back as one blank
}

TEST(TarnWriter, ScaledColumnsReadBackScaled) {
  TempDir dir;
  std::string path = dir.file("s.tbl");
  skyweave::forget_output_files();  // each table written here is a run of its own
  Table out(tbl_openw(path.c_str()));
  int h = out.h();
  add_col(h, "tiny", "d", 12, 4, "", "", 1e-7, 5.0);
  add_col(h, "counts", "i", 6, 0, "", "", 2.0, 3.0);
  add_col(h, "plain", "d", 12, 4);
  double tiny[] = {1.5, -2.0};
  int counts[] = {10, -4};
  double plain[] = {0.25, 8.0};
  tbl_setcolval_f(h, 0, "d", 2, tiny);
  tbl_setcolval_i(h, 1, "i", 2, counts);
  tbl_setcolval_f(h, 2, "d", 2, plain);
  ASSERT_EQ(tbl_write(h), 0);
  out.close();
  Table back(tbl_open(path.c_str(), nullptr));
  for (int r = 0; r < 2; ++r) {
    EXPECT_DOUBLE_EQ(dval(back.h(), r, 0), tiny[r] * 1e-7 + 5.0);
    EXPECT_EQ(ival(back.h(), r, 1), counts[r] * 2 + 3);
    EXPECT_DOUBLE_EQ(dval(back.h(), r, 2), plain[r]);  // default scale and zero cells
  }
  double scale = 0;
  ASSERT_EQ(tbl_scale(back.h(), 0, 1, &scale), 0);
  EXPECT_EQ(scale, 1e-7);
}

TEST(TarnWriter, KeywordsReadBackAsGiven) {
  TempDir dir;
  std::string path = dir.file("k.tbl");
  skyweave::forget_output_files();  // each table written here is a run of its own
  Table out(tbl_openw(path.c_str()));
  int h = out.h();
  EXPECT_EQ(tbl_setkey(h, "SMALL", "f", 1e-7), 0);
  EXPECT_EQ(tbl_setkey(h, "PLAIN", "r", 1.5), 0);
  EXPECT_EQ(tbl_setkey(h, "N", "i", 42), 0);
  EXPECT_EQ(tbl_setkey(h, "HISTORY", "c", "a=b step"), 0);
  EXPECT_EQ(tbl_setkey(h, "comment", "c", "free text"), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(tbl_setkey(h, "QUOTE", "c", "it's"), -1);
  EXPECT_EQ(tbl_setkey(h, "LONG", "c", std::string(300, 'x').c_str()), -1);
  EXPECT_EQ(tbl_setkey(h, "WHAT", "q", "x"), -1);
  EXPECT_EQ(tbl_setkey(h, "HALF", "i", 2.5), -1);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("Unknown data type\n"), std::string::npos);
  add_col(h, "a", "i", 3, 0);
  ASSERT_EQ(tbl_write(h), 0);
  out.close();
  std::vector<std::string> lines = lines_of(read_text_file(path));
  EXPECT_EQ(lines[1], "\\float PLAIN = 1.500000");
  Table back(tbl_open(path.c_str(), nullptr));
  char value[256];
  int k = 0;
  ASSERT_EQ(tbl_keyval(back.h(), "SMALL", value, &k), 0);
  EXPECT_EQ(std::strtod(value, nullptr), 1e-7);
  ASSERT_EQ(tbl_keyval(back.h(), "N", value, &k), 0);
  EXPECT_STREQ(value, "42");
  ASSERT_EQ(tbl_keyval(back.h(), "HISTORY", value, &k), 0);
  EXPECT_STREQ(value, "a=b step");
  ASSERT_EQ(tbl_keyval(back.h(), "comment", value, &k), 0);
  EXPECT_STREQ(value, " free text");  // the line "\char comment free text"
  EXPECT_EQ(tbl_keyval(back.h(), "QUOTE", value, &k), -1);
}

TEST(TarnWriter, InPlaceUpdateReplacesTheInput) {
  TempDir dir;
  std::string path = dir.file("in.tbl");
  write_text_file(path, input_text());
  chmod(path.c_str(), 0644);
  Table in(tbl_open(path.c_str(), nullptr));
  Table out(tbl_openw(" "));
  ASSERT_GE(out.h(), 0);
  ASSERT_EQ(tbl_link(in.h(), out.h()), 0);
  add_col(out.h(), "flag", "i", 4, 0);
  int flags[] = {1, 0, 1, 0, 1};
  tbl_setcolval_i(out.h(), 0, "i", 5, flags);
  ASSERT_EQ(tbl_write(out.h()), 0);
  out.close();
  in.close();
  Table back(tbl_open(path.c_str(), nullptr));
  ASSERT_EQ(tbl_column(back.h(), "flag"), 3);
  EXPECT_EQ(rows_of(back.h()), 5);
  for (int r = 0; r < 5; ++r) {
    EXPECT_EQ(ival(back.h(), r, 0), r + 1);
    EXPECT_EQ(ival(back.h(), r, 3), flags[r]);
  }
  back.close();
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.exists();
  EXPECT_EQ(files, 1);  // no temporary file left beside it

  // A replacement that fails leaves no partial file and reports -1.
  Table in2(tbl_open(path.c_str(), nullptr));
  Table out2(tbl_openw(""));
  ASSERT_EQ(tbl_link(in2.h(), out2.h()), 0);
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);  // rename over a directory fails
  testing::internal::CaptureStdout();
  EXPECT_EQ(tbl_write(out2.h()), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error in opening input file for writing\n");
  files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.exists();
  EXPECT_EQ(files, 1);
}

TEST(TarnWriter, CopyOfAFixedLengthTableStaysFixedLength) {
  TempDir dir;
  TarnTableSpec spec;
  spec.columns = {{"id", 3, "int"}, {"v", 8, "real"}};
  spec.rows = {TarnRow{"1", "0.5"}, TarnRow{"2", ""}, TarnRow{"3", "7.25"}};
  spec.fixed_length = true;
  Table in(open_text(dir, "f.tbl", skyweave::synth::tarn_table_text(spec)));
  std::string path = dir.file("copy.tbl");
  skyweave::forget_output_files();  // each table written here is a run of its own
  Table out(tbl_openw(path.c_str()));
  ASSERT_EQ(tbl_link(in.h(), out.h()), 0);
  add_col(out.h(), "name", "c", 5, 0);
  const char* names[] = {"a", "bb", "ccc"};
  tbl_setcolval_s(out.h(), 0, "c", 3, names);
  ASSERT_EQ(tbl_write(out.h()), 0);
  out.close();
  TblFileInfo* info = nullptr;
  Table back(tbl_open(path.c_str(), &info));
  EXPECT_EQ(info->rows, 3);  // read in the fixed-length form
  for (int r : {2, 0, 1}) {
    EXPECT_EQ(cell(back.h(), r, 0), cell(in.h(), r, 0));
    EXPECT_EQ(cell(back.h(), r, 1), cell(in.h(), r, 1));
    EXPECT_EQ(cell(back.h(), r, 2), names[r]);
  }
}

// A keyword line holding a NUL byte is copied whole: cut at the NUL, it
// lost its line end and the names row joined it, so the copy read back
// with other columns.
TEST(TarnWriter, LinkedCopyKeepsKeywordLinesByteForByte) {
  TempDir dir;
  const std::string keyword_line("\\char A = x\0y", 13);
  Table in(open_text(dir, "in.tbl", keyword_line + "\n|id |\n|int|\n 1\n 2\n"));
  ASSERT_GE(in.h(), 0);
  const std::string path = dir.file("copy.tbl");
  skyweave::forget_output_files();  // each table written here is a run of its own
  Table out(tbl_openw(path.c_str()));
  ASSERT_EQ(tbl_link(in.h(), out.h()), 0);
  ASSERT_EQ(tbl_write(out.h()), 0);
  out.close();
  const std::string text = read_text_file(path);
  EXPECT_EQ(text.substr(0, keyword_line.size() + 1), keyword_line + "\n");
  TblFileInfo* info = nullptr;
  Table back(tbl_open(path.c_str(), &info));
  ASSERT_GE(back.h(), 0);
  EXPECT_EQ(info->ncols, 1);
  EXPECT_EQ(rows_of(back.h()), 2);
}

// A linked input's keyword line written with another value keeps its place
// and its text up to "="; the other lines stay as they are.
TEST(TarnWriter, LinkedKeywordWithAnotherValue) {
  TempDir dir;
  const std::string head =
      "\\char comment = rows below\n\\int  Rows = 3 / counted\n\\int Rows = 9\n";
  Table in(open_text(dir, "in.tbl", head + "\\ plain\n|id |\n|int|\n 1\n 2\n 3\n"));
  ASSERT_GE(in.h(), 0);
  const std::string path = dir.file("copy.tbl");
  Table out(tbl_openw(path.c_str()));
  EXPECT_EQ(tbl_setlinkedkey(out.h(), "Rows", "2"), TBL_FAIL);  // not linked yet
  ASSERT_EQ(tbl_link(in.h(), out.h()), 0);
  EXPECT_EQ(tbl_delrow(out.h(), 1), 0);
  EXPECT_EQ(tbl_setlinkedkey(out.h(), "Rows", "7"), 0);
  EXPECT_EQ(tbl_setlinkedkey(out.h(), "Rows", "2"), 0);  // the later value wins
  EXPECT_EQ(tbl_setlinkedkey(out.h(), "Missing", "2"), TBL_FAIL);
  EXPECT_EQ(tbl_setlinkedkey(out.h(), "Rows", "'2"), TBL_FAIL);  // would not read back
  ASSERT_EQ(tbl_write(out.h()), 0);
  out.close();
  const std::string text = read_text_file(path);
  EXPECT_EQ(text.substr(0, text.find("|")),
            "\\char comment = rows below\n\\int  Rows = 2\n\\int Rows = 9\n\\ plain\n");
  Table back(open_text(dir, "copy.tbl", text));
  char value[kTblKeyTextSize];
  int k = 0;
  EXPECT_EQ(tbl_keyval(back.h(), "Rows", value, &k), 0);
  EXPECT_STREQ(value, "2");
  EXPECT_EQ(rows_of(back.h()), 2);
}
