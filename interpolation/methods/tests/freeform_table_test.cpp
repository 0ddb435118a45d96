// Reading the free-form sample table: columns by name in any case, the
// optional weight, the later of two equal names, and every error.
#include "interpolation/methods/freeform_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpolation/methods/tests/warp_fixtures.h"
#include "synth/tarn_tables.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

namespace {

using skyweave::synth::TarnColumnSpec;
using skyweave::synth::TarnTableSpec;
using skyweave::synth::TempDir;

struct ReadResult {
  FreeFormTable table;
  int code = 0;
  std::string out;
};

ReadResult read_table(const std::string& path) {
  ReadResult r;
  ModuleStatus status{0, 0};
  ::testing::internal::CaptureStdout();
  read_FF_table(&r.table, &status, path.c_str());
  std::fflush(stdout);
  r.out = ::testing::internal::GetCapturedStdout();
  r.code = status.code;
  return r;
}

TarnTableSpec table_of(std::vector<TarnColumnSpec> cols,
                       std::vector<skyweave::synth::TarnRow> rows) {
  TarnTableSpec spec;
  spec.columns = std::move(cols);
  spec.rows = std::move(rows);
  return spec;
}

TEST(FreeFormTable, ReadsColumnsByNameInAnyCase) {
  TempDir dir;
  const std::string path = skyweave::synth::write_tarn_table(
      dir, "t.tbl",
      table_of({{"WEIGHT", 0, "real"},
                {"Y", 0, "real"},
                {"flag", 0, "char"},
                {"X", 0, "real"},
                {"Point_ID", 0, "int"}},
               {{"0.25", "0.1", "a", "0.9", "7"}, {"0.75", "0.6", "b", "0.2", "8"}}));
  const ReadResult r = read_table(path);
  ASSERT_EQ(r.code, 0) << r.out;
  ASSERT_EQ(r.table.n, 2);
  EXPECT_EQ(r.table.point_id, (std::vector<int>{7, 8}));
  EXPECT_EQ(r.table.x, (std::vector<double>{0.9, 0.2}));
  EXPECT_EQ(r.table.y, (std::vector<double>{0.1, 0.6}));
  EXPECT_EQ(r.table.weight, (std::vector<double>{0.25, 0.75}));
  EXPECT_EQ(r.out, "");
}

TEST(FreeFormTable, WeightDefaultsToOneAndTheLaterOfTwoNamesWins) {
  TempDir dir;
  const std::string path = skyweave::synth::write_tarn_table(
      dir, "t.tbl",
      table_of({{"point_id", 0, "int"}, {"x", 0, "real"}, {"y", 0, "real"}, {"x", 0, "real"}},
               {{"1", "0.1", "0.5", "0.3"}}));
  const ReadResult r = read_table(path);
  ASSERT_EQ(r.code, 0) << r.out;
  ASSERT_EQ(r.table.n, 1);
  EXPECT_EQ(r.table.x[0], 0.3);
  EXPECT_EQ(r.table.weight[0], 1.0);
}

TEST(FreeFormTable, Errors) {
  TempDir dir;
  skyweave::synth::write_text_file(dir.file("empty.tbl"), "");
  skyweave::synth::write_text_file(dir.file("words.tbl"), "this is no table\n");
  struct Case {
    const char* name;
    std::string path;
    int code;
    std::vector<std::string> messages;
  };
  const std::string missing = dir.file("none.tbl");
  const Case cases[] = {
      {"missing file",
       missing,
       0x170011,
       {" read_ff_input table error: open ifile = " + missing + "\n", "statout 1507345\n"}},
      {"x and y missing",
       skyweave::synth::write_tarn_table(
           dir, "noxy.tbl", table_of({{"point_id", 0, "int"}, {"w", 0, "real"}}, {{"1", "2"}})),
       0x17001E,
       {"Missing Column 'x' in input FF_TABLE file\nMissing Column 'y' in input FF_TABLE file\n"}},
      {"point_id missing",
       skyweave::synth::write_tarn_table(
           dir, "noid.tbl", table_of({{"x", 0, "real"}, {"y", 0, "real"}}, {{"1", "2"}})),
       0x17001E,
       {"Missing Column  'point_id' in  input FF_TABLE file\n"}},
      {"x not a number",
       skyweave::synth::write_tarn_table(
           dir, "badx.tbl",
           table_of({{"point_id", 0, "int"}, {"x", 0, "real"}, {"y", 0, "real"}},
                    {{"1", "0.5", "0.5"}, {"2", "abc", "0.5"}})),
       0x170003,
       {"statout 1507331\n", " read_freeform_input table error: Read Data row 1 col x\n"}},
      {"weight not a number",
       skyweave::synth::write_tarn_table(
           dir, "badw.tbl",
           table_of(
               {{"point_id", 0, "int"}, {"x", 0, "real"}, {"y", 0, "real"}, {"weight", 0, "real"}},
               {{"1", "0.5", "0.5", "?"}})),
       0x170003,
       {" read_freeform_input table error: Read Data row 0 col wght \n"}},
      {"no rows",
       skyweave::synth::write_tarn_table(
           dir, "norows.tbl",
           table_of({{"point_id", 0, "int"}, {"x", 0, "real"}, {"y", 0, "real"}}, {})),
       0x170003,
       {" read_ff_input table error: no data rows\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult r = read_table(c.path);
    EXPECT_EQ(r.code, c.code) << r.out;
    EXPECT_EQ(r.table.n, 0);
    for (const std::string& m : c.messages) EXPECT_NE(r.out.find(m), std::string::npos) << r.out;
  }
  for (const char* name : {"empty.tbl", "words.tbl"}) {
    SCOPED_TRACE(name);
    const ReadResult r = read_table(dir.file(name));
    EXPECT_NE(r.code, 0) << r.out;
  }
}

// Tables are closed on every path: more reads than the reader's ten handles.
TEST(FreeFormTable, EveryReadClosesItsTable) {
  TempDir dir;
  const std::string good = warp_test::grid_table_path(dir, 2);
  const std::string bad = skyweave::synth::write_tarn_table(
      dir, "bad.tbl", table_of({{"point_id", 0, "int"}}, {{"1"}}));
  for (int k = 0; k < 12; ++k) {
    EXPECT_EQ(read_table(k % 2 ? bad : good).code, k % 2 ? 0x17001E : 0) << "read " << k;
  }
}

// Method 5 stops at a table it cannot read and leaves the outputs as the
// driver filled them.
TEST(FreeFormTable, UnreadableTableStopsMethodFive) {
  TempDir dir;
  const warp_test::FrameDescription frame = warp_test::input_frame(8);
  auto s = warp_test::make_setup(frame, frame);
  s->opts.freeflow_in = dir.file("absent.tbl");
  const warp_test::WarpResult r = warp_test::run_method(*s, 5, warp_test::ramp_with_star(8));
  EXPECT_EQ(r.status, 0x170011);
  for (double v : r.image) ASSERT_EQ(v, 0.0);
}

}  // namespace
