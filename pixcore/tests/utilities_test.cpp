// File-name and option helpers, the sort comparators, sinc, coverage
// attenuation and the normal deviate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "pixcore/utilities.h"

namespace {

using namespace pixcore;

TEST(PixcoreUtilities, FileNameHelpers) {
  struct Row {
    const char* name;
    int ext_result;
    const char* ext;
    const char* root;
  };
  // In "a.fits b" the extension runs to the end of the name, space included, while the root stops
  // at the space. In "a.b." the last dot has nothing after it, so the one before it counts and the
  // extension is "b.".
  const Row rows[] = {
      {"img.fits", 0, "fits", "img.fits"},
      {"README", 1, "", "README"},
      {"/data/run1/img.fits", 0, "fits", "img.fits"},
      {"!out.fits", 0, "fits", "out.fits"},
      {"a.fits b", 0, "fits b", "a.fits"},
      {"dir.d\\x.tbl", 0, "tbl", "x.tbl"},
      {"trailing.", 1, "", "trailing."},
      {"a.b.", 0, "b.", "a.b."},
  };
  for (const Row& r : rows) {
    // Filled beforehand so that a helper which returned 1 without clearing the buffer would be
    // caught: README must leave "", not "junk".
    char ext[64] = "junk";
    EXPECT_EQ(get_extention(r.name, ext), r.ext_result) << r.name;
    EXPECT_STREQ(ext, r.ext) << r.name;
    char root[64] = "junk";
    getRootFilename(root, r.name);
    EXPECT_STREQ(root, r.root) << r.name;
  }
}

TEST(PixcoreUtilities, BoundedNameBuffersNeverOverflow) {
  // An extension longer than the buffer is not cut (a cut "fitsx" would
  // pass for "fits"): empty, result 1.
  char ext[5] = "junk";
  EXPECT_EQ(get_extention("image.fitsx", ext), 1);
  EXPECT_STREQ(ext, "");
  // Four letters and the terminator fill the five bytes exactly.
  EXPECT_EQ(get_extention("image.fits", ext), 0);
  EXPECT_STREQ(ext, "fits");
  // Six bytes leave room for five characters; unlike an extension, a root that is too long is cut.
  char root[6];
  getRootFilename(root, "/dir/longname.fits");
  EXPECT_STREQ(root, "longn");
}

TEST(PixcoreUtilities, NumberedOptionMatch) {
  EXPECT_EQ(mystrcmp("m12", "m"), 0);
  EXPECT_EQ(mystrcmp("mv2", "mv"), 0);
  EXPECT_NE(mystrcmp("m", "m"), 0);
  EXPECT_NE(mystrcmp("m1x", "m"), 0);
  // What follows "m" is "v2", not digits only, which keeps -mv2 from being taken for a numbered
  // -m.
  EXPECT_NE(mystrcmp("mv2", "m"), 0);
  EXPECT_NE(mystrcmp("x1", "m"), 0);
}

TEST(PixcoreUtilities, ListsCaseAndSinc) {
  int list[] = {4, 7, 7, 9};
  EXPECT_EQ(index_of_index(list, 7, 4), 1);
  // The 9 sits at index 3, just outside the first three elements searched.
  EXPECT_EQ(index_of_index(list, 9, 3), -1);
  EXPECT_EQ(didnthavebefore(list, 9, 3), 1);
  EXPECT_EQ(didnthavebefore(list, 4, 3), 0);
  char text[] = "StarFit-2";
  ToLower(text);
  EXPECT_STREQ(text, "starfit-2");
  EXPECT_EQ(sinc(0.0), 1.0);
  // 1e-310 is below DBL_MIN, so it takes the same branch as zero.
  EXPECT_EQ(sinc(1e-310), 1.0);
  EXPECT_DOUBLE_EQ(sinc(M_PI / 2), 2.0 / M_PI);
  EXPECT_FLOAT_EQ(pixcore_version(), 5.1f);
}

TEST(PixcoreUtilities, ComparatorsAreATotalOrderWithNanLast) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> v = {3.0f, nan, -1.0f, 2.0f, nan, 0.5f, -1.0f};
  std::qsort(v.data(), v.size(), sizeof(float), CompareFloat);
  EXPECT_EQ(v[0], -1.0f);
  EXPECT_EQ(v[1], -1.0f);
  EXPECT_EQ(v[2], 0.5f);
  EXPECT_EQ(v[4], 3.0f);
  EXPECT_TRUE(std::isnan(v[5]) && std::isnan(v[6]));
  const double a = 1.0, b = 2.0, n = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(CompareDouble(&a, &b), -1);
  EXPECT_EQ(CompareDouble(&b, &a), 1);
  EXPECT_EQ(CompareDouble(&a, &a), 0);
  EXPECT_EQ(CompareDouble(&n, &a), 1);
  EXPECT_EQ(CompareDouble(&a, &n), -1);
  EXPECT_EQ(CompareDouble(&n, &n), 0);
}

TEST(PixcoreUtilities, CoverageAttenuateSkipsNanAndEmptyCoverage) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  float values[] = {2.0f, 2.0f, nan, 3.0f};
  float cover[] = {4.0f, 0.0f, 9.0f, -1.0f};
  // The result is the length passed in, not the number of values changed: only the first one is,
  // by sqrt(4) = 2.
  EXPECT_EQ(CoverageAttenuate(values, cover, 4), 4);
  EXPECT_FLOAT_EQ(values[0], 4.0f);
  EXPECT_FLOAT_EQ(values[1], 2.0f);
  EXPECT_TRUE(std::isnan(values[2]));
  EXPECT_FLOAT_EQ(values[3], 3.0f);
  float v2[] = {1.0f, 1.0f};
  short c2[] = {9, 0};
  CoverageAttenuate(v2, c2, 2);
  EXPECT_FLOAT_EQ(v2[0], 3.0f);
  EXPECT_FLOAT_EQ(v2[1], 1.0f);
}

TEST(PixcoreUtilities, GaussianDeviatesHaveUnitSpread) {
  // A fixed seed makes the run repeatable. For 20000 deviates the standard error is about 0.007
  // for the mean and 0.01 for the mean square, so 0.05 leaves a wide margin.
  srand48(12345);
  const int n = 20000;
  double sum = 0, sum2 = 0;
  for (int i = 0; i < n; ++i) {
    const double g = GenerateGaussian();
    ASSERT_TRUE(std::isfinite(g));
    sum += g;
    sum2 += g * g;
  }
  EXPECT_NEAR(sum / n, 0.0, 0.05);
  EXPECT_NEAR(sum2 / n, 1.0, 0.05);
}

}  // namespace
