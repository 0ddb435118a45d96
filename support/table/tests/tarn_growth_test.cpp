// Tables beyond the first buffer sizes: long lines, many columns, many
// keywords, and the limit of ten open tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/table/tarn.h"
#include "support/table/tests/tarn_test_util.h"

using skyweave::synth::TarnRow;
using skyweave::synth::TarnTableSpec;
using skyweave::synth::TempDir;
using tarn_test::cell;
using tarn_test::ival;
using tarn_test::open_text;
using tarn_test::rows_of;
using tarn_test::Table;

// Each test writes a table into its own temporary directory, opens it through the public calls and
// checks cells or keywords at the far end, where a size limit would show. The first also links and
// writes a copy, closes it and reads it back. The directory is declared first so that it outlives
// the tables opened in it.
TEST(TarnGrowth, LongDataLineReadAndCopied) {
  TempDir dir;
  const std::string wide(10000, 'w');
  TarnTableSpec spec;
  spec.columns = {{"a", 3, "int"}, {"text", 10000, "char"}, {"b", 3, "int"}};
  spec.rows = {TarnRow{"1", wide, "2"}, TarnRow{"3", "x", "4"}};
  Table in(open_text(dir, "long.tbl", skyweave::synth::tarn_table_text(spec)));
  ASSERT_GE(in.h(), 0);
  EXPECT_EQ(cell(in.h(), 0, 1), wide);
  // Column b lies behind the 10000 characters of text, so its value shows that the far end of the
  // line was kept.
  EXPECT_EQ(ival(in.h(), 0, 2), 2);
  EXPECT_EQ(ival(in.h(), 1, 2), 4);
  std::string path = dir.file("copy.tbl");
  Table out(tbl_openw(path.c_str()));
  ASSERT_EQ(tbl_link(in.h(), out.h()), 0);
  ASSERT_EQ(tbl_write(out.h()), 0);
  out.close();
  Table back(tbl_open(path.c_str(), nullptr));
  EXPECT_EQ(cell(back.h(), 0, 1), wide);
  EXPECT_EQ(ival(back.h(), 1, 2), 4);
}

TEST(TarnGrowth, TwelveHundredColumns) {
  TempDir dir;
  TblFileInfo *info = nullptr;
  Table t(open_text(dir, "cols.tbl",
                    skyweave::synth::tarn_table_text(skyweave::synth::tarn_numeric_table(3, 1200)),
                    &info));
  ASSERT_GE(t.h(), 0);
  ASSERT_EQ(info->ncols, 1200);
  EXPECT_EQ(tbl_column(t.h(), "c1199"), 1199);
  EXPECT_EQ(rows_of(t.h()), 3);
  // Cell (r, c) holds r x 1200 + c, so a shifted column or row gives a wrong number. Steps of 37
  // end at column 1184, hence the separate check of column 1199.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 1200; c += 37) EXPECT_EQ(ival(t.h(), r, c), r * 1200 + c);
  EXPECT_EQ(ival(t.h(), 2, 1199), 2 * 1200 + 1199);
  EXPECT_EQ(tbl_type(t.h(), 1199), TBL_TYPE_INT);
}

TEST(TarnGrowth, TwentyFiveHundredKeywords) {
  TempDir dir;
  TarnTableSpec spec;
  for (int k = 0; k < 2500; ++k)
    spec.keyword_lines.push_back("\\int K" + std::to_string(k) + " = " + std::to_string(k * 3));
  spec.columns = {{"a", 3, "int"}};
  spec.rows = {TarnRow{"9"}};
  TblFileInfo *info = nullptr;
  Table t(open_text(dir, "keys.tbl", skyweave::synth::tarn_table_text(spec), &info));
  ASSERT_GE(t.h(), 0);
  EXPECT_EQ(info->nkeys, 2500);
  char value[256];
  int k = 0;
  ASSERT_EQ(tbl_keyval(t.h(), "K2499", value, &k), 0);
  EXPECT_STREQ(value, "7497");
  // The position counts from 1, so K2499 is number 2500; its value is 2499 x 3 = 7497.
  EXPECT_EQ(k, 2500);
  EXPECT_EQ(ival(t.h(), 0, 0), 9);
}

TEST(TarnGrowth, AtMostTenTablesOpen) {
  TempDir dir;
  skyweave::synth::write_text_file(dir.file("t.tbl"), "|a  |\n 1\n");
  std::vector<Table> tables(10);
  for (int i = 0; i < 10; ++i) {
    // Tables 0, 3, 6 and 9 are outputs and the others inputs, which shows that both kinds share
    // the ten handles.
    int h = (i % 3 == 0) ? tbl_openw(dir.file("w" + std::to_string(i) + ".tbl").c_str())
                         : tbl_open(dir.file("t.tbl").c_str(), nullptr);
    ASSERT_GE(h, 0) << i;
    EXPECT_LT(h, 10);
    tables[i].reset(h);
  }
  TblFileInfo *info = nullptr;
  EXPECT_LT(tbl_open(dir.file("t.tbl").c_str(), &info), 0);
  EXPECT_LT(tbl_openw(dir.file("w10.tbl").c_str()), 0);
  EXPECT_LT(tbl_openw(""), 0);
  int freed = tables[4].h();
  tables[4].close();
  Table again(tbl_open(dir.file("t.tbl").c_str(), &info));
  // With the other nine still open, the freed handle is the only one that can be given out.
  EXPECT_EQ(again.h(), freed);
  EXPECT_EQ(ival(again.h(), 0, 0), 1);
}
