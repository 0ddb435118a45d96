// aimtune's source correlation on a 32 x 32 dither of frames with 100
// sources each: the matcher against the loop over every source pair; and
// the solution side (normal equations, sparse solve, covariance) on dithers
// of 32 x 32 and 70 x 70 frames.
#include <benchmark/benchmark.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <utility>
#include <random>
#include <vector>

#include "pointing/aimtune/aimtune_solution.h"

namespace {

constexpr int kSide = 32;
constexpr int kFrames = kSide * kSide;
// The step is half a frame, so side neighbours share half their area and a point away from the
// border lies in four frames.
constexpr double kFramePx = 256, kStepPx = 128;

// The complete set of arguments of one matcher run. The matcher writes into match, so a timed run
// needs a freshly made Field.
struct Field {
  AimtuneParams params;
  AimtuneFiles files;
  AimtuneImages images;
  AimtuneTable table;
  AimtuneMatch match;
  AimtuneSolution solution;
  AimtuneStatus status;
};

// Pooled sources of every frame: the first 100 stars of a random field that
// fall inside the frame, with a little centroid noise.
void make_field(Field* f) {
  aimtune_init_constants(&f->params, &f->files, &f->status);
  // A fixed seed makes every Field identical, so the iterations and both correlation benchmarks
  // work on the same sources.
  std::mt19937 random(3);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double extent = kStepPx * (kSide - 1) + kFramePx;
  struct Star { double x, y, flux; };
  // As many stars as give 100 per frame area on average: the extent is 128 * 31 + 256 = 4224
  // pixels, or 16.5 frames, which makes 27,225 stars. Some frames therefore hold fewer than 100.
  std::vector<Star> stars(static_cast<std::size_t>(extent * extent * 100 / (kFramePx * kFramePx)));
  for (auto& s : stars) s = {unit(random) * extent, unit(random) * extent, 100 + 900 * unit(random)};
  const double cosdec = std::cos(2.0 * 0.017453292519943295);
  f->images.image_count = kFrames;
  int first = 0;
  for (int i = 0; i < kFrames; ++i) {
    const double x0 = (i % kSide) * kStepPx, y0 = (i / kSide) * kStepPx;
    const auto k = static_cast<std::size_t>(i);
    // The sources of all frames lie one after another in the match arrays. A frame owns the range
    // from first_source up to, but not including, first_source + kept_rows, so both must be set
    // from the same running count.
    f->table.first_source[k] = first;
    int kept = 0;
    for (const Star& s : stars) {
      if (kept == 100 || s.x < x0 || s.x >= x0 + kFramePx || s.y < y0 || s.y >= y0 + kFramePx) continue;
      // Up to 0.05 pixel either way, drawn anew for each frame, so the copies of one star differ
      // slightly between frames as measured positions would.
      const double nx = (unit(random) - 0.5) * 0.1, ny = (unit(random) - 0.5) * 0.1;
      // One pixel is one arcsecond. The right ascension step is divided by the cosine of the
      // declination to keep that scale on the sky.
      f->match.src_ra.push_back(150.0 + (s.x + nx) / 3600.0 / cosdec);
      f->match.src_dec.push_back(2.0 + (s.y + ny) / 3600.0);
      f->match.src_x.push_back(s.x - x0 + nx);
      f->match.src_y.push_back(s.y - y0 + ny);
      f->match.src_flux.push_back(s.flux);
      f->match.src_dx.push_back(0.1);
      f->match.src_dy.push_back(0.1);
      ++kept;
    }
    f->table.kept_rows[k] = kept;
    first += kept;
    // Writable arrays, because wcskinit takes plain char pointers and not string constants.
    char c1[] = "RA---TAN", c2[] = "DEC--TAN";
    f->solution.wcs.emplace_back(wcskinit(256, 256, c1, c2, 128.5, 128.5,
                                          150.0 + (x0 + 128) / 3600.0 / cosdec,
                                          2.0 + (y0 + 128) / 3600.0, nullptr, -1 / 3600.0,
                                          1 / 3600.0, 0, 2000, 2000.0));
  }
}

void BM_CorrelationMatcher(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // Built with the clock stopped. Its arrays are consumed by the run, so it cannot be shared
    // between iterations.
    Field f;
    make_field(&f);
    state.ResumeTiming();
    aimtune_source_correlation(f.params, f.images, f.files, f.solution, &f.match, f.table,
                               &f.status);
    state.PauseTiming();
    benchmark::DoNotOptimize(f.match.npairs);
    state.counters["pairs"] = f.match.npairs;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CorrelationMatcher)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every source of every frame against every source of every later frame.
void BM_CorrelationEveryPair(benchmark::State& state) {
  // Made once outside the loop, since the counting only reads it.
  Field f;
  make_field(&f);
  const auto& s = f.match;
  const double r = f.params.max_search_radius;
  for (auto _ : state) {
    long candidates = 0;
    for (int l = 0; l < kFrames; ++l) {
      // Starting at l + 1 visits each pair of frames once: 1024 * 1023 / 2 = 523,776 pairs, with
      // up to 10,000 source pairs in each.
      for (int m = l + 1; m < kFrames; ++m) {
        for (int o = f.table.first_source[l]; o < f.table.first_source[l] + f.table.kept_rows[l]; ++o) {
          for (int t = f.table.first_source[m]; t < f.table.first_source[m] + f.table.kept_rows[m]; ++t) {
            // Tests the declination difference alone, in arcseconds, so the count is of candidates
            // and not of matches. Using the count keeps the loops from being optimised away.
            if (std::fabs(s.src_dec[o] - s.src_dec[t]) * 3600.0 <= r) ++candidates;
          }
        }
      }
    }
    benchmark::DoNotOptimize(candidates);
  }
}
BENCHMARK(BM_CorrelationEveryPair)->Unit(benchmark::kMillisecond)->Iterations(1);

// The solution side on a side x side dither: every frame tied to its eight
// neighbours by 30 matches each (about 117,000 matches at 32 x 32); the
// matrix assembly, the factorisation and solution, and the 3U covariance
// solves of one run.
struct System {
  AimtuneParams params;
  AimtuneFiles files;
  AimtuneImages images;
  AimtuneMatch match;
  AimtuneSolution solution;
  AimtuneSolver solver;
  AimtuneStatus status;
};

void make_system(int side, System* s) {
  aimtune_init_constants(&s->params, &s->files, &s->status);
  std::mt19937 random(5);
  // The range equals the width of the strip two adjacent frames share, 128 pixels, so every
  // position drawn lies in both frames.
  std::uniform_real_distribution<double> where(0.0, kFramePx - kStepPx);
  std::normal_distribution<double> noise(0.0, 0.05);
  const int frames = side * side;
  s->images.image_count = frames;
  // For an even side this is the first column of the middle row: 512, or row 16, at 32 x 32.
  s->solution.ref_index = frames / 2;
  for (int i = 0; i < frames; ++i) {
    s->solution.crval_x.push_back((i % side) * kStepPx + kFramePx / 2);
    s->solution.crval_y.push_back((i / side) * kStepPx + kFramePx / 2);
    char c1[] = "RA---TAN", c2[] = "DEC--TAN";
    // The reference frame alone gets a coordinate system. The others hold null pointers so that
    // the vector stays indexed by frame.
    s->solution.wcs.emplace_back(i != s->solution.ref_index ? nullptr
        : wcskinit(256, 256, c1, c2, 128.5, 128.5, 150.0, 2.0, nullptr, -1 / 3600.0, 1 / 3600.0,
                   0, 2000, 2000.0));
    s->match.correlated_flag[static_cast<std::size_t>(i)] = "T";
  }
  auto& m = s->match;
  for (int a = 0; a < frames; ++a) {
    // Four of the eight directions are enough, as the other four are reached from the neighbour's
    // side. In a 32-wide dither frame 33 links to 34, 64, 65 and 66. No step goes up a row, so by
    // needs no check against zero.
    for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 1}, std::pair{0, 1}, std::pair{1, 1}}) {
      const int ax = a % side, ay = a / side, bx = ax + dx, by = ay + dy;
      if (bx < 0 || bx >= side || by >= side) continue;
      const int b = by * side + bx;
      m.pair_a.push_back(std::min(a, b)), m.pair_b.push_back(std::max(a, b));
      // Taken before the matches are added, and pair_last after them, so both ends are inclusive:
      // the first pair has 0 to 29, the second 30 to 59.
      m.pair_first.push_back(static_cast<int>(m.xa.size()));
      for (int k = 0; k < 30; ++k) {
        // The larger column and row give the lower corner of the shared area. Both sides of a
        // match start from this one position and receive separate noise, so the true shifts are
        // zero.
        const double x = std::max(ax, bx) * kStepPx + where(random), y = std::max(ay, by) * kStepPx + where(random);
        m.xa.push_back(x + noise(random)), m.ya.push_back(y + noise(random));
        m.xb.push_back(x + noise(random)), m.yb.push_back(y + noise(random));
        for (auto* d : {&m.dxa, &m.dya, &m.dxb, &m.dyb}) d->push_back(0.05);
      }
      m.pair_nmatch.push_back(30);
      m.pair_last.push_back(static_cast<int>(m.xa.size()) - 1);
    }
  }
  // At 32 x 32 there are 3906 pairs. At 70 x 70 there are 19,182, which makes 575,460 matches.
  m.npairs = static_cast<int>(m.pair_a.size());
}

void BM_SolutionSide(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    System s;
    make_system(static_cast<int>(state.range(0)), &s);
    state.ResumeTiming();
    // The four steps pass their results on through the solver and the solution, so their order is
    // fixed: weights, matrix, shifts, then the covariance.
    aimtune_apriori_weights(s.params, &s.images, s.files, s.solution, &s.solver, &s.status);
    aimtune_compute_matrix(s.images, s.files, s.solution, &s.match, &s.status, &s.solver);
    aimtune_compute_tangentshifts(s.images, s.files, &s.solution, &s.match, &s.status, &s.solver);
    aimtune_compute_covariance(s.images, &s.solution, s.match, &s.status, &s.solver);
    // Checked once after the four steps. A failed solution is reported as an error, so its time
    // does not appear as a result.
    if (s.status.code != 0) {
      state.SkipWithError("the solution failed");
      break;
    }
    state.counters["matches"] = static_cast<double>(s.match.xa.size());
  }
}
// 70 x 70 is the largest square dither within the 5000-image limit.
BENCHMARK(BM_SolutionSide)->Arg(32)->Arg(70)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// Defines main, which must be outside the unnamed namespace.
BENCHMARK_MAIN();
