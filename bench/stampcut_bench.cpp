// stampcut's speed. BM_CropImages: 1,000 sky positions cut into 21 x 21
// stamps from each of 100 SIP images of 256 x 256 held in memory
// (SkyToPlane); output writing is left out. Items are image-points.
// BM_LoadStack/<n>: the image stack of n such images read from their files
// (the time of the whole load; the stack's memory is reported as a
// counter in bytes).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pixcore/file.h"
#include "pixcore/object.h"
#include "pointsource/common/coordinate_transformer.h"
#include "pointsource/stampcut/stampcut.h"
#include "synth/fits_frames.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

namespace {

constexpr int kSize = 256;

// n SIP images of 1.2" pixels, dithered and turned, and their list.
struct Images {
  skyweave::synth::TempDir dir;
  std::string list;
  explicit Images(int n) {
    std::vector<std::string> names;
    std::mt19937_64 random(9);
    std::uniform_real_distribution<double> jitter(-0.02, 0.02);
    for (int k = 0; k < n; ++k) {
      skyweave::synth::FrameDescription f;
      f.nx = f.ny = kSize;
      f.ra = 150.0 + jitter(random);
      f.dec = 2.0 + jitter(random);
      f.cdelt1 = -1.2 / 3600.0;
      f.cdelt2 = 1.2 / 3600.0;
      f.crota2 = 3.6 * k;
      f.background = 1.0;
      skyweave::synth::set_frame_sip(f, 3, 1.5, 4, 200 + k);
      names.push_back(dir.file("i" + std::to_string(k) + ".fits"));
      skyweave::synth::write_frame(names.back(), f);
    }
    list = dir.file("images.lst");
    skyweave::synth::write_list_file(list, names);
  }
};

// The command line the cells read: SkyToPlane, 21 x 21 stamps.
void command_line() {
  static std::vector<std::string> words = {"bench", "-tr",  "SkyToPlane", "-psx",
                                           "21",    "-psy", "21"};
  static std::vector<char*> argv;
  if (argv.empty()) {
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
  }
  pixcore::object::Argc = static_cast<int>(words.size());
  pixcore::object::Argv = argv.data();
}

std::unique_ptr<stampcut::ImageStack> load(const std::string& list_path) {
  pixcore::File list(list_path.c_str(), pixcore::kRequired);
  list.Open("r");
  auto stack = std::make_unique<stampcut::ImageStack>(list, stampcut::kMaskList,
                                                      stampcut::kMaskValue, stampcut::kNMasks,
                                                      stampcut::kPMask, stampcut::kPMaskValue);
  list.Close();
  return stack;
}

void BM_CropImages(benchmark::State& state) {
  command_line();
  static Images images(100);
  auto stack = load(images.list);
  const int n = stack->Count();
  pointsource::CoordinateTransformer transformer(stampcut::kRefined, stampcut::kTransformation, n);
  transformer.InitializeGRF(stampcut::kGrf);
  pixcore::File list(images.list.c_str(), pixcore::kRequired);
  list.Open("r");
  transformer.GetFitsHeader(list);
  list.Close();
  stampcut::PostStampStack stamps(stampcut::kSizeX, stampcut::kSizeY, n, false);
  stamps.Parse();
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> spread(-0.06, 0.06);
  std::vector<std::pair<double, double>> points;
  for (int p = 0; p < 1000; ++p) points.emplace_back(150.0 + spread(random), 2.0 + spread(random));
  long cut = 0;
  for (auto _ : state) {
    for (const auto& [ra, dec] : points) {
      stamps.CropImages(*stack, transformer, ra, dec);
      cut += stamps.count;
      stamps.Clean();
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000L * n);
  state.counters["stamps"] = static_cast<double>(cut) / state.iterations();
}
BENCHMARK(BM_CropImages)->Unit(benchmark::kMillisecond);

void BM_LoadStack(benchmark::State& state) {
  command_line();
  Images images(static_cast<int>(state.range(0)));
  double bytes = 0;
  for (auto _ : state) {
    auto stack = load(images.list);
    bytes = 0;
    for (const auto& image : stack->images) bytes += image.data.size() * sizeof(float);
  }
  state.counters["bytes"] = bytes;
}
BENCHMARK(BM_LoadStack)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
