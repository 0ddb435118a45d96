// respbuild's speed. BM_AnnealFit: the annealing fit of a 5 x 5 box of a
// noisy Gaussian star (flux 1e5, sigma 1.06 px, noise 2), from the start
// values the stamp fit takes; the counter `evaluations` is the number of
// cost evaluations per fit.
// BM_Grid: one 31 x 31 stamp resampled onto its 113 x 113 grid at factor
// 4 (items are samples).
// BM_DetectOutliers/<n>: the outlier search over n pixel-scale grids of
// 29 x 29 samples of noisy stamps.
// BM_Build/<n>: the in-memory road over n noisy 31 x 31 stamps at factor 4:
// centroids, fit, division by the fluxes, both resamplings, the outlier
// search and repair, and the average (items are stamps).
// The steps' own lines go to /dev/null while a benchmark runs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/quiet_stdout.h"
#include "pixcore/fits_output_image.h"
#include "pixcore/table_output.h"
#include "pointsource/respbuild/respbuild.h"
#include "synth/fits_frames.h"

namespace {

std::vector<float> noisy_box() {
  skyweave::synth::FrameDescription f;
  f.nx = f.ny = 5;
  f.noise_sigma = 2.0;
  f.noise_seed = 3;
  f.stars = {{3.0 + 0.2, 3.0 - 0.15, 1.0e5, 1.06}};
  const std::vector<double> pixels = skyweave::synth::frame_pixels(f);
  return std::vector<float>(pixels.begin(), pixels.end());
}

void BM_AnnealFit(benchmark::State& state) {
  const std::vector<float> box = noisy_box();
  float flux0 = 0.0f;
  for (float v : box) flux0 += v;
  const float m = std::pow(box[12], 4.0f) / (box[11] * box[13] * box[7] * box[17]);
  const float s20 = 2.0f / std::log(std::fabs(m));
  long evaluations = 0;
  QuietStdout quiet;
  for (auto _ : state) {
    float x = 2.5f, y = 2.5f, s2 = s20, flux = flux0, chi2 = 0.0f;
    respbuild::AnnealFit(box.data(), 5, 5, &x, &y, &s2, &flux, 5, &chi2, &evaluations);
    benchmark::DoNotOptimize(chi2);
  }
  state.counters["evaluations"] = static_cast<double>(evaluations);
}
BENCHMARK(BM_AnnealFit)->Unit(benchmark::kMicrosecond);

// A stack of n noisy 31 x 31 stamps of a star at sub-pixel centres, as
// the load leaves it, with its centres set.
void fill_stack(respbuild::ImageStack& stack, int n) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> offset(-0.5, 0.5);
  const size_t count = static_cast<size_t>(n);
  stack.Data.clear();
  for (int k = 0; k < n; ++k) {
    skyweave::synth::FrameDescription f;
    f.nx = f.ny = 31;
    f.noise_sigma = 2.0;
    f.noise_seed = 50 + static_cast<std::uint64_t>(k);
    f.stars = {{16.0 + offset(random), 16.0 + offset(random), 1.0e5, 1.06}};
    const std::vector<double> pixels = skyweave::synth::frame_pixels(f);
    stack.Data.emplace_back(pixels.begin(), pixels.end());
    stack.X_Center.push_back(static_cast<float>(f.stars[0].x - 0.5));
    stack.Y_Center.push_back(static_cast<float>(f.stars[0].y - 0.5));
  }
  stack.Mask.assign(count, std::vector<unsigned char>(31 * 31, 1));
  stack.prf.assign(count, {});
  stack.prf_cov.assign(count, {});
  stack.ImageX.assign(count, 31);
  stack.ImageY.assign(count, 31);
  for (auto* v : {&stack.prf_x, &stack.prf_y, &stack.image_prf_offset_x, &stack.image_prf_offset_y,
                  &stack.bad_image_index}) {
    v->assign(count, 0);
  }
  stack.shift_x.assign(count, 0.0f);
  stack.shift_y.assign(count, 0.0f);
  stack.image_count = n;
  stack.Alpha.set_value(-0.5);
  stack.Outlier_Threshold.set_value(3.0);
  stack.Max_Ratio_Outliers.set_value(0.1);
  stack.Max_Number_Outliers.set_value(0);
}

void BM_Grid(benchmark::State& state) {
  respbuild::ImageStack stack;
  fill_stack(stack, 1);
  stack.X_Center[0] = stack.Y_Center[0] = 15.5f;
  stack.AllocatePRFMemory(4);
  if (stack.prf_x[0] != 113) state.SkipWithError("the grid is not 113 x 113");
  QuietStdout quiet;
  for (auto _ : state) {
    stack.BicubicPRF();
    benchmark::DoNotOptimize(stack.prf[0].data());
  }
  state.SetItemsProcessed(state.iterations() * 113 * 113);
}
BENCHMARK(BM_Grid)->Unit(benchmark::kMicrosecond);

void BM_DetectOutliers(benchmark::State& state) {
  respbuild::ImageStack stack;
  const int n = static_cast<int>(state.range(0));
  fill_stack(stack, n);
  for (int k = 0; k < n; ++k) stack.X_Center[static_cast<size_t>(k)] = 15.5f;
  QuietStdout quiet;
  stack.AllocatePRFMemory(1);
  stack.BicubicPRF();
  if (stack.prf_x[0] != 29) state.SkipWithError("the grids are not 29 x 29");
  const std::vector<std::vector<short>> coverage = stack.prf_cov;
  for (auto _ : state) {
    state.PauseTiming();
    stack.prf_cov = coverage;
    stack.bad_image_index.assign(static_cast<size_t>(n), 0);
    state.ResumeTiming();
    stack.DetectOutliers();
  }
}
BENCHMARK(BM_DetectOutliers)->Arg(100)->Unit(benchmark::kMillisecond);

char const* kNoOutput[] = {"No_Output", "nooutput", "NOOUTPUT"};

void BM_Build(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  respbuild::ImageStack loaded;
  fill_stack(loaded, n);
  QuietStdout quiet;
  for (auto _ : state) {
    state.PauseTiming();
    respbuild::ImageStack stack;
    fill_stack(stack, 0);
    stack.Data = loaded.Data;
    stack.Mask = loaded.Mask;
    stack.prf.assign(static_cast<size_t>(n), {});
    stack.prf_cov.assign(static_cast<size_t>(n), {});
    stack.ImageX = loaded.ImageX;
    stack.ImageY = loaded.ImageY;
    for (auto* v : {&stack.prf_x, &stack.prf_y, &stack.image_prf_offset_x,
                    &stack.image_prf_offset_y, &stack.bad_image_index}) {
      v->assign(static_cast<size_t>(n), 0);
    }
    stack.X_Center = stack.Y_Center = stack.shift_x = stack.shift_y = stack.fitted_flux =
        std::vector<float>(static_cast<size_t>(n), 0.0f);
    stack.image_count = n;
    stack.PRF_ResampleX_Factor.set_value(4);
    stack.PRF_ResampleY_Factor.set_value(4);
    stack.Min_Outlier_Overlap.set_value(0.5);
    respbuild::ImageStack::Min_ImageX = respbuild::ImageStack::Min_ImageY = 31;
    stack.min_prf_x = stack.min_prf_y = 124;
    pixcore::TableOutputList table(kNoOutput, pixcore::kOptionalQuiet, 7, 0);
    pixcore::FitsOutputImage prf(kNoOutput, pixcore::kPixelFloat, pixcore::kOptionalQuiet);
    pixcore::FitsOutputImage sigma(kNoOutput, pixcore::kPixelFloat, pixcore::kOptionalQuiet);
    pixcore::FitsOutputImage coverage(kNoOutput, pixcore::kPixelInt, pixcore::kOptionalQuiet);
    state.ResumeTiming();
    stack.ComputeCentroids();
    stack.FluxPositionFit(5, table);
    stack.Deflux();
    stack.AllocatePRFMemory(1);
    stack.BicubicPRF();
    stack.DetectOutliers();
    stack.ProjectOutliers();
    stack.AllocatePRFMemory(0);
    stack.BicubicPRF();
    stack.AveragePRF(prf, sigma, coverage);
    benchmark::DoNotOptimize(prf.fdata);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Build)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
