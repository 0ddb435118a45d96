// starfit's inner evaluation. BM_Evaluation/<FitX>/<depth>/<sources>: the
// work of one simplex move, that is the model images of the moved vertex in
// every frame, the model sums and the chi-square, for `sources` sources of
// FitX x FitX pixels (one pixel apart) in `depth` frames, on a PRF of 101
// samples at resample factor 5. No allocation inside the timed loop.
// BM_CopyData/<FitX>/<depth>: one detection's frame copies, a blend of two
// sources whose FitX x FitX areas overlap by half, from `depth` frames of
// 256 x 256 pixels.
// BM_Minimize/<FitX>/<depth>/<Max_Number_PS>: the per-detection steps of
// isolated SNR-100 sources (frame copies, search, derivative images and
// uncertainties) in `depth` frames of 24 x 24 pixels with a Gaussian PRF
// of FWHM 2 pixels at factor 5; `evaluations` is the chi-square
// evaluations per detection.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pixcore/object.h"
#include "starfit/fitting.h"
#include "starfit/point_source.h"
#include "starfit/run_state.h"
#include "starfit/tests/fit_harness.h"
#include "starfit/tests/model_fixtures.h"
#include "synth/temp_dir.h"

namespace {

using namespace starfit;

struct EvaluationSetUp {
  EvaluationSetUp(int fit, int depth, int sources)
      : prf(101, 101, 5, 5, starfit_test::smooth_prf(101, 101)) {
    MAX_N_Images = N_Images = depth;
    PointSource::SetPRF_Array(&prf);
    vertex.reset(new PointSource[static_cast<size_t>(sources)]);
    engine.Create(0);
    engine.N = sources;
    for (int i = 0; i < depth; ++i) {
      std::map<int, int> useful;  // frame pixel -> index, in order of first use
      for (int k = 0; k < sources; ++k) {
        PointSource& s = vertex[k];
        if (i == 0) {
          s.FitX = s.FitY = fit;
          s.flux = 100.0;
          s.Allocate();
        }
        const double x = 100.3 + k + 0.01 * i, y = 200.6 - 0.02 * i;
        starfit_test::place(s, i, x, y);
        for (int p = 0; p < fit * fit; ++p) {
          const int pixel = (p / fit) * 1000 + p % fit + k;
          auto it = useful.emplace(pixel, static_cast<int>(useful.size())).first;
          s.Map(i)[p] = it->second;
        }
      }
      engine.Allocate(i, static_cast<int>(useful.size()));
      for (size_t j = 0; j < useful.size(); ++j) {
        engine.slots[i].d[j] = 10.0 + 0.1 * static_cast<double>(j);
        engine.slots[i].var[j] = 4.0;
      }
    }
  }
  ~EvaluationSetUp() { PointSource::SetPRF_Array(nullptr); }

  starfit_test::MemoryPrf prf;
  Fitting engine;
  std::unique_ptr<PointSource[]> vertex;
};

void BM_Evaluation(benchmark::State& state) {
  const int fit = static_cast<int>(state.range(0)), depth = static_cast<int>(state.range(1));
  const int sources = static_cast<int>(state.range(2));
  EvaluationSetUp set_up(fit, depth, sources);
  for (auto _ : state) {
    for (int k = 0; k < sources; ++k) set_up.vertex[k].ComputeImage(0);
    benchmark::DoNotOptimize(set_up.engine.ComputeChi2(set_up.vertex.get()));
  }
  state.counters["useful_px"] = static_cast<double>(fit * fit * depth * sources);
}
BENCHMARK(BM_Evaluation)->ArgsProduct({{5, 9}, {5, 10, 20}, {1, 2}});

void BM_CopyData(benchmark::State& state) {
  const int fit = static_cast<int>(state.range(0)), depth = static_cast<int>(state.range(1));
  starfit_test::MemoryPrf prf(101, 101, 5, 5, starfit_test::smooth_prf(101, 101));
  MAX_N_Images = N_Images = depth;
  PointSource::SetPRF_Array(&prf);
  Fitting engine;
  engine.Create(0);
  PointSource head, second;
  for (PointSource* s : {&head, &second}) {
    s->FitX = s->FitY = fit;
    s->Allocate();
  }
  head.next = &second;
  const std::vector<float> image(256 * 256, 10.0f), sigma(256 * 256, 2.0f);
  for (int i = 0; i < depth; ++i) {
    starfit_test::place(head, i, 120.3 + 0.01 * i, 130.6);
    starfit_test::place(second, i, 120.3 + fit / 2 + 0.01 * i, 130.6);
  }
  for (auto _ : state) {
    for (int i = 0; i < depth; ++i) {
      engine.CopyData(Fitting::FrameView{image.data(), sigma.data(), 256, 256}, &head, i);
    }
    benchmark::DoNotOptimize(engine.dof);
  }
  head.next = nullptr;
  PointSource::SetPRF_Array(nullptr);
}
BENCHMARK(BM_CopyData)->ArgsProduct({{5, 9}, {5, 10, 20}});

// The namelist section and command line the engine and the scene read.
class MinimizeParameters {
 public:
  MinimizeParameters(const std::string& grf, int fit, int max_ps)
      : text_("\n GRF_Filename = " + grf + ",\n Fitting_Area_X = " + std::to_string(fit) +
              ",\n Fitting_Area_Y = " + std::to_string(fit) +
              ",\n Max_Number_PS = " + std::to_string(max_ps)) {
    pixcore::object::Buffer = text_.data();
    pixcore::object::Argc = 3;
    pixcore::object::Argv = argv_;
  }

 private:
  std::string text_;
  char program_[8] = "starfit";
  char option_[3] = "-n";
  char file_[3] = "nl";
  char* argv_[4] = {program_, option_, file_, nullptr};
};

void BM_Minimize(benchmark::State& state) {
  const int fit = static_cast<int>(state.range(0)), depth = static_cast<int>(state.range(1));
  const int max_ps = static_cast<int>(state.range(2));
  skyweave::synth::TempDir dir;
  MAX_N_Images = depth;
  starfit_test::MemoryPrf prf(81, 81, 5, 5, starfit_test::gaussian_prf(81, 5, 2.0));
  PointSource::SetPRF_Array(&prf);
  MinimizeParameters parameters(starfit_test::Scene::grf_path(dir), fit, max_ps);
  starfit_test::SceneSpec spec;
  spec.depth = depth;
  starfit_test::Scene scene(dir, spec);
  Fitting engine;
  engine.Parse();
  engine.Create(0);
  // Detections drawn once: random sub-pixel positions, starts off by up to
  // 0.3 pixels.
  constexpr int kDetections = 32;
  skyweave::synth::SeededRandom random(3);
  std::vector<starfit_test::FramePixels> pixels;
  std::vector<TwoDPoint> starts;
  for (int k = 0; k < kDetections; ++k) {
    starfit_test::TrueSource t{32.5 + random.uniform(-0.5, 0.5), 32.5 + random.uniform(-0.5, 0.5),
                               1.0};
    t.flux = 100.0 * starfit_test::cramer_rao(scene, prf, t, {t.x, t.y}, 1.0, false).f;
    pixels.push_back(scene.render(prf, {t}, 1.0, random));
    starts.push_back({t.x + random.uniform(-0.3, 0.3), t.y + random.uniform(-0.3, 0.3)});
  }
  double evaluations = 0;
  int k = 0;
  for (auto _ : state) {
    PointSource* head = starfit_test::make_chain({starts[k]});
    evaluations += starfit_test::fit_detection(engine, scene, pixels[k], head).evaluations;
    head->DeleteAll();
    k = (k + 1) % kDetections;
  }
  state.counters["evaluations"] = evaluations / static_cast<double>(state.iterations());
  PointSource::Set_TwoPlane_Transformation(nullptr);
  PointSource::SetPRF_Array(nullptr);
  reset_run_state();
}
BENCHMARK(BM_Minimize)
    ->Args({5, 10, 2})
    ->Args({5, 5, 2})
    ->Args({5, 20, 2})
    ->Args({9, 10, 2})
    ->Args({5, 10, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
