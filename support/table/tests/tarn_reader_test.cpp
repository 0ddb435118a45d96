// Reading TARN tables: keyword lines, column layouts, header rows, cells,
// the fixed-length form and the return codes of the reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/table/tarn.h"
#include "support/table/tests/tarn_test_util.h"

using skyweave::synth::TarnForm;
using skyweave::synth::TarnRow;
using skyweave::synth::TarnTableSpec;
using skyweave::synth::TempDir;
using tarn_test::cell;
using tarn_test::dval;
using tarn_test::ival;
using tarn_test::open_text;
using tarn_test::rows_of;
using tarn_test::Table;

namespace {

struct KeyCase {
  const char* line;
  int type;
  const char* name;
  const char* value;
  const char* comment;
};

const std::string kLong(300, 'v');

// One table holding every kind of keyword line; keyword k is expected[k].
const std::vector<KeyCase> kKeyCases = {
    {"\\int NAXIS1 = 512", 2, "NAXIS1", "512", ""},
    {"\\float CDELT1 = 0.0016666 / degrees", 1, "CDELT1", "0.0016666", "/ degrees"},
    {"\\char OBJECT = 'M31 field'", 3, "OBJECT", "M31 field", ""},
    {"\\char TELESC = \"Halcyon\" / the telescope", 3, "TELESC", "Halcyon", " / the telescope"},
    {"\\integer N = 5", 2, "eger N", "5", ""},
    {"\\REAL X = 1", 1, "X", "1", ""},
    {"\\Float X = 1", 0, "Float X", "1", ""},
    {"\\char intercept = 4", 3, "intercept", "4", ""},
    {"\\CHARACTER LONGKEY = abc", 3, "LONGKEY", "abc", ""},
    {"\\CHAR UPPER = def", 3, "UPPER", "def", ""},
    {"\\INT COUNT = -3 / items", 2, "COUNT", "-3", "/ items"},
    {"\\char comment free text here", 3, "comment", " free text here", ""},
    {"\\char HISTORY = step one", 3, "HISTORY", "step one", ""},
    {"\\NOEQUALS but text", 0, "NOEQUALS but text", "", ""},
    {"\\\"QUOTED\" = 7", 0, "QUOTED", "7", ""},
    {"\\CRVAL1 =    \t 10.5   ", 0, "CRVAL1", "10.5", ""},
    {"\\fixlen = F", 0, "fixlen", "F", ""},
    {"\\CRVAL1 = 99", 0, "CRVAL1", "99", ""},  // a duplicate name: lookups find the first
};

}  // namespace

TEST(TarnReaderKeywords, EveryKeywordLineForm) {
  TempDir dir;
  std::string text;
  for (const KeyCase& c : kKeyCases) text += std::string(c.line) + "\n";
  text += "\\ a comment line\n\\\n";        // two comment lines: no keyword
  text += "\\char LONG = " + kLong + "\n";  // only characters 0..255 count
  text += "|a |\n|int|\n 1  \n";
  TblFileInfo* info = nullptr;
  Table t(open_text(dir, "k.tbl", text, &info));
  ASSERT_GE(t.h(), 0);
  ASSERT_EQ(info->nkeys, static_cast<int>(kKeyCases.size()) + 1);
  for (size_t k = 0; k < kKeyCases.size(); ++k) {
    TblKeyword rec{};
    ASSERT_EQ(tbl_keystruc(t.h(), static_cast<int>(k), &rec), 0);
    SCOPED_TRACE(kKeyCases[k].line);
    EXPECT_EQ(rec.type, kKeyCases[k].type);
    EXPECT_STREQ(rec.name, kKeyCases[k].name);
    EXPECT_STREQ(rec.value, kKeyCases[k].value);
    EXPECT_STREQ(rec.comment, kKeyCases[k].comment);
  }
  TblKeyword longrec{};
  ASSERT_EQ(tbl_keystruc(t.h(), info->nkeys - 1, &longrec), 0);
  EXPECT_EQ(std::string(longrec.value), std::string(256 - 13, 'v'));
  EXPECT_EQ(info->rows, 0);  // fixlen F: sequential form
  EXPECT_EQ(rows_of(t.h()), 1);
}

TEST(TarnReaderKeywords, LookupByNameAndPosition) {
  TempDir dir;
  std::string text;
  for (const KeyCase& c : kKeyCases) text += std::string(c.line) + "\n";
  text += "|a |\n";
  Table t(open_text(dir, "k.tbl", text));
  ASSERT_GE(t.h(), 0);
  char value[256] = "";
  int k = 0;
  EXPECT_EQ(tbl_keyval(t.h(), " CRVAL1", value, &k), 0);
  EXPECT_STREQ(value, "10.5");
  EXPECT_EQ(k, 16);  // 1-based; the first of the two CRVAL1 lines
  EXPECT_EQ(tbl_keyval(t.h(), "crval1", value, &k), -1);  // case-sensitive
  EXPECT_STREQ(value, " ");
  EXPECT_EQ(k, -1);
  EXPECT_EQ(tbl_keyval(t.h(), "NOSUCH", value, &k), -1);

  char name[256] = "untouched", val[256] = "untouched";
  int nkeys = static_cast<int>(kKeyCases.size());
  EXPECT_EQ(tbl_keyinfo(t.h(), nkeys, name, val), 0);
  EXPECT_STREQ(name, "untouched");
  EXPECT_STREQ(val, "untouched");
  EXPECT_EQ(tbl_keyinfo(t.h(), 0, name, val), 0);
  EXPECT_STREQ(name, "NAXIS1");
  EXPECT_STREQ(val, "512");
  TblKeyword rec{};
  EXPECT_EQ(tbl_keystruc(t.h(), nkeys, &rec), -1);
  EXPECT_EQ(tbl_keystruc(t.h(), -1, &rec), -1);
}

TEST(TarnReaderLayout, BarsAtZeroSixTwelve) {
  TempDir dir;
  // Bars at characters 0, 6 and 12; the last column takes in the closing bar.
  Table t(open_text(dir, "b.tbl", "|a    |b    |\n|int  |real |\n 1     2.5  X\n"));
  ASSERT_GE(t.h(), 0);
  TblColInfo ci{};
  ASSERT_EQ(tbl_colinfo(t.h(), 0, &ci), 0);
  EXPECT_EQ(ci.end, 6);
  EXPECT_EQ(ci.width, 7);
  EXPECT_STREQ(ci.name, "a");
  EXPECT_STREQ(ci.type, "int");
  ASSERT_EQ(tbl_colinfo(t.h(), 1, &ci), 0);
  EXPECT_EQ(ci.end, 12);
  EXPECT_EQ(ci.width, 6);
  EXPECT_EQ(cell(t.h(), 0, 0), "1");
  EXPECT_EQ(cell(t.h(), 0, 1), "2.5  X");
  EXPECT_EQ(tbl_type(t.h(), 0), TBL_TYPE_INT);
  EXPECT_EQ(tbl_type(t.h(), 1), TBL_TYPE_DOUBLE);
}

// Column layouts and cells of the forms the format accepts.
TEST(TarnReaderLayout, FormsOfTheNamesRow) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> cells;  // rows of cell texts
  };
  const std::vector<Case> cases = {
      {"blank form: names row is data row 0",
       "x   y  z\n1   2  3\n",
       {"field.0", "field.1", "field.2"},
       {{"x", "y", "z"}, {"1", "2", "3"}}},
      {"one column, text after the last bar",
       "|a   | trailing\n|int |\n 5    ignored\n",
       {"a"},
       {{"5"}}},
      {"bars without a leading bar",
       "a   |b   |\n|int|int|\n 1   2   \n",
       {"a", "b"},
       {{"a", "|b   |"}, {"1", "2"}}},
      {"name cell with blanks names one column",
       "|ra   dec |\n|char      |\n x         \n",
       {"radec"},
       {{"x"}}},
      {"empty name", "|   |b  |\n 1   2  \n", {"field.0", "b"}, {{"1", "2"}}},
      {"short row and empty line",
       "|a  |b  |c  |\n 1   2\n\n 7\n",
       {"a", "b", "c"},
       {{"1", "2", ""}, {"", "", ""}, {"7", "", ""}}},
      {"later bar and backslash lines are no rows",
       "|a  |\n 1\n|xx |\n\\k = 1\n-- \n 2\n",
       {"a"},
       {{"1"}, {"2"}}},
      {"carriage-return line ends",
       "|a  |b  |\r\n|int|int|\r\n 1   2  \r\n",
       {"a", "b"},
       {{"1", "2"}}},
      {"unterminated last line is not part of the table", "|a  |\n 1\n 2", {"a"}, {{"1"}}},
      {"names scan stops at a backslash",
       "|a  |b  |\\c  |\n 1   2   3\n",
       {"a", "b"},
       {{"1", "2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TblFileInfo* info = nullptr;
    Table t(open_text(dir, "f.tbl", c.text, &info));
    ASSERT_GE(t.h(), 0);
    ASSERT_EQ(info->ncols, static_cast<int>(c.names.size()));
    for (size_t k = 0; k < c.names.size(); ++k)
      EXPECT_EQ(tbl_column(t.h(), c.names[k].c_str()), static_cast<int>(k));
    EXPECT_EQ(rows_of(t.h()), static_cast<int>(c.cells.size()));
    for (size_t r = 0; r < c.cells.size(); ++r)
      for (size_t k = 0; k < c.cells[r].size(); ++k)
        EXPECT_EQ(cell(t.h(), static_cast<int>(r), static_cast<int>(k)), c.cells[r][k])
            << "row " << r << " col " << k;
  }
}

TEST(TarnReaderLayout, HeaderRowsByPosition) {
  TempDir dir;
  TarnTableSpec spec;
  spec.columns = {{"a", 5, "int", "deg", "-99", "2", "10"},
                  {"b", 5, "real", "", "", "", ""},
                  {"c", 5, "", "", "", "", ""}};
  spec.header_rows = 5;
  spec.rows = {TarnRow{"3", "1.5", "x"}};
  Table t(open_text(dir, "h.tbl", skyweave::synth::tarn_table_text(spec)));
  ASSERT_GE(t.h(), 0);
  TblColInfo ci{};
  ASSERT_EQ(tbl_colinfo(t.h(), 0, &ci), 0);
  EXPECT_STREQ(ci.unit, "deg");
  EXPECT_STREQ(ci.null, "-99");
  EXPECT_STREQ(ci.scale, "2");
  EXPECT_STREQ(ci.zero, "10");
  ASSERT_EQ(tbl_colinfo(t.h(), 1, &ci), 0);
  EXPECT_STREQ(ci.unit, " ");  // an all-blank cell keeps one blank
  EXPECT_STREQ(ci.scale, " ");
  EXPECT_EQ(tbl_type(t.h(), 2), TBL_BADTYPE);  // blank type cell
  EXPECT_EQ(ival(t.h(), 0, 0), 16);            // 3 x 2 + 10
  EXPECT_DOUBLE_EQ(dval(t.h(), 0, 0), 16.0);
  dval(t.h(), 0, 1, TBL_CONVERT);  // blank scale cell: no number
  // Rows that are missing leave their texts empty.
  spec.header_rows = 1;
  t.reset(open_text(dir, "h1.tbl", skyweave::synth::tarn_table_text(spec)));
  ASSERT_EQ(tbl_colinfo(t.h(), 0, &ci), 0);
  EXPECT_STREQ(ci.unit, "");
  EXPECT_STREQ(ci.scale, "");
  EXPECT_EQ(ival(t.h(), 0, 0), 3);
}

TEST(TarnReaderCells, NullsNumbersAndScaling) {
  TempDir dir;
  TarnTableSpec spec;
  spec.columns = {{"e", 5, "int"}, {"d", 9, "double"}, {"i", 12, "int"}};
  spec.rows = {TarnRow{"", "1.5D-02", "7"}, TarnRow{"1", "2.5d0", "12.0"},
               TarnRow{"x", "0x10", "99999999999"}};
  Table t(open_text(dir, "a.tbl", skyweave::synth::tarn_table_text(spec)));
  ASSERT_GE(t.h(), 0);
  EXPECT_EQ(ival(t.h(), 0, 0), 0);             // empty, no nulls row: null
  EXPECT_DOUBLE_EQ(dval(t.h(), 0, 1), 0.015);  // D exponent
  EXPECT_EQ(ival(t.h(), 0, 2), 7);             // blanks around the number
  EXPECT_DOUBLE_EQ(dval(t.h(), 1, 1), 2.5);
  EXPECT_EQ(ival(t.h(), 1, 2, TBL_CONVERT), 0);  // 12.0 is no int
  EXPECT_DOUBLE_EQ(dval(t.h(), 1, 2), 12.0);
  EXPECT_EQ(ival(t.h(), 2, 0, TBL_CONVERT), 0);
  EXPECT_EQ(dval(t.h(), 2, 1, TBL_CONVERT), 0.0);  // no hexadecimal numbers
  EXPECT_EQ(ival(t.h(), 2, 2, TBL_CONVERT), 0);    // beyond int range
  const char* s = nullptr;
  EXPECT_EQ(tbl_colval(t.h(), 0, 0, TBL_TYPE_TEXT, &s), 0);
  EXPECT_STREQ(s, "");

  // With a nulls row: n has a blank null, m the null -99; b a blank scale.
  TarnTableSpec nulls;
  nulls.columns = {{"e", 5, "int", "", "", "1", "0"},    {"n", 5, "int", "", "", "1", "0"},
                   {"m", 5, "int", "", "-99", "1", "0"}, {"d", 5, "double", "", "", "1", "0"},
                   {"s", 5, "real", "", "", "2", "0.5"}, {"b", 5, "int", "", "", "", "0"}};
  nulls.header_rows = 5;
  nulls.rows = {TarnRow{"-99", "", "-99", "3", "4", "1"}};
  t.reset(open_text(dir, "b.tbl", skyweave::synth::tarn_table_text(nulls)));
  ASSERT_GE(t.h(), 0);
  EXPECT_EQ(ival(t.h(), 0, 0), -99);             // the null of another column is a value
  EXPECT_EQ(ival(t.h(), 0, 1, TBL_CONVERT), 0);  // empty, blank null: conversion error
  EXPECT_EQ(ival(t.h(), 0, 2), 0);               // -99 is null
  EXPECT_DOUBLE_EQ(dval(t.h(), 0, 3), 3.0);
  EXPECT_DOUBLE_EQ(dval(t.h(), 0, 4), 8.5);      // 4 x 2 + 0.5
  EXPECT_EQ(ival(t.h(), 0, 4, TBL_CONVERT), 0);  // zero 0.5 is no int
  EXPECT_EQ(ival(t.h(), 0, 5, TBL_CONVERT), 0);  // blank scale cell
  double scale = 0, zero = 0;
  EXPECT_EQ(tbl_scale(t.h(), 4, TBL_TYPE_DOUBLE, &scale), 0);
  EXPECT_EQ(tbl_zero(t.h(), 4, TBL_TYPE_DOUBLE, &zero), 0);
  EXPECT_EQ(scale, 2.0);
  EXPECT_EQ(zero, 0.5);
  EXPECT_EQ(tbl_scale(t.h(), 5, TBL_TYPE_DOUBLE, &scale), TBL_CONVERT);
  EXPECT_EQ(tbl_scale(t.h(), 9, TBL_TYPE_DOUBLE, &scale), TBL_NOCOL);
  EXPECT_EQ(tbl_zero(t.h(), 4, 3, &zero), TBL_BADTYPE);

  t.reset(open_text(dir, "c.tbl", "|a  |\n|int|\n|   |\n|   |\n|0  |\n 5\n"));
  ASSERT_GE(t.h(), 0);
  EXPECT_EQ(ival(t.h(), 0, 0, TBL_ZEROSCALE), 0);
  EXPECT_EQ(dval(t.h(), 0, 0, TBL_ZEROSCALE), 0.0);
}

TEST(TarnReaderCells, FixedLengthFormGivesTheSequentialCells) {
  TempDir dir;
  TarnTableSpec spec;
  spec.keyword_lines = {"\\int N = 4", "\\ comment"};
  spec.columns = {{"id", 4, "int"}, {"flux", 10, "double"}, {"name", 6, "char"}};
  spec.rows = {TarnRow{"1", "1.5", "alpha"}, TarnRow{"2", "", "beta"},
               TarnRow{"3", "-2.25D+01", ""}, TarnRow{"4", "7", "delta"}};
  for (const char* end : {"\n", "\r\n"}) {
    SCOPED_TRACE(end[0] == '\r' ? "CRLF" : "LF");
    spec.line_end = end;
    spec.fixed_length = false;
    Table seq(open_text(dir, "s.tbl", skyweave::synth::tarn_table_text(spec)));
    spec.fixed_length = true;
    TblFileInfo* info = nullptr;
    Table fix(open_text(dir, "f.tbl", skyweave::synth::tarn_table_text(spec), &info));
    ASSERT_GE(seq.h(), 0);
    ASSERT_GE(fix.h(), 0);
    EXPECT_EQ(info->rows, 4);
    int n = 0;
    EXPECT_EQ(tbl_numcheck(fix.h(), &n), 0);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(tbl_numcheck(seq.h(), &n), TBL_EOF);
    EXPECT_EQ(n, 4);
    for (int r : {3, 0, 2, 1, 3}) {  // any order
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(cell(fix.h(), r, c), cell(seq.h(), r, c)) << r << "," << c;
        double a = 0, b = 0;
        EXPECT_EQ(tbl_colval(fix.h(), r, c, 1, &a), tbl_colval(seq.h(), r, c, 1, &b));
        EXPECT_EQ(a, b);
      }
    }
    int status = 0;
    EXPECT_STREQ(tbl_colstr(fix.h(), 4, 0, &status), "TBL_EOF");
    EXPECT_EQ(status, TBL_EOF);
  }
}

TEST(TarnReaderCodes, ResultCodes) {
  TempDir dir;
  Table t(open_text(dir, "r.tbl", "|RA  |n   |\n|real|int |\n 1    1\n 2    2\n 3    3\n"));
  ASSERT_GE(t.h(), 0);
  int n = 0;
  EXPECT_EQ(tbl_numcheck(t.h(), &n), TBL_EOF);
  EXPECT_EQ(n, 3);
  double v = 0;
  EXPECT_EQ(tbl_colval(t.h(), 3, 0, 1, &v), TBL_EOF);
  EXPECT_EQ(tbl_colval(t.h(), 0, 2, 1, &v), TBL_NOCOL);
  EXPECT_EQ(tbl_colval(t.h(), 0, -1, 1, &v), TBL_NOCOL);
  EXPECT_EQ(tbl_colval(t.h(), 0, 0, 4, &v), TBL_BADTYPE);
  EXPECT_EQ(tbl_type(t.h(), 2), TBL_NOCOL);
  EXPECT_EQ(tbl_column(t.h(), "RA"), 0);
  EXPECT_EQ(tbl_column(t.h(), "ra"), -1);
  int status = 0;
  EXPECT_STREQ(tbl_colstr(t.h(), 5, 0, &status), "TBL_EOF");
  EXPECT_EQ(status, TBL_EOF);
  EXPECT_STREQ(tbl_colstr(t.h(), 0, 7, &status), "NO such column.");
  EXPECT_EQ(status, -1);
  EXPECT_STREQ(tbl_colstr(12, 0, 0, &status), "NO such file");
  EXPECT_EQ(status, TBL_NOSTREAM);
  EXPECT_STREQ(tbl_colstr(9, 0, 0, &status), "File not open");
  EXPECT_EQ(status, TBL_NOTOPEN);
  TblFileInfo* info = nullptr;
  EXPECT_EQ(tbl_fileinfo(9, &info), TBL_NOTOPEN);
  EXPECT_EQ(tbl_fileinfo(-1, &info), TBL_NOTOPEN);
  EXPECT_EQ(tbl_fileinfo(t.h(), &info), 0);
  EXPECT_EQ(info->ncols, 2);
  TblColInfo ci{};
  EXPECT_EQ(tbl_colinfo(t.h(), 2, &ci), TBL_NOCOL);
  EXPECT_EQ(tbl_close(9), -1);
  EXPECT_EQ(tbl_close(10), -1);

  // A file of keyword lines only has no columns and no rows.
  Table k(open_text(dir, "k.tbl", "\\int A = 1\n\\ c\n", &info));
  ASSERT_GE(k.h(), 0);
  EXPECT_EQ(info->ncols, 0);
  EXPECT_EQ(tbl_numcheck(k.h(), &n), TBL_EOF);
  EXPECT_EQ(n, 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(tbl_open(dir.file("missing.tbl").c_str(), &info), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error in opening input file \n");
}

TEST(TarnReaderRows, ForwardsBackwardsAndAfterCount) {
  TempDir dir;
  Table t(open_text(dir, "s.tbl", "|a  |\n|int|\n 10\n|--|\n 11\n 12\n 13\n"));
  ASSERT_GE(t.h(), 0);
  for (int r = 0; r < 4; ++r) EXPECT_EQ(ival(t.h(), r, 0), 10 + r);
  for (int r = 3; r >= 0; --r) EXPECT_EQ(ival(t.h(), r, 0), 10 + r);
  EXPECT_EQ(ival(t.h(), 2, 0), 12);
  EXPECT_EQ(ival(t.h(), 2, 0), 12);  // the same row again
  EXPECT_EQ(rows_of(t.h()), 4);
  EXPECT_EQ(ival(t.h(), 0, 0), 10);  // after the count, row 0 is the first row
  EXPECT_EQ(ival(t.h(), 9, 0, TBL_EOF), -12345);
  EXPECT_EQ(ival(t.h(), 3, 0), 13);  // a failed read past the end leaves rows intact
  EXPECT_EQ(ival(t.h(), 0, 0), 10);
  // Right after opening, a read past the end must not shift later rows.
  Table u(open_text(dir, "u.tbl", "|a  |\n 1\n 2\n 3\n"));
  EXPECT_EQ(ival(u.h(), 5, 0, TBL_EOF), -12345);
  EXPECT_EQ(ival(u.h(), 0, 0), 1);
  EXPECT_EQ(ival(u.h(), 2, 0), 3);
}

TEST(TarnReaderRows, TwoTablesReadInterleaved) {
  TempDir dir;
  Table a(open_text(dir, "a.tbl", "|a  |\n 1\n 2\n 3\n 4\n"));
  Table b(open_text(dir, "b.tbl", "|b  |\n 10\n 20\n 30\n 40\n 50\n"));
  ASSERT_GE(a.h(), 0);
  ASSERT_GE(b.h(), 0);
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(ival(a.h(), r, 0), r + 1);
    EXPECT_EQ(ival(b.h(), r + 1, 0), (r + 2) * 10);
    EXPECT_EQ(ival(b.h(), r, 0), (r + 1) * 10);
  }
  // Opening a third table does not disturb the others' place.
  Table c(open_text(dir, "c.tbl", "|c  |\n 7\n"));
  EXPECT_EQ(ival(a.h(), 3, 0), 4);
  EXPECT_EQ(ival(c.h(), 0, 0), 7);
  EXPECT_EQ(ival(b.h(), 4, 0), 50);
  // The cell text lives in the one value buffer.
  int status = 0;
  const char* p = tbl_colstr(a.h(), 0, 0, &status);
  EXPECT_STREQ(p, "1");
  tbl_colstr(b.h(), 0, 0, &status);
  EXPECT_STREQ(p, "10");
}

// A fixed-length table has rows only as long as its names row; without one
// (the keyword line alone, or a names row cut before its line end) there is
// no record length, and the open fails without taking a handle.
TEST(TarnReaderOpen, FixedLengthTableWithoutNamesRowIsRefused) {
  TempDir dir;
  const char* texts[] = {"\\fixlen = T\n", "\\int N = 1\n\\fixlen = T\n\\ c\n",
                         "\\fixlen = T\n|a  |b  |"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    testing::internal::CaptureStdout();
    Table t(open_text(dir, "f.tbl", text));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error in opening input file \n");
    EXPECT_EQ(t.h(), -1);
  }
  // Every handle is still free.
  std::vector<std::unique_ptr<Table>> open;
  for (int k = 0; k < kTblMaxTables; ++k) {
    open.push_back(
        std::make_unique<Table>(open_text(dir, "k" + std::to_string(k), "\\int A = 1\n")));
    EXPECT_GE(open.back()->h(), 0);
  }
}

// A value that runs across a bar of the names row is refused, with the
// row's number, instead of being read cut into two cells; a value that only
// touches a bar from one side, or lies wholly in its cell, is read.
TEST(TarnReaderCells, AValueAcrossABarIsRefusedWithItsRow) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string row;              // under "|a   |b   |" (bars at 0, 5 and 10)
    std::vector<int> refused;     // columns whose read is refused
    std::vector<std::string> ok;  // texts of the others ("" for refused ones)
  };
  const std::vector<Case> cases = {
      {"a filler wider than its column", " 1234567", {0, 1}, {"", ""}},
      {"a value running past the last bar", " 1    2345678", {1}, {"1", ""}},
      {"a value under a bar, blank before it", "   1 2.5", {}, {"1", "2.5"}},
      {"a value under the last bar", " 1      2.5", {}, {"1", "2.5"}},
      {"values filling their cells", "1234 12345", {}, {"1234", "12345"}},
  };
  for (const bool fixed : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (fixed ? " (fixed length)" : ""));
      std::string row = c.row;
      if (fixed && row.size() > 11) continue;  // rows no longer than the names row
      if (fixed) row.resize(11, ' ');
      const std::string head = fixed ? "\\fixlen = T\n" : "";
      Table t(open_text(dir, "x.tbl", head + "|a   |b   |\n 7    8    \n" + row + "\n"));
      ASSERT_GE(t.h(), 0);
      for (int col = 0; col < 2; ++col) {
        EXPECT_EQ(cell(t.h(), 0, col), col == 0 ? "7" : "8");
        const bool refused = std::find(c.refused.begin(), c.refused.end(), col) != c.refused.end();
        testing::internal::CaptureStdout();
        int status = 0;
        const std::string text = tbl_colstr(t.h(), 1, col, &status);
        double value = 0.0;
        const int rc = tbl_colval(t.h(), 1, col, TBL_TYPE_DOUBLE, &value);
        const std::string printed = testing::internal::GetCapturedStdout();
        if (refused) {
          EXPECT_EQ(status, TBL_CROSSING) << col;
          EXPECT_EQ(rc, TBL_CROSSING) << col;
          EXPECT_EQ(text, "TBL_CROSSING");
          const std::string line = "Error in reading input file " + dir.file("x.tbl") +
                                   ": a value crosses a column bar in data row 2\n";
          EXPECT_EQ(printed, line + line);
        } else {
          EXPECT_EQ(status, 0) << col;
          EXPECT_EQ(text, c.ok[static_cast<size_t>(col)]);
          EXPECT_EQ(printed, "");
        }
      }
    }
  }
  // Without bars the names row places no bars, so nothing is refused.
  Table blank(open_text(dir, "b.tbl", "x    y\n123456 7\n"));
  EXPECT_EQ(cell(blank.h(), 1, 0), "1234");
}
