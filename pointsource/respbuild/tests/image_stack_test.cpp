// The image stack in-process: the NaN repair against the test's own ring
// walk, the centroids of known stars, the parameters Parse settles, and
// the operations no step of the road calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "pixcore/output_list.h"
#include "pixcore/table_input.h"
#include "pixcore/tests/test_support.h"
#include "pointsource/respbuild/respbuild.h"
#include "pointsource/respbuild/tests/respbuild_fixtures.h"
#include "synth/tarn_tables.h"
#include "synth/text_files.h"

namespace {

using respbuild::ImageStack;
using skyweave::synth::TempDir;

// Calls ImageStack's operations directly, in one process, and compares their results with values
// computed here or known in advance. Settings reach the stack through its static members and
// through global pointers to a namelist text and an argument list, so the fixture resets the
// statics around each test, and a test sets its text and arguments before the call that needs
// them. The repair test checks ReplaceNaNs against ring_value on pattern's pixels; the later tests
// fill a stack's arrays by hand or load small stamps from a temporary folder.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// ImageStack's statics outlive a test, so a centre box of 3 left behind by one test would change
// which NaNs the next one rejects. A test that changes one of them belongs on this fixture.
class StackTest : public pixcore_test::PixcoreTest {
 protected:
  void SetUp() override {
    PixcoreTest::SetUp();
    ImageStack::Max_ImageX = ImageStack::Max_ImageY = 0;
    ImageStack::Default_BoxX = ImageStack::Default_BoxY = 7;
    ImageStack::Default_FitX = ImageStack::Default_FitY = 5;
    ImageStack::registered = 0;
    namelist_.clear();
  }
  // Repeats the whole SetUp, so that a test without this fixture in the same process also finds
  // the start values.
  void TearDown() override {
    StackTest::SetUp();
    PixcoreTest::TearDown();
  }
  // The namelist section body the cells read.
  void set_namelist(const std::string& body) {
    namelist_ = body;
    // Taken after the assignment, which can move the string's storage; the text is a member so
    // that it outlives this call while Buffer points into it.
    pixcore::object::Buffer = namelist_.data();
  }
  std::string namelist_;
};

// Distinct pixel values, so that the upper middle of a ring tells which
// pixels were gathered.
std::vector<float> pattern(int w, int h) {
  std::vector<float> p(static_cast<size_t>(w) * h);
  // 37 and 101 share no factor, so 101 consecutive pixels get 101 different values from 100 to
  // 200. In a stamp 21 wide, equal values lie 5 rows and 4 columns apart, too far to meet in one 3
  // x 3 ring.
  for (size_t i = 0; i < p.size(); ++i) p[i] = 100.0f + static_cast<float>((i * 37) % 101);
  return p;
}

// The test's own repair of pixel (x, y): the rings m = 1, 2, ... (m < w/3)
// of input pixels, left column, right column, top and bottom rows (so the
// corners twice), row 0, column 0 and NaNs never taken, stopping once 8
// are held; the upper middle of the sorted values, NaN when none.
float ring_value(const std::vector<float>& in, int w, int h, int x, int y) {
  std::vector<float> values;
  auto take = [&](int c, int r) {
    // The bounds come first, so that a ring reaching past the stamp never indexes outside it.
    if (c > 0 && c < w && r > 0 && r < h && !std::isnan(in[static_cast<size_t>(r * w + c)]))
      values.push_back(in[static_cast<size_t>(r * w + c)]);
  };
  // The count is tested only between rings, so a ring once begun is taken whole: a full first ring
  // gives 12 values from 8 pixels. At (1, 1) the first ring gives only 4 values, and the second
  // brings them to 10. The integer w / 3 allows rings 1 to 6 for a width of 21, ring 1 alone for 7
  // and none for 5.
  for (int m = 1; m < w / 3 && values.size() < 8; ++m) {
    for (int r = y - m; r <= y + m; ++r) take(x - m, r);
    for (int r = y - m; r <= y + m; ++r) take(x + m, r);
    for (int c = x - m; c <= x + m; ++c) take(c, y - m);
    for (int c = x - m; c <= x + m; ++c) take(c, y + m);
  }
  if (values.empty()) return kNaN;
  std::sort(values.begin(), values.end());
  // For (3, 3) in the 21-wide pattern the 12 sorted values are 112, 112, 124, 124, 149, 151, 151,
  // 155, 182, 186, 186 and 188, and index 6 gives 151. The corners counted twice shift this pick,
  // so they must stay doubled.
  return values[values.size() / 2];
}

TEST_F(StackTest, ReplaceNaNsRepairsFromTheInputRingsOrRejects) {
  struct Case {
    const char* what;
    int w, h;
    std::vector<std::pair<int, int>> nans;
    std::string namelist;
    int box, mode;
    // The other results are 8 for a NaN in the centre box, 4 for too many NaNs, and -(index + 16)
    // for a NaN without usable ring pixels: (2, 2) in a stamp 5 wide has index 12 and gives -28.
    int result;  // 0: every NaN repaired with its ring value
  };
  // With 21 pixels a side, box 7 covers pixels 7 to 13 and box 3 covers 9 to 11, so (8, 10) is
  // rejected by the first and repaired under the second. Where the third NaN both reaches the
  // limit and lies in the box, mode 1 must report the limit.
  const std::vector<Case> cases = {
      {"a clean stamp", 21, 21, {}, "", 7, 1, 0},
      {"a NaN at (3, 3)", 21, 21, {{3, 3}}, "", 7, 1, 0},
      {"a NaN at (1, 1): row 0 and column 0 excluded", 21, 21, {{1, 1}}, "", 7, 1, 0},
      {"two adjacent NaNs", 21, 21, {{3, 3}, {4, 3}}, "", 7, 1, 0},
      {"a NaN in the centre box", 21, 21, {{3, 3}, {10, 10}}, "", 7, 1, 8},
      {"the third NaN under Reject_NaNs 3, in the centre box",
       21,
       21,
       {{3, 3}, {17, 4}, {10, 10}},
       " Reject_NaNs = 3\n",
       7,
       1,
       4},
      {"the same NaNs in mode 0: no limit",
       21,
       21,
       {{3, 3}, {17, 4}, {10, 10}},
       " Reject_NaNs = 3\n",
       7,
       0,
       8},
      {"a ring only in row 0 and column 0", 7, 21, {{0, 0}, {1, 1}}, "", 7, 1, -16},
      {"a stamp 5 wide: no ring", 5, 21, {{2, 2}}, "", 7, 1, -(2 * 5 + 2 + 16)},
      {"two pixels from the centre, box 7", 21, 21, {{8, 10}}, "", 7, 1, 8},
      {"two pixels from the centre, box 3, mode 0", 21, 21, {{8, 10}}, "", 3, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_namelist(c.namelist);
    ImageStack::Default_BoxX = ImageStack::Default_BoxY = c.box;
    std::vector<float> input = pattern(c.w, c.h);
    for (const auto& [x, y] : c.nans) input[static_cast<size_t>(y * c.w + x)] = kNaN;
    std::vector<float> pixels = input;
    EXPECT_EQ(ImageStack::ReplaceNaNs(pixels.data(), c.w, c.h, c.mode), c.result);
    // A rejected stamp must come back unchanged: even the NaN at (3, 3), which could be repaired,
    // stays when (10, 10) causes the rejection.
    std::vector<float> expected = input;
    if (c.result == 0) {
      for (const auto& [x, y] : c.nans)
        expected[static_cast<size_t>(y * c.w + x)] = ring_value(input, c.w, c.h, x, y);
    }
    for (size_t i = 0; i < pixels.size(); ++i) {
      // NaN never compares equal to itself, so the pixels that stay NaN need their own check.
      if (std::isnan(expected[i])) {
        EXPECT_TRUE(std::isnan(pixels[i])) << i;
      } else {
        EXPECT_EQ(pixels[i], expected[i]) << i;
      }
    }
  }
}

TEST_F(StackTest, TheRepairEchoesItsTwoParametersOnce) {
  auto echoed = [] {
    int n = 0;
    // Starts behind the head node, which is therefore not counted; the test uses only the
    // difference of two counts.
    for (pixcore::OutputNode* node = pixcore::object::Stat.list.head->next; node != nullptr;
         node = node->next)
      ++n;
    return n;
  };
  const int before = echoed();
  // There is no NaN here, so the echo may not depend on a repair taking place, and the second
  // call, in another mode, must add nothing.
  std::vector<float> pixels = pattern(9, 9);
  ImageStack::ReplaceNaNs(pixels.data(), 9, 9, 1);
  ImageStack::ReplaceNaNs(pixels.data(), 9, 9, 0);
  EXPECT_EQ(echoed() - before, 2);
}

TEST_F(StackTest, CentroidsOfKnownStarsAndOfAZeroSum) {
  ImageStack stack;
  respbuild_test::StampSpec star;
  star.stars = {{10.37, 9.81, 5.0e4, 1.0}};
  const std::vector<double> model = respbuild_test::stamp_pixels(star);
  stack.Data = {std::vector<float>(model.begin(), model.end()), std::vector<float>(441, 0.0f),
                std::vector<float>(441, 0.0f)};
  // The two corner pixels cancel in the sum but not in the moments: 0.5 - 20.5 = -20. Plain
  // division would give an infinity here, whereas the all-zero stamp would give NaN from 0 / 0, so
  // both kinds of zero sum are covered.
  stack.Data[2][0] = 1.0f;
  stack.Data[2][440] = -1.0f;
  stack.ImageX = stack.ImageY = {21, 21, 21};
  // The arrays run parallel, one entry per stamp, and need as many entries as image_count says.
  stack.bad_image_index = {0, 0, 0};
  stack.X_Center = stack.Y_Center = {0.0f, 0.0f, 0.0f};
  stack.image_count = 3;
  stack.ComputeCentroids();
  EXPECT_NEAR(stack.X_Center[0], 10.37, 1e-6);
  EXPECT_NEAR(stack.Y_Center[0], 9.81, 1e-6);
  for (size_t n : {1u, 2u}) {
    EXPECT_TRUE(std::isnan(stack.X_Center[n]) && std::isnan(stack.Y_Center[n])) << n;
  }
}

TEST_F(StackTest, ParseSettlesTheBoxesAndTheLeastGrid) {
  struct Case {
    const char* what;
    std::string namelist;
    int out_x, out_y, fit_x, box_y;
  };
  // The statics are not reset between rows; the row that changes the two boxes stands last, so no
  // other row runs after it.
  const std::vector<Case> cases = {
      {"defaults", "", 0, 0, 5, 7},
      {"an even PRF_X is raised to odd", " PRF_X = 80 ,\n PRF_Y = 31\n", 81, 31, 5, 7},
      {"no least size at 0 or below", " PRF_X = -3 ,\n PRF_Y = 0\n", 0, 0, 5, 7},
      {"Fit_X 7 and Center_Box_Y 3", " Fit_X = 7 ,\n Center_Box_Y = 3\n", 0, 0, 7, 3},
  };
  TempDir d;
  respbuild_test::StampSpec clean;
  clean.stars = {{10.5, 10.5, 1.0e4, 1.2}};
  respbuild_test::write_stamp(d.file("a.fits"), clean);
  skyweave::synth::write_list_file(d.file("images.lst"), {d.file("a.fits")});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both factors go into each namelist because neither has a default: the program ends with an
    // error when one is missing.
    set_namelist(" PRF_ResampleX_Factor = 4 ,\n PRF_ResampleY_Factor = 2 ,\n" + c.namelist);
    pixcore_test::Argv argv({"respbuild", "-i", d.file("images.lst")});
    pixcore::object::Argc = argv.argc();
    pixcore::object::Argv = argv.argv();
    ImageStack stack(respbuild::stack_descriptors(), pixcore::kRequired);
    stack.Parse();
    EXPECT_EQ(stack.out_prf_x, c.out_x);
    EXPECT_EQ(stack.out_prf_y, c.out_y);
    EXPECT_EQ(ImageStack::Default_FitX, c.fit_x);
    EXPECT_EQ(ImageStack::Default_BoxY, c.box_y);
    EXPECT_EQ(stack.resample_x, 4);
    EXPECT_EQ(stack.resample_y, 2);
    // No row names these four, so the values are their defaults.
    EXPECT_EQ(stack.Alpha.value, -0.5);
    EXPECT_EQ(stack.Outlier_Threshold.value, 3.0);
    EXPECT_EQ(stack.Max_Ratio_Outliers.value, 0.1);
    EXPECT_EQ(stack.Min_Outlier_Overlap.value, 0.5);
  }
}

// One row per operation no step calls.
TEST_F(StackTest, OperationsOutsideTheRoad) {
  TempDir d;
  respbuild_test::StampSpec clean, centre_nan;
  clean.stars = {{10.5, 10.5, 1.0e4, 1.2}};
  centre_nan = clean;
  // Pixel (10, 10) is the middle of the centre box, so b.fits, the second list line, is rejected
  // on loading.
  centre_nan.nans = {{10, 10}};
  respbuild_test::write_stamp(d.file("a.fits"), clean);
  respbuild_test::write_stamp(d.file("b.fits"), centre_nan);
  skyweave::synth::write_list_file(d.file("images.lst"),
                                   {d.file("a.fits"), d.file("b.fits"), d.file("a.fits")});
  skyweave::synth::TarnTableSpec table;
  table.columns = {{"id", 6, "int"}, {"flux", 12, "real"}};
  table.rows = {{"1", "10.5"}, {"2", "20.5"}, {"3", "30.5"}};
  skyweave::synth::write_tarn_table(d, "fluxes.tbl", table);
  // Two rows are as many as the stamps that load but fewer than the three list lines, so the
  // warning expected below shows that the fluxes are counted against the list.
  table.rows.pop_back();
  skyweave::synth::write_tarn_table(d, "short.tbl", table);

  {  // the default constructor
    ImageStack empty;
    EXPECT_EQ(empty.image_count, 0);
    EXPECT_TRUE(empty.Data.empty());
  }
  {  // the flux-table constructor: one flux per list line, stamps skip line 2
    pixcore_test::Argv argv({"respbuild", "-i", d.file("images.lst"), "-if", d.file("fluxes.tbl")});
    pixcore::object::Argc = argv.argc();
    pixcore::object::Argv = argv.argv();
    pixcore::TableInputList fluxes(respbuild::kFluxList, pixcore::kOptionalQuiet);
    int column = -1;
    ASSERT_EQ(respbuild::ReadInputTable(fluxes, &column), 0);
    ImageStack stack(respbuild::stack_descriptors(), fluxes, column, pixcore::kRequired);
    EXPECT_EQ(stack.have_flux, 1);
    ASSERT_EQ(stack.image_count, 2);
    EXPECT_FLOAT_EQ(stack.fitted_flux[0], 10.5f);
    // The second stamp kept is the third list line, so it must carry the third flux, 30.5, and not
    // the 20.5 of the rejected one.
    EXPECT_FLOAT_EQ(stack.fitted_flux[1], 30.5f);
  }
  {  // a table of another length, and a missing column
    pixcore_test::Argv argv(
        {"respbuild", "-i", d.file("images.lst"), "-if", d.file("short.tbl"), "-fname", "mag"});
    pixcore::object::Argc = argv.argc();
    pixcore::object::Argv = argv.argv();
    pixcore::TableInputList fluxes(respbuild::kFluxList, pixcore::kOptionalQuiet);
    int column = 1;
    std::string out = pixcore_test::captured_stdout(
        [&] { EXPECT_EQ(respbuild::ReadInputTable(fluxes, &column), 1); });
    EXPECT_EQ(out, "WARNING: the extraction table has no flux column mag\n");
    out = pixcore_test::captured_stdout([&] {
      ImageStack stack(respbuild::stack_descriptors(), fluxes, column, pixcore::kRequired);
      EXPECT_EQ(stack.have_flux, 0);
    });
    EXPECT_NE(out.find("WARNING: the number of fluxes doesn't match the number of images\n"),
              std::string::npos)
        << out;
  }
  {  // the centroid of a PRF grid moves the centre by its offset over the factor
    ImageStack stack;
    stack.image_count = 1;
    stack.bad_image_index = {0};
    stack.prf_x = stack.prf_y = {5};
    stack.prf = {std::vector<double>(25, 0.0)};
    // The value 2 instead of 1 shows that the moments are divided by the sum. The grid's middle is
    // 2.5, so x is off by 1 sample, which is 1 / 4 = 0.25 px at factor 4, and y by none.
    stack.prf[0][2 * 5 + 3] = 2.0;  // sample (3, 2): centroid (3.5, 2.5)
    stack.X_Center = {10.0f};
    stack.Y_Center = {10.0f};
    stack.resample_x = stack.resample_y = 4;
    stack.ComputePRFCentroids();
    EXPECT_FLOAT_EQ(stack.X_Center[0], 10.25f);
    EXPECT_FLOAT_EQ(stack.Y_Center[0], 10.0f);
  }
  {  // have_NaNs
    const float values[] = {1.0f, 2.0f, kNaN};
    // A count of 2 ends before the NaN at index 2, so the function must not read past the count.
    EXPECT_EQ(respbuild::have_NaNs(values, 2), 0);
    EXPECT_EQ(respbuild::have_NaNs(values, 3), 1);
  }
}

}  // namespace
