// Source correlation, the reference plane and the SIP terms, in process.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "pointing/aimtune/aimtune_solution.h"
#include "synth/fits_frames.h"
#include "synth/tarn_tables.h"
#include "synth/temp_dir.h"

namespace {

// Tests which sources are matched between images and which image pairs are accepted. The
// Correlation fixture pools hand-made sources into the columns the matcher reads, tests adjust its
// parameters, and run() performs the correlation and leaves pairs, counts and status for
// inspection. Small cases pin down the limits and the use of an absolute list, and a random field
// is compared with a brute-force matcher.
struct Source {
  double ra, dec, x, y, flux;
};

// Images given by their pooled sources; every image a TAN frame of 1"
// pixels at (150, 2).
struct Correlation {
  AimtuneParams params;
  AimtuneFiles files;
  AimtuneImages images;
  AimtuneTable table;
  AimtuneMatch match;
  AimtuneSolution solution;
  AimtuneStatus status;

  // Loads the default parameters first, so a test changes them between construction and run().
  explicit Correlation(const std::vector<std::vector<Source>>& per_image) {
    aimtune_init_constants(&params, &files, &status);
    images.image_count = static_cast<int>(per_image.size());
    int first = 0;
    for (std::size_t i = 0; i < per_image.size(); ++i) {
      // Each image owns a consecutive stretch of the pooled columns. Images of 4 and 5 sources
      // start at 0 and 4.
      table.first_source[i] = first;
      table.kept_rows[i] = static_cast<int>(per_image[i].size());
      first += table.kept_rows[i];
      for (const Source& s : per_image[i]) {
        match.src_ra.push_back(s.ra), match.src_dec.push_back(s.dec);
        match.src_x.push_back(s.x), match.src_y.push_back(s.y);
        match.src_flux.push_back(s.flux);
        match.src_dx.push_back(0.1), match.src_dy.push_back(0.2);
      }
      // wcskinit takes writable character pointers, hence arrays rather than literals. The
      // negative first step makes RA grow towards smaller x.
      char c1[] = "RA---TAN", c2[] = "DEC--TAN";
      solution.wcs.emplace_back(wcskinit(100, 100, c1, c2, 50, 50, 150, 2, nullptr, -1 / 3600.0,
                                         1 / 3600.0, 0, 2000, 2000.0));
    }
  }
  void run() {
    // Captured only to keep the matcher's messages out of the test log; the text is discarded.
    testing::internal::CaptureStdout();
    aimtune_source_correlation(params, images, files, solution, &match, table, &status);
    testing::internal::GetCapturedStdout();
  }
};

constexpr double kArcsec = 1.0 / 3600.0;

// Sources spread over 40 pixels: a well-spread pair.
std::vector<Source> spread(double flux = 100) {
  // Neighbours lie 10 arcseconds apart in both RA and Dec, well outside the 5 arcsecond radius, so
  // a slightly moved copy has one candidate per source.
  std::vector<Source> out;
  for (int k = 0; k < 4; ++k) {
    out.push_back({150.0 + 10 * k * kArcsec, 2.0 + 10 * k * kArcsec, 10.0 * k, 10.0 * k, flux + k});
  }
  return out;
}

// Changes only sky position and flux. The pixel positions stay those of the original.
std::vector<Source> moved(std::vector<Source> s, double dra, double ddec, double flux_factor = 1) {
  for (auto& x : s) x.ra += dra, x.dec += ddec, x.flux *= flux_factor;
  return s;
}

struct CaseRow {
  const char* what;
  std::vector<std::vector<Source>> images;
  int min_matches;
  double flux_diff;
  int expected_pairs;
  std::vector<int> expected_nmatch;
};

TEST(AimtuneCorrelation, MatchesAndPairs) {
  const Source o{150.0, 2.0, 0, 0, 100};
  // Computed with the same function and coordinates as the case that uses it, so the distance
  // equals the radius to the last bit and tests the strict comparison.
  const double r = aimtune_angle_deg(150.0, 2.0, 150.0 + 2 * kArcsec, 2.0) * 3600.0;
  std::vector<Source> near = spread();
  near.push_back({150.0 + 1 * kArcsec, 2.0, 1, 0, 101});  // a second candidate of the first source
  std::vector<Source> clustered = {{150.0, 2.0, 0, 0, 100},
                                   {150.0, 2.0 + 2 * kArcsec, 0, 2, 120},
                                   {150.0 + 3 * kArcsec, 2.0, 3, 0, 140}};
  // Flux difference is measured against the sum: 100 and 300 give 200 / 400, or 50 percent. A
  // limit of 50 therefore rejects the pair and 50.0001 accepts it. In the case with two
  // candidates, the added source of flux 101 spoils the first match and leaves three.
  const std::vector<CaseRow> rows = {
      {"shifted copy matches every source",
       {spread(), moved(spread(), 1 * kArcsec, 0)},
       2,
       5,
       1,
       {4}},
      {"two candidates within R give no match", {spread(), near}, 2, 5, 1, {3}},
      {"flux difference of exactly g fails", {{o}, {{150.0, 2.0, 0, 0, 300}}}, 1, 50, 0, {}},
      {"just inside g passes", {{o}, {{150.0, 2.0, 0, 0, 300}}}, 1, 50.0001, 1, {1}},
      {"distance of exactly R fails", {{o}, {{150.0 + 2 * kArcsec, 2.0, 2, 0, 100}}}, 1, 5, 0, {}},
      {"matches within 5 pixels are rejected", {clustered, clustered}, 2, 100, 0, {}},
      {"one match is enough with a minimum of 1", {{o}, {o}}, 1, 5, 1, {1}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Correlation c(row.images);
    // The std::string makes this compare text; two const char pointers would compare addresses.
    c.params.max_search_radius = row.what == std::string("distance of exactly R fails") ? r : 5.0;
    c.params.min_source_matches_per_pair = row.min_matches;
    c.params.max_flux_diff = row.flux_diff;
    c.run();
    EXPECT_EQ(c.match.npairs, row.expected_pairs);
    EXPECT_EQ(c.match.pair_nmatch, row.expected_nmatch);
    EXPECT_EQ(c.status.code, row.expected_pairs == 0 ? 0x280024 : 0);
  }
}

TEST(AimtuneCorrelation, GrfPairsUseTheirOwnFluxLimitAndCanBeTheOnlyOnes) {
  for (int only_absolutes : {0, 1}) {
    // Image 3 is the GRF frame; its fluxes differ by 50 % from the frames'.
    Correlation c({spread(), moved(spread(), kArcsec, 0), moved(spread(), 0, kArcsec, 3.0)});
    c.files.grf_table = "grf.tbl";
    c.files.absolute_list = "abs.lst";
    c.params.use_only_absolutes = only_absolutes;
    c.run();
    ASSERT_EQ(c.status.code, 0);
    // Indices count from 0, so the GRF frame is 2. Restricting the run to absolutes removes only
    // the frame-to-frame pair (0, 1).
    const std::vector<int> a = only_absolutes ? std::vector<int>{0, 1} : std::vector<int>{0, 0, 1};
    const std::vector<int> b = only_absolutes ? std::vector<int>{2, 2} : std::vector<int>{1, 2, 2};
    EXPECT_EQ(c.match.pair_a, a);
    EXPECT_EQ(c.match.pair_b, b);
    // Frame and list positions differ by about 1.4 arcseconds at most, so all four sources of the
    // first frame match.
    EXPECT_EQ(c.match.nastrom[0], 4);
    EXPECT_EQ(c.match.nrefined, 2);
    // With a limit of 40 % no frame meets the absolute list.
    Correlation d({spread(), moved(spread(), kArcsec, 0), moved(spread(), 0, kArcsec, 3.0)});
    d.files = c.files;
    d.params.max_flux_diff_absolutes = 40;
    d.params.use_only_absolutes = only_absolutes;
    d.run();
    // At 40 percent the pairs with the GRF frame vanish. With absolutes only, no pair is left at
    // all; otherwise (0, 1) survives but nothing ties it to the list, and the code differs.
    EXPECT_EQ(d.status.code, only_absolutes ? 0x280024 : 0x280025);
  }
}

// The straightforward matcher the Part describes: every source of l
// against every source of m.
std::vector<std::pair<int, int>> brute_force(const Correlation& c, int l, int m) {
  std::vector<std::pair<int, int>> out;
  const auto& s = c.match;
  const double r = c.params.max_search_radius, g = c.params.max_flux_diff;
  for (int o = c.table.first_source[l]; o < c.table.first_source[l] + c.table.kept_rows[l]; ++o) {
    int found = -1, n = 0;
    for (int t = c.table.first_source[m]; t < c.table.first_source[m] + c.table.kept_rows[m]; ++t) {
      // Two points are never closer than their difference in Dec, so this only saves the costlier
      // angle. Writing the test negated also rejects a NaN.
      if (!(std::fabs(s.src_dec[o] - s.src_dec[t]) * 3600.0 <= r)) continue;
      if (!(aimtune_angle_deg(s.src_ra[o], s.src_dec[o], s.src_ra[t], s.src_dec[t]) * 3600 < r))
        continue;
      if (!(std::fabs((s.src_flux[o] - s.src_flux[t]) / (s.src_flux[o] + s.src_flux[t])) * 100 < g))
        continue;
      found = t, ++n;
    }
    // Uniqueness is required from the side of l only, so two sources of l may share one partner.
    // Results come out in the order of l's sources.
    if (n == 1) out.emplace_back(o, found);
  }
  return out;
}

TEST(AimtuneCorrelation, FastMatcherEqualsTheBruteForceOne) {
  // A fixed seed repeats the same field on every run with a given standard library.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<Source> stars;
  for (int k = 0; k < 400; ++k) {
    stars.push_back(
        {150.0 + unit(random) * 0.02, 2.0 + unit(random) * 0.02, 0, 0, 100 + 900 * unit(random)});
  }
  std::vector<std::vector<Source>> images(40);
  for (std::size_t i = 0; i < images.size(); ++i) {
    // The 40 windows form a grid of 8 by 5, each 0.006 degrees wide and stepped by 0.002 in RA and
    // 0.0032 in Dec, so neighbours overlap. Image 9 starts at RA 150.002 and Dec 2.0032.
    const double ra0 = 150.0 + (static_cast<double>(i % 8) / 8.0) * 0.016;
    const double dec0 = 2.0 + (static_cast<double>(i / 8) / 5.0) * 0.016;
    for (const Source& s : stars) {
      if (s.ra < ra0 || s.ra > ra0 + 0.006 || s.dec < dec0 || s.dec > dec0 + 0.006) continue;
      // Two copies of a star differ by at most 0.5 arcseconds per axis and about 1 percent in
      // flux, within the 3 arcsecond radius and the flux limit. Missed matches thus come from
      // crowding or window edges.
      const double jitter = (unit(random) - 0.5) * 0.5 * kArcsec;
      images[i].push_back({s.ra + jitter, s.dec - jitter, (s.ra - ra0) * 3600,
                           (s.dec - dec0) * 3600, s.flux * (1 + 0.02 * (unit(random) - 0.5))});
    }
  }
  Correlation c(images);
  c.params.max_search_radius = 3.0;
  // The brute force runs on the same Dec-sorted sources as the matcher.
  Correlation sorted(images);
  // brute_force reads its limits from this object, so the radius must equal the one set on c.
  sorted.params.max_search_radius = 3.0;
  sorted.params.min_source_matches_per_pair = 1000000;  // sorts, forms no pair
  sorted.run();
  c.run();
  ASSERT_EQ(c.status.code, 0);
  // p walks the accepted pairs and h the matches, which lie end to end across pairs in xa and xb.
  std::size_t p = 0, h = 0;
  for (int l = 0; l < 40; ++l) {
    for (int m = l + 1; m < 40; ++m) {
      const auto expected = brute_force(sorted, l, m);
      // One couple of matches at least 5 pixels apart in image l is enough. Matches at x = 0, 4
      // and 6 on one line pass through 0 and 6.
      bool spread_enough = false;
      for (std::size_t i = 0; i < expected.size(); ++i) {
        for (std::size_t j = i + 1; j < expected.size(); ++j) {
          const auto a = static_cast<std::size_t>(expected[i].first),
                     b = static_cast<std::size_t>(expected[j].first);
          spread_enough =
              spread_enough || std::hypot(sorted.match.src_x[a] - sorted.match.src_x[b],
                                          sorted.match.src_y[a] - sorted.match.src_y[b]) >= 5.0;
        }
      }
      if (expected.size() < 2 || !spread_enough) continue;
      // Asserted rather than expected, because the lines below index with p.
      ASSERT_LT(p, c.match.pair_a.size());
      EXPECT_EQ(c.match.pair_a[p], l);
      EXPECT_EQ(c.match.pair_b[p], m);
      ASSERT_EQ(c.match.pair_nmatch[p], static_cast<int>(expected.size()));
      for (const auto& [a, b] : expected) {
        EXPECT_EQ(c.match.xa[h], sorted.match.src_x[static_cast<std::size_t>(a)]);
        EXPECT_EQ(c.match.xb[h], sorted.match.src_x[static_cast<std::size_t>(b)]);
        ++h;
      }
      ++p;
    }
  }
  // Every reported pair must have been consumed, so a surplus pair fails here. The next check
  // keeps the test from passing on a field with hardly any overlaps.
  EXPECT_EQ(p, c.match.pair_a.size());
  EXPECT_GT(p, 20u);
}

}  // namespace
