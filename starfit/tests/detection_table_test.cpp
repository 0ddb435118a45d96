// Finding the detection table's and the user list's columns, and the
// user list read into its sorted order.
#include "starfit/detection_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "starfit/descriptors.h"
#include "starfit/run_state.h"
#include "starfit/tests/starfit_test_support.h"
#include "synth/tarn_tables.h"

namespace {

using namespace starfit;
using skyweave::synth::TarnColumnSpec;
using skyweave::synth::TarnRow;
using skyweave::synth::TarnTableSpec;

// Each test builds a small table file, has ReadInputTable look up its columns, and checks the
// outcome in the globals such as x_column and have_blend and in the switches of the output table.
class DetectionColumns : public starfit_test::StarfitTest {
 protected:
  // Reads a table of the given columns ("name:type") and rows, in user
  // mode when `user` is set.
  void read(const std::vector<std::string>& columns, const std::vector<TarnRow>& rows,
            bool user = false) {
    TarnTableSpec spec;
    for (const std::string& c : columns) {
      // "srcid:int" splits into the name "srcid" and the type "int". The colon is required:
      // without one, find gives npos, npos + 1 wraps to 0, and the whole text would serve as both
      // name and type.
      const size_t colon = c.find(':');
      spec.columns.emplace_back(c.substr(0, colon), 0, c.substr(colon + 1));
    }
    spec.rows = rows;
    const std::string path = skyweave::synth::write_tarn_table(dir, "detections.tbl", spec);
    // The table has to be on disk and named in the namelist before the two table objects below are
    // built, since they are given labels and not paths.
    run_with({"InDetectList = " + path, "OutExtractList = " + dir.file("out.tbl"),
              "Angular_Distance = 1.0"});
    // Set after run_with, so that these values are the ones ReadInputTable meets, whatever the
    // namelist left in the globals.
    USER_INPUT = user ? 1 : 0;
    ANGULAR_DIST = 1.0;
    table = std::make_unique<MyTableOutputList>(OutExtractLabel, OutputRaDecLabel, RhoMaxLabel,
                                                pixcore::kRequired, kOutColumns, OUT_COLUMN_LABEL,
                                                OUT_COLUMN_DATATYPE);
    detections = std::make_unique<pixcore::TableInputList>(InDetectLabel, pixcore::kRequired);
    std::fflush(stdout);
    ReadInputTable(*detections, *table, GRFLabel);
  }

  // The fixture's own tables and the user list go first, while the state of the base fixture still
  // stands; the base teardown comes last.
  void TearDown() override {
    detections.reset();
    table.reset();
    FreeUserList();
    starfit_test::StarfitTest::TearDown();
  }

  std::unique_ptr<MyTableOutputList> table;
  std::unique_ptr<pixcore::TableInputList> detections;
};

TEST_F(DetectionColumns, NamesIgnoreCaseAndPairsInTheFirstColumnAreUnused) {
  read({"blend_size:int", "SRCID:int", "X:real", "Y:real", "blendid:int", "FitX:int", "FitY:int"},
       {{"0", "7", "1.5", "2.5", "1", "9", "11"}});
  EXPECT_EQ(src_column, 1);
  EXPECT_EQ(x_column, 2);
  EXPECT_EQ(y_column, 3);
  EXPECT_EQ(tile_column, -1);
  // Both blend columns are present here, but blend_size sits at index 0, and a pair with a member
  // at index 0 counts as absent. The fit area pair at 5 and 6 is found.
  EXPECT_FALSE(have_blend);
  EXPECT_EQ(table->ps_chi2_switch, 0);
  EXPECT_TRUE(have_fit_area);
  EXPECT_EQ(table->fit_area_switch, 1);
  EXPECT_EQ(detections->iget(src_column, 0), 7);
  EXPECT_FLOAT_EQ(detections->fget(x_column, 0), 1.5f);
}

TEST_F(DetectionColumns, BlendsInUseWhenNeitherColumnIsFirst) {
  // The same blend pair as in the test above, now at indices 4 and 5, so only the position
  // differs. The table has no FitX and FitY, which leaves the fit area switch at 0.
  read({"srcid:int", "x:real", "y:real", "tileid:int", "blendid:int", "blend_size:int"},
       {{"1", "1.0", "2.0", "3", "1", "1"}});
  EXPECT_EQ(tile_column, 3);
  EXPECT_TRUE(have_blend);
  EXPECT_EQ(table->ps_chi2_switch, 1);
  EXPECT_FALSE(have_fit_area);
  EXPECT_EQ(table->fit_area_switch, 0);
}

TEST_F(DetectionColumns, UserListTakesGlobalYAndSortsTheRows) {
  // User mode needs no srcid column, and Global_Y stands in for y.
  read({"x:real", "Global_Y:real", "ra:double", "dec:double"},
       {{"1", "2", "5.3", "10.0000"},
        {"1", "2", "5.2", "10.0003"},
        {"1", "2", "5.1", "10.0010"},
        {"1", "2", "5.0", "10.0020"}},
       true);
  EXPECT_EQ(x_column, 0);
  EXPECT_EQ(y_column, 1);
  EXPECT_EQ(tile_column, -1);
  // The switch is on although the table has no blend columns, unlike in detection mode, where it
  // follows have_blend in the tests above.
  EXPECT_EQ(table->ps_chi2_switch, 1);
  EXPECT_EQ(N_Rows, 4);
  // The coordinates stay in file order; only sort_index carries the sorted order.
  EXPECT_DOUBLE_EQ(ra[2], 5.1);
  EXPECT_DOUBLE_EQ(dec[3], 10.0020);
  // Neither coordinate alone gives this order: by ra it would be 3, 2, 1, 0 and by dec 0, 1, 2, 3.
  // Rows 0 to 2, close in dec, come by rising ra (5.1, 5.2, 5.3), while row 3 has the smallest ra
  // but a dec further on and comes last.
  EXPECT_EQ(user_order.sort_index, (std::vector<int>{2, 1, 0, 3}));
}

TEST_F(DetectionColumns, BadTablesEndTheRun) {
  struct Fatal {
    const char* name;
    std::vector<std::string> columns;
    std::vector<TarnRow> rows;
    bool user;
    std::string message;
    long code;
  };
  const std::vector<Fatal> cases = {
      {"no srcid",
       {"x:real", "y:real"},
       {{"1", "2"}},
       false,
       "srcid, x and y column are mandatory in the input table",
       0x270040},
      {"no rows",
       {"srcid:int", "x:real", "y:real"},
       {},
       false,
       "no detections in the detection table",
       0x270040},
      {"user list without y",
       {"x:real", "ra:double", "dec:double"},
       {{"1", "2", "3"}},
       true,
       " x and y columns are mandatory in the input table",
       0x270040},
      {"user list without dec",
       {"x:real", "y:real", "ra:double"},
       {{"1", "2", "3"}},
       true,
       "ra and dec columns are mandatory in the input table",
       0x270040},
      {"user list ra typed real",
       {"x:real", "y:real", "ra:real", "dec:double"},
       {{"1", "2", "3", "4"}},
       true,
       "the data type in this column is not double",
       0x2F0055},
  };
  for (const Fatal& f : cases) {
    SCOPED_TRACE(f.name);
    // EXPECT_EXIT matches its pattern against stderr only, so the child first points stdout there.
    // An exit status keeps just the low byte of the code: 0x270040 ends as 0x40 and 0x2F0055 as
    // 0x55. If read returns, the exit with 0 matches neither and the case fails.
    EXPECT_EXIT(
        {
          dup2(2, 1);
          read(f.columns, f.rows, f.user);
          std::exit(0);
        },
        ::testing::ExitedWithCode(f.code & 0xFF), starfit_test::fatal_pattern(f.message, f.code));
  }
}

TEST_F(DetectionColumns, XTypedDoubleEndsTheRunAtTheFirstDetection) {
  // The read happens outside the death test and must succeed: the column search accepts an x of
  // type double, and the type is only checked when fget takes a value.
  read({"srcid:int", "x:double", "y:real"}, {{"1", "2", "3"}});
  EXPECT_EXIT(
      {
        dup2(2, 1);
        detections->fget(x_column, 0);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0x55),
      starfit_test::fatal_pattern("the data type in this column is not float", 0x2F0055));
}

}  // namespace
