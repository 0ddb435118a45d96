// tilelink's speed, headers excluded (they are read once before timing):
// - BM_MapRows: the acceptance loop and the map text (AppendMapRow) for
//   100,000 detections over 1,000 frames of 256 x 256 TAN-SIP (order 3) on
//   a 1 x 1 degree GRF, with each frame's GRF-box pre-test;
// - BM_MapRowsNoBox: the same without the pre-test, on 1,000 detections
//   (every position transformed into every frame);
// - BM_BufferAppends: 100,000 appends of map rows to the map buffer.
// Items are detection-frame tests (appends for the last).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pixcore/object.h"
#include "pixcore/status.h"
#include "pointsource/tilelink/tilelink.h"
#include "pointsource/tilelink/twoplane_transformation.h"
#include "starfit/common/buffer_file.h"
#include "synth/fits_frames.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

namespace {

constexpr int kFrames = 1000;
constexpr int kDetections = 100000;
constexpr int kGrfSize = 3600;  // 1 degree of 1 arcsec pixels

char const* kBenchMap[] = {"OutTilelinkFilename", "odetmap", "TLKODMAP"};

// 1,000 frames of 1.2" pixels with SIP, turned and spread over the GRF,
// set up in one transformer; detections uniform over the GRF.
struct Field {
  skyweave::synth::TempDir dir;
  std::vector<std::string> words;
  std::vector<char*> argv;
  std::unique_ptr<tilelink::TwoPlane_Transformation> transform;
  std::vector<std::pair<double, double>> detections;

  Field() {
    const std::string grf = dir.file("grf.tbl");
    skyweave::synth::write_text_file(
        grf,
        "\\char PROJTYPE = TAN\n\\real CRVAL1 = 150.0\n\\real CRVAL2 = 2.0\n"
        "\\real CRPIX1 = 1800.5\n\\real CRPIX2 = 1800.5\n\\real CROTA2 = 0.0\n"
        "\\real CDELT1 = -0.000277777777778\n\\real CDELT2 = 0.000277777777778\n"
        "\\int NAXIS1 = 3600\n\\int NAXIS2 = 3600\n|x   |\n|r   |\n");
    words = {"bench", "-grf", grf};
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pixcore::object::Argc = static_cast<int>(words.size());
    pixcore::object::Argv = argv.data();
    transform = std::make_unique<tilelink::TwoPlane_Transformation>(
        tilelink::kEdge, tilelink::kRefined, tilelink::kUserInput, kFrames);
    transform->Parse();
    transform->InitializeGRF(tilelink::kGrf);
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> offset(-0.5, 0.5);
    std::uniform_real_distribution<double> turn(0.0, 360.0);
    for (int k = 0; k < kFrames; ++k) {
      skyweave::synth::FrameDescription f;
      f.nx = f.ny = 256;
      f.bitpix = 8;  // the pixels are never read
      f.ra = 150.0 + offset(random);
      f.dec = 2.0 + offset(random);
      f.cdelt1 = -1.2 / 3600.0;
      f.cdelt2 = 1.2 / 3600.0;
      f.crota2 = turn(random);
      skyweave::synth::set_frame_sip(f, 3, 1.5, 4, 300 + k);
      std::string path = dir.file("f" + std::to_string(k) + ".fits");
      skyweave::synth::write_frame(path, f);
      transform->GetFitsHeader(path.data(), k);
    }
    std::uniform_real_distribution<double> grf_px(0.5, kGrfSize + 0.5);
    for (int d = 0; d < kDetections; ++d) detections.emplace_back(grf_px(random), grf_px(random));
  }
};

Field& field() {
  static Field f;
  return f;
}

void run_rows(benchmark::State& state, int detections, bool box) {
  Field& f = field();
  f.transform->set_box_pretest(box);
  long long listed = 0;
  for (auto _ : state) {
    starfit::BufferFile map(kBenchMap, detections, pixcore::kRequired);
    std::string frames;
    for (int d = 0; d < detections; ++d) {
      tilelink::AppendMapRow(*f.transform, kFrames, d + 1, 1, f.detections[d].first,
                             f.detections[d].second, map, frames);
    }
    listed = static_cast<long long>(map.used());
    benchmark::DoNotOptimize(listed);
  }
  f.transform->set_box_pretest(true);
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(detections) * kFrames);
  state.counters["map_bytes"] = static_cast<double>(listed);
}

void BM_MapRows(benchmark::State& state) { run_rows(state, kDetections, true); }
void BM_MapRowsNoBox(benchmark::State& state) { run_rows(state, 1000, false); }

void BM_BufferAppends(benchmark::State& state) {
  const std::string row = "12345,3,7,101,102,340,341,777,778,999\n";
  for (auto _ : state) {
    starfit::BufferFile map(kBenchMap, 1, pixcore::kRequired);
    for (int d = 0; d < kDetections; ++d) map.Append(row.c_str());
    benchmark::DoNotOptimize(map.used());
  }
  state.SetItemsProcessed(state.iterations() * kDetections);
}

}  // namespace

BENCHMARK(BM_MapRows)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_MapRowsNoBox)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_BufferAppends)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

BENCHMARK_MAIN();
