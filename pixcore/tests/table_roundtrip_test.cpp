// Tables written by TableOutputList read back cell for cell: through
// TableInputList for every column type, in the narrow form (four
// significant digits) and the wide form (eight), and through the support
// library's reader, which must see the same cells.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "pixcore/table_input.h"
#include "pixcore/table_output.h"
#include "pixcore/tests/test_support.h"
#include "support/table/tarn.h"
#include "synth/temp_dir.h"

using pixcore::TableInputList;
using pixcore::TableOutputList;
using skyweave::synth::TempDir;

namespace {

char const* kLabels[] = {"dbl", "flt", "flt2", "int", "int2", "txt"};
// One letter per label, in the same order. r and f are both filled with fset and read back as
// float, i and s both with iset and read back as int.
constexpr char kTypes[] = "drfisc";

struct Row {
  double d;
  float r;
  float f;
  int i;
  int s;
  std::string c;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// NaN, infinities, the int extremes, a text of 300 characters, three-digit
// exponents and values of at most eight significant digits (exact in the
// wide form).
std::vector<Row> rows() {
  // -3.4e38f is close to the largest float, but its four-digit form still fits. The largest float
  // itself would round up to 3.403e+38 and overflow on reading.
  return {
      {1.5, -0.25f, 3.25f, 0, 7, "abc"},
      {kNaN, kInf, -kInf, INT_MAX, INT_MIN, std::string(300, 't') + "end"},
      {-1.2345678e-300, 12345.678f, 1e-30f, -123456789, 42, "with inner blanks"},
      {6.0221408e23, -3.4e38f, 0.0f, 1, -1, ""},
      {2.5e300, static_cast<float>(kNaN), 7.0e-5f, 1000000000, -999999999, "0123456789abcdef"},
  };
}

// NaN equals nothing, so it is tested by kind. Infinities and zero are compared directly, because
// inf/inf and 0/0 would give NaN. Anything else is compared by ratio: 12345.678 in narrow form is
// 1.235e+04, off by about 3.5e-4 and within 5e-4.
void expect_close(double actual, double expected, double rel, const std::string& what) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << what;
  } else if (std::isinf(expected) || expected == 0.0) {
    EXPECT_EQ(actual, expected) << what;
  } else {
    EXPECT_LE(std::fabs(actual / expected - 1.0), rel)
        << what << ": " << actual << " vs " << expected;
  }
}

class PixcoreTableRoundTrip : public pixcore_test::PixcoreTest {
 protected:
  TempDir dir;

  // Writes rows() to a file named after the form, so the narrow and wide tables of one test do not
  // overwrite each other. There is no Close call: `out` is destroyed as the function returns,
  // before the caller opens the path.
  std::string write(int wide) {
    const std::string path = dir.file("rt" + std::to_string(wide) + ".tbl");
    TableOutputList out(path.c_str(), pixcore::kRequired, 6, kLabels, kTypes, wide);
    EXPECT_EQ(out.Open("w"), 0);
    const std::vector<Row> rs = rows();
    out.Allocate(static_cast<int>(rs.size()));
    for (int r = 0; r < static_cast<int>(rs.size()); ++r) {
      out.dset(rs[r].d, 0, r);
      out.fset(rs[r].r, 1, r);
      out.fset(rs[r].f, 2, r);
      out.iset(rs[r].i, 3, r);
      out.iset(rs[r].s, 4, r);
      out.sset(rs[r].c.c_str(), 5, r);
    }
    out.WriteAll();
    return path;
  }
};

TEST_F(PixcoreTableRoundTrip, EveryTypeReadsBackThroughTheTableClasses) {
  for (int wide : {0, 1}) {
    const std::string path = write(wide);
    // A tolerance of zero demands the exact value back. This holds only because rows() keeps to
    // eight significant digits; an arbitrary double can need 17 and a float 9.
    const double rel = wide ? 0.0 : 5e-4;
    TableInputList in(path.c_str(), pixcore::kRequired, 0, nullptr);
    ASSERT_EQ(in.Open("r"), 0);
    ASSERT_EQ(in.CountAndAllocate(), 6);
    const std::vector<Row> rs = rows();
    ASSERT_EQ(in.getNumberRows(), static_cast<int>(rs.size()));
    // Type codes as the reader gives them: 82 double, 42 float, 31 int, 16 text. The pairs r/f and
    // i/s each come back as one code.
    const int expected_types[] = {82, 42, 42, 31, 31, 16};
    for (int c = 0; c < 6; ++c) {
      EXPECT_EQ(in.columns[c].type, expected_types[c]) << c;
      EXPECT_EQ(in.HaveColumn(kLabels[c]), c);
    }
    char text[pixcore::kTextSlotSize];
    for (int r = 0; r < static_cast<int>(rs.size()); ++r) {
      const std::string at = "wide " + std::to_string(wide) + " row " + std::to_string(r);
      // No ReadData call is needed first: the getters load the cells themselves once
      // CountAndAllocate has run.
      expect_close(in.dget(0, r), rs[r].d, rel, at + " dbl");
      expect_close(in.fget(1, r), rs[r].r, wide ? 0.0 : rel, at + " flt");
      expect_close(in.fget(2, r), rs[r].f, wide ? 0.0 : rel, at + " flt2");
      EXPECT_EQ(in.iget(3, r), rs[r].i) << at;
      EXPECT_EQ(in.iget(4, r), rs[r].s) << at;
      in.sget(text, 5, r);
      // Row 1 holds 303 characters, so this also shows that a long text is not cut on either side
      // and fits the slot.
      EXPECT_EQ(std::string(text), rs[r].c) << at;
    }
  }
}

TEST_F(PixcoreTableRoundTrip, TheSupportReaderSeesTheSameCells) {
  const std::string path = write(0);
  TblFileInfo* info = nullptr;
  const int h = tbl_open(path.c_str(), &info);
  ASSERT_GE(h, 0);
  ASSERT_EQ(info->ncols, 6);
  TblColInfo column;
  // The file keeps no trace of f or s: those columns are written with the type letters r and i.
  const char* type_texts[] = {"d", "r", "r", "i", "i", "c"};
  for (int c = 0; c < 6; ++c) {
    ASSERT_EQ(tbl_colinfo(h, c, &column), 0);
    EXPECT_STREQ(column.name, kLabels[c]);
    EXPECT_STREQ(column.type, type_texts[c]);
  }
  char value[kTblKeyTextSize];
  int k = 0;
  // WriteAll writes more than one comment keyword. With k at 0 the reader returns the first, the
  // line naming the tool.
  EXPECT_EQ(tbl_keyval(h, "comment", value, &k), 0);
  EXPECT_STREQ(value, "Output from TESTTOOL, version  2.50");
  const std::vector<Row> rs = rows();
  int n = 0;
  tbl_numcheck(h, &n);
  ASSERT_EQ(n, static_cast<int>(rs.size()));
  for (int r = 0; r < n; ++r) {
    double d = 0.0;
    int i = 0;
    char* t = nullptr;
    EXPECT_EQ(tbl_colval(h, r, 0, TBL_TYPE_DOUBLE, &d), 0);
    expect_close(d, rs[r].d, 5e-4, "dbl row " + std::to_string(r));
    // The float column is read as double, so the parsed text is compared with the original float
    // widened to double, and the narrow tolerance covers the difference.
    EXPECT_EQ(tbl_colval(h, r, 1, TBL_TYPE_DOUBLE, &d), 0);
    expect_close(d, rs[r].r, 5e-4, "flt row " + std::to_string(r));
    EXPECT_EQ(tbl_colval(h, r, 4, TBL_TYPE_INT, &i), 0);
    EXPECT_EQ(i, rs[r].s);
    EXPECT_EQ(tbl_colval(h, r, 5, TBL_TYPE_TEXT, &t), 0);
    EXPECT_EQ(std::string(t), rs[r].c);
  }
  tbl_close(h);
}

}  // namespace
