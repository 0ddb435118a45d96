// starfit's inner evaluation. BM_Evaluation/<FitX>/<depth>/<sources>: the
// work of one simplex move, that is the model images of the moved vertex in
// every frame, the model sums and the chi-square, for `sources` sources of
// FitX x FitX pixels (one pixel apart) in `depth` frames, on a PRF of 101
// samples at resample factor 5. No allocation inside the timed loop.
// BM_CopyData/<FitX>/<depth>: one detection's frame copies, a blend of two
// sources whose FitX x FitX areas overlap by half, from `depth` frames of
// 256 x 256 pixels.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

#include "starfit/fitting.h"
#include "starfit/point_source.h"
#include "starfit/run_state.h"
#include "starfit/tests/model_fixtures.h"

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

}  // namespace
