// Exact pixel-overlap integration: cost of one integrate_quad call (one
// output pixel of pull regridding) by output/input pixel scale and rotation,
// with the number of partial pixels (clips or fast-path evaluations) each
// call needs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "support/polygon/overlap.h"
#include "support/polygon/overlap_scan.h"
#include "support/polygon/polygon.h"

namespace {

constexpr int kImageSize = 256;
constexpr int kQuads = 4096;

struct Quad {
  double x[4];
  double y[4];
};

// Output pixels of side `scale` input pixels, rotated by `deg`, at seeded
// random sub-pixel positions inside the image.
std::vector<Quad> make_quads(double scale, double deg) {
  std::mt19937_64 rng(12345);
  std::uniform_real_distribution<double> pos(16.0, kImageSize - 16.0);
  const double c = std::cos(deg * M_PI / 180.0) * scale;
  const double s = std::sin(deg * M_PI / 180.0) * scale;
  const double ux[4] = {-0.5, 0.5, 0.5, -0.5};
  const double uy[4] = {-0.5, -0.5, 0.5, 0.5};
  std::vector<Quad> quads(kQuads);
  for (Quad& q : quads) {
    const double cx = pos(rng);
    const double cy = pos(rng);
    for (int k = 0; k < 4; ++k) {
      q.x[k] = cx + c * ux[k] - s * uy[k];
      q.y[k] = cy + s * ux[k] + c * uy[k];
    }
  }
  return quads;
}

// Mean number of polygon clips and of bounding-box pixels per call.
struct ScanCounts {
  double clips;
  double box_pixels;
};

ScanCounts scan_counts(const std::vector<Quad>& quads) {
  long clips = 0;
  long pixels = 0;
  for (const Quad& q : quads) {
    const Polygon p = stuff_four(q.x[0], q.y[0], q.x[1], q.y[1], q.x[2], q.y[2], q.x[3], q.y[3]);
    clips += overlap_detail::overlap_scan(p, kImageSize, kImageSize, [](std::size_t, double) {});
    int xmin, xmax, ymin, ymax;
    bounding_rect(p, &xmin, &xmax, &ymin, &ymax, kImageSize, kImageSize);
    pixels += static_cast<long>(xmax - xmin + 1) * (ymax - ymin + 1);
  }
  const double n = static_cast<double>(quads.size());
  return ScanCounts{clips / n, pixels / n};
}

// Arguments: scale x 10, rotation [deg].
void BM_IntegrateQuad(benchmark::State& state) {
  const double scale = state.range(0) / 10.0;
  const double deg = static_cast<double>(state.range(1));
  const std::vector<Quad> quads = make_quads(scale, deg);
  std::vector<double> image(kImageSize * kImageSize);
  for (std::size_t k = 0; k < image.size(); ++k) image[k] = 1.0 + 0.001 * (k % 977);
  std::size_t n = 0;
  for (auto _ : state) {
    const Quad& q = quads[n++ % quads.size()];
    double area;
    const double v = integrate_quad(q.x[0], q.y[0], q.x[1], q.y[1], q.x[2], q.y[2], q.x[3],
                                    q.y[3], image.data(), kImageSize, kImageSize, &area);
    benchmark::DoNotOptimize(v);
    benchmark::DoNotOptimize(area);
  }
  const ScanCounts counts = scan_counts(quads);
  state.counters["clips_per_call"] = counts.clips;
  state.counters["box_pixels_per_call"] = counts.box_pixels;
}

void integrate_quad_args(benchmark::internal::Benchmark* b) {
  for (int scale10 : {5, 10, 20, 40})
    for (int deg : {0, 3, 30, 45}) b->Args({scale10, deg});
}
BENCHMARK(BM_IntegrateQuad)->Apply(integrate_quad_args);

// One clip of a rotated unit quad against one pixel square.
void BM_ClipPolygon(benchmark::State& state) {
  const Polygon q = stuff_four(0.3, 0.1, 1.2, 0.6, 0.7, 1.5, -0.2, 1.0);
  for (auto _ : state) {
    Polygon out;
    clip_polygon(ClipCorner{0, 0}, ClipCorner{1, 1}, &q, &out);
    benchmark::DoNotOptimize(area_poly(&out));
  }
}
BENCHMARK(BM_ClipPolygon);

// One partial pixel of a near-axis quad (3 degrees), by the general clip
// (arg 0) and by the edge integrals of the fast path (arg 1).
void BM_NearAxisPixel(benchmark::State& state) {
  const Polygon q = stuff_four(0.4, 0.3, 1.4, 0.35, 1.35, 1.35, 0.35, 1.3);
  const overlap_detail::StripQuad strips = overlap_detail::strip_quad(q, 0, 0);
  for (auto _ : state) {
    if (state.range(0) == 0) {
      Polygon out;
      clip_polygon(ClipCorner{0, 0}, ClipCorner{1, 1}, &q, &out);
      benchmark::DoNotOptimize(area_poly(&out));
    } else {
      benchmark::DoNotOptimize(overlap_detail::strip_pixel_area(strips, 0, 0));
    }
  }
}
BENCHMARK(BM_NearAxisPixel)->Arg(0)->Arg(1)->ArgNames({"fast"});

}  // namespace

BENCHMARK_MAIN();
