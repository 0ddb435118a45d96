// The slit-line geometry helpers and specgrid's small fixed rules: angles
// that never fail on rounding, the slit kinds, ends and signs, RA across 0
// and at the pole, CRPIX1 from NAXIS1 and the decode tables.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "frames/specgrid/specgrid.h"
#include "frames/specgrid/specgrid_geometry.h"

namespace {

// Over many directions the dot product of a direction with itself exceeds
// 1 by rounding for a good share of them; the angle must still be 0.
TEST(SpecgridGeometry, SelfAngleIsZeroWhereTheDotProductExceedsOne) {
  int above_one = 0;
  int count = 0;
  for (int i = 0; i < 200; ++i) {
    for (int j = 0; j < 50; ++j) {
      // The small cross terms shift each direction off round angles, so the sweep meets varied
      // rounding; RA reaches about 358.9 and colatitude about 178.6.
      const double ra = i * 1.8 + 0.0137 * j;
      const double colat = j * 3.6 + 0.011 * i;
      double d[3];
      specgrid_direction(ra, colat, d);
      if (specgrid_dot(d, d) > 1.0) ++above_one;
      ++count;
      // The comparison is exact on purpose. An unclamped arccosine of a value above 1 is NaN,
      // which equals nothing and would fail here.
      ASSERT_EQ(specgrid_angle(d, d), 0.0) << ra << " " << colat;
    }
  }
  // Guards the sweep itself: of 10000 directions more than 200 must exceed 1, or the loop would
  // pass without ever testing the clamp.
  EXPECT_GT(above_one, count / 50) << "the sweep must meet dot products above 1";
  EXPECT_EQ(specgrid_acos(1.0 + 1e-15), 0.0);
  EXPECT_DOUBLE_EQ(specgrid_acos(-1.0 - 1e-15), std::acos(-1.0));
  // NaN must come through; a clamp that turned it into 1 or -1 would hide bad input as a valid
  // angle.
  EXPECT_TRUE(std::isnan(specgrid_acos(NAN)));
}

TEST(SpecgridGeometry, SlitKinds) {
  struct Row {
    double pa;
    int kind;
  };
  // The tolerance is 0.1 deg around 0 and around both 180 and -180, with the limit itself outside:
  // 0.0999 counts as zero but 0.1 is oblique, and 179.85 is oblique because it lies 0.15 from 180.
  const std::vector<Row> rows = {{0.0, kSlitPaZero},       {0.0999, kSlitPaZero},
                                 {-0.05, kSlitPaZero},     {0.1, kSlitOblique},
                                 {179.95, kSlitPaHalfTurn}, {-180.05, kSlitPaHalfTurn},
                                 {179.85, kSlitOblique},    {-80.0, kSlitOblique}};
  for (const Row& r : rows) EXPECT_EQ(specgrid_slit_kind(r.pa), r.kind) << r.pa;
}

TEST(SpecgridGeometry, EndOrderAndOffsetSigns) {
  struct Row {
    const char* what;
    int kind;
    double pa;
    std::vector<double> ra, colat;  // two ends, given as l = 0, m = 1
    int l;                          // expected l after ordering
  };
  // Colatitude grows southward, so 90.0 is the southern end of the first two rows. In the last two
  // rows RA 359.99 stands for -0.01, which makes 0.01 the larger RA although its number is
  // smaller.
  const std::vector<Row> rows = {
      {"PA 0: southern end first", kSlitPaZero, 0.05, {10, 10}, {89.0, 90.0}, 1},
      {"PA 180: northern end first", kSlitPaHalfTurn, 179.95, {10, 10}, {89.0, 90.0}, 0},
      {"PA < 0: larger RA first", kSlitOblique, -80.0, {10.0, 10.5}, {85, 85}, 1},
      {"PA > 0: smaller RA first", kSlitOblique, 80.0, {10.0, 10.5}, {85, 85}, 0},
      {"PA < 0 across RA 0", kSlitOblique, -80.0, {0.01, 359.99}, {85, 85}, 0},
      {"PA > 0 across RA 0", kSlitOblique, 80.0, {0.01, 359.99}, {85, 85}, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    int l = 0, m = 1;
    specgrid_order_ends(r.kind, r.pa, r.ra, r.colat, &l, &m);
    EXPECT_EQ(l, r.l);
    // Ordering may only swap the two indices, so m must be whichever end l is not.
    EXPECT_EQ(m, 1 - r.l);
  }
  // Offsets: negative on the side of the first end (l) of each kind.
  EXPECT_TRUE(specgrid_offset_is_negative(kSlitPaZero, 0.05, 10, 90.1, 10, 90.0));
  // The exposure comes first and the centre second: colatitude 90.1 is south of 90.0, and the
  // southern end is the second one for a half turn, so the sign is positive.
  EXPECT_FALSE(specgrid_offset_is_negative(kSlitPaHalfTurn, 179.95, 10, 90.1, 10, 90.0));
  EXPECT_TRUE(specgrid_offset_is_negative(kSlitOblique, -80, 10.1, 85, 10.0, 85));
  EXPECT_FALSE(specgrid_offset_is_negative(kSlitOblique, 80, 10.1, 85, 10.0, 85));
  // RA 0.01 lies 0.02 beyond 359.99 through 0; a plain subtraction would give -359.98 and flip the
  // sign.
  EXPECT_TRUE(specgrid_offset_is_negative(kSlitOblique, -80, 0.01, 85, 359.99, 85));
  EXPECT_TRUE(specgrid_offset_is_negative(kSlitOblique, 80, 359.99, 85, 0.01, 85));
}

TEST(SpecgridGeometry, RotationIsDefinedForEverySpan) {
  // With a span of 0 the ratio of colatitude difference to span has no value, so the result is
  // fixed at 0, and it must be positive zero.
  EXPECT_EQ(specgrid_rotation(90.0, 89.99, 0.0, 0.05), 0.0);
  EXPECT_EQ(std::signbit(specgrid_rotation(90.0, 90.0, 0.0, 80.0)), false);
  // Ends of equal RA: the ratio is 1 up to rounding.
  for (double span : {1e-3, 0.0102, 0.5, 7.0}) {
    // The ratio is the cosine of the rotation, and near 1 that magnifies rounding: for a span of
    // 0.001 an error of 7e-15 in the colatitude moves the angle by about 2e-4 deg, hence the 1e-3
    // tolerance.
    const double rot = specgrid_rotation(90.0, 90.0 - span, span, -10.0);
    EXPECT_TRUE(std::isfinite(rot)) << span;
    EXPECT_NEAR(rot, 0.0, 1e-3) << span;
    EXPECT_NEAR(specgrid_rotation(90.0 - span, 90.0, span, -10.0), 180.0, 1e-3) << span;
  }
}

TEST(SpecgridGeometry, CentreRightAscension) {
  const double up[3] = {0.0, 0.0, 1.0};
  double ra = -1, dec = -1;
  // RA has no meaning at a pole, so the second argument is handed back as the RA.
  specgrid_centre_ra_dec(up, 123.0, &ra, &dec);
  EXPECT_EQ(ra, 123.0);
  EXPECT_EQ(dec, 90.0);
  const double down[3] = {0.0, 0.0, -1.0};
  specgrid_centre_ra_dec(down, 7.0, &ra, &dec);
  EXPECT_EQ(ra, 7.0);
  EXPECT_NEAR(dec, -90.0, 1e-5);
  for (double a : {0.0, 0.004, 45.0, 179.999, 180.001, 270.0, 359.996}) {
    double d[3];
    specgrid_direction(a, 60.0, d);
    // The fallback of -1 lies outside the valid range, so using it away from the pole would fail
    // the range check.
    specgrid_centre_ra_dec(d, -1.0, &ra, &dec);
    EXPECT_NEAR(specgrid_ra_difference(ra, a), 0.0, 1e-9) << a;
    EXPECT_TRUE(ra >= 0.0 && ra < 360.0) << a;
    EXPECT_NEAR(dec, 30.0, 1e-9) << a;
  }
}

TEST(SpecgridGeometry, NoNegativeZeroInTables) {
  EXPECT_FALSE(std::signbit(specgrid_no_negative_zero(-0.0, 6)));
  EXPECT_FALSE(std::signbit(specgrid_no_negative_zero(-4e-7, 6)));
  // At six decimals -6e-7 prints as -0.000001, so it keeps its sign and its full value, while
  // -4e-7 would print as -0.000000 and loses the sign.
  EXPECT_EQ(specgrid_no_negative_zero(-6e-7, 6), -6e-7);
  EXPECT_EQ(specgrid_no_negative_zero(-0.005316, 6), -0.005316);
  EXPECT_EQ(specgrid_no_negative_zero(3e-9, 6), 3e-9);
}

TEST(SpecgridGeometry, Crpix1FromNaxis1) {
  // An odd size gives the same value as the next even one: 121 and 122 both give 61 + 0.5.
  EXPECT_EQ(specgrid_crpix1(121), 61.5);
  EXPECT_EQ(specgrid_crpix1(122), 61.5);
  EXPECT_EQ(specgrid_crpix1(120), 60.5);
  EXPECT_EQ(specgrid_crpix1(1), 1.5);
  EXPECT_EQ(specgrid_crpix1(2), 1.5);
}

TEST(SpecgridDecode, FunctionAndMessageNames) {
  char text[kSpecgridName];
  // The last pair of each table is a code without an entry, which must give the fallback text.
  // Functions and messages are numbered separately: 0x20 is PARSE_ARGS here but FITSOPEN_FAILED
  // below.
  const std::vector<std::pair<int, std::string>> functions = {
      {0x06, "GET_FLIST"}, {0x11, "COMPUTE_RESULTS"}, {0x14, "READ_DATA"},
      {0x17, "TILE_GEOM"}, {0x20, "PARSE_ARGS"},      {0x13, "Unknown function."}};
  for (const auto& f : functions) {
    specgrid_decode_fcnname(f.first, text);
    EXPECT_EQ(text, f.second) << f.first;
  }
  const std::vector<std::pair<int, std::string>> messages = {
      {0x03, "NOT_A_NUMBER"},      {0x07, "WRONG PIXEL SIZE INPUT"},
      {0x1B, "UNMATCHED KEYWORD VALUE"}, {0x1C, "PROJECTION_FAILS"},
      {0x20, "FITSOPEN_FAILED"},   {0x04, "Unknown error"}};
  for (const auto& m : messages) {
    specgrid_decode_message(m.first, text);
    EXPECT_EQ(text, m.second) << m.first;
  }
}

}  // namespace
