// reachfind's speed on a 2048 x 2048 image of N(0, 1) noise with 10^5
// Gaussian stars (sigma 1.5 px) of peak SNR 5 to 500: BM_Walks times the
// walks of all sources (FitSize), BM_Program one whole run of the program
// on the image, its uncertainty image and a table of the 10^5 positions
// (reading the inputs and copying the table included; the child's
// processor time is reported beside the wall time).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/program_cost.h"
#include "pointsource/reachfind/reachfind.h"
#include "synth/fits_frames.h"
#include "synth/regridded_frames.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

namespace {

constexpr int kSize = 2048;
constexpr int kSources = 100000;

struct Field {
  std::vector<float> value, sigma;
  std::vector<std::pair<double, double>> positions;  // FITS pixels

  Field() : value(static_cast<size_t>(kSize) * kSize), sigma(value.size(), 1.0f) {
    std::mt19937 random(9);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    for (float& v : value) v = noise(random);
    std::uniform_real_distribution<double> where(10.0, kSize - 10.0),
        snr(std::log(5.0), std::log(500.0));
    for (int s = 0; s < kSources; ++s) {
      const double x = where(random), y = where(random), peak = std::exp(snr(random));
      positions.push_back({x + 1.0, y + 1.0});
      for (int j = -6; j <= 6; ++j) {
        for (int i = -6; i <= 6; ++i) {
          const int px = static_cast<int>(x) + i, py = static_cast<int>(y) + j;
          const double r2 = (px - x) * (px - x) + (py - y) * (py - y);
          value[static_cast<size_t>(py) * kSize + px] +=
              static_cast<float>(peak * std::exp(-r2 / (2 * 1.5 * 1.5)));
        }
      }
    }
  }
};

const Field& field() {
  static const Field f;
  return f;
}

void BM_Walks(benchmark::State& state) {
  const Field& f = field();
  std::vector<reachfind::SourcePixel> pixels;
  for (const auto& [x, y] : f.positions) {
    pixels.push_back({static_cast<int>(x - 0.5), static_cast<int>(y - 0.5)});
  }
  std::vector<int> fit_x(pixels.size()), fit_y(pixels.size());
  for (auto _ : state) {
    const reachfind::StopMap map(f.value.data(), f.sigma.data(), kSize, kSize);
    reachfind::WalkAll(map, pixels, 2.0, fit_x, fit_y);
    benchmark::DoNotOptimize(fit_x.data());
  }
  state.SetItemsProcessed(state.iterations() * kSources);
}
BENCHMARK(BM_Walks)->Unit(benchmark::kMillisecond);

void BM_Program(benchmark::State& state) {
  const Field& f = field();
  skyweave::synth::TempDir dir;
  skyweave::synth::FrameDescription frame;
  frame.nx = frame.ny = kSize;
  skyweave::synth::write_float_image(dir.file("image.fits"), frame, f.value);
  skyweave::synth::write_float_image(dir.file("sigma.fits"), frame, f.sigma);
  std::string table = "|             x|             y|\n|          real|          real|\n";
  char row[64];
  for (const auto& [x, y] : f.positions) {
    std::snprintf(row, sizeof row, " %14.4f %14.4f\n", x, y);
    table += row;
  }
  skyweave::synth::write_text_file(dir.file("sources.tbl"), table);
  const std::vector<std::string> args = {"-i",  "image.fits",  "-is", "sigma.fits",
                                         "-il", "sources.tbl", "-o",  "out.tbl"};
  double cpu = 0.0;
  for (auto _ : state) {
    const RunCost cost = run_child(REACHFIND_PROGRAM, dir.path(), args);
    if (cost.exit_status != 0) state.SkipWithError("reachfind failed");
    cpu += cost.cpu_seconds;
  }
  state.counters["run_cpu_s"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Program)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
