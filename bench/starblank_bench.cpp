// starblank's speed: BM_MaskPoints/<radius> maps 1,000 sky positions into
// each of 100 SIP masks of 256 x 256 (Transform, SkyToPlane) and marks each
// with MaskPoint. The headers are read once before timing: file I/O is
// left out. Items are point-masks (points x masks).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pixcore/file.h"
#include "pixcore/object.h"
#include "pixcore/pixel_buffer.h"
#include "pointsource/common/coordinate_transformer.h"
#include "pointsource/starblank/starblank.h"
#include "synth/fits_frames.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

namespace {

constexpr int kMasks = 100;
constexpr int kPoints = 1000;
constexpr int kSize = 256;

char const* kRefined[] = {"Use_Refined_Pointing", "refpoint", "BCHREFIN"};
// The command line built in Field passes -tr, the second string here, with the value SkyToPlane.
char const* kType[] = {"TransformationType", "tr", "BCHTRANS"};
char const* kGrf[] = {"GRF_Filename", "grf", "BCHGRF"};

// 100 masks of 1.2" pixels with SIP, dithered and turned, and 1,000 sky
// positions over them; the transformer holds every mask.
struct Field {
  skyweave::synth::TempDir dir;
  std::vector<std::string> words = {"bench", "-tr", "SkyToPlane"};
  // Holds pointers into the strings of words, and the library's global Argv points at this array
  // in turn, so neither vector may change after construction.
  std::vector<char*> argv;
  std::unique_ptr<pointsource::CoordinateTransformer> transformer;
  std::vector<std::pair<double, double>> sky;

  Field() {
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // Argc is 3, the words alone; the closing null pointer in argv is not counted.
    pixcore::object::Argc = static_cast<int>(words.size());
    pixcore::object::Argv = argv.data();
    std::vector<std::string> names;
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> jitter(-0.02, 0.02);
    for (int k = 0; k < kMasks; ++k) {
      skyweave::synth::FrameDescription f;
      f.nx = f.ny = kSize;
      f.ra = 150.0 + jitter(random);
      f.dec = 2.0 + jitter(random);
      f.cdelt1 = -1.2 / 3600.0;
      f.cdelt2 = 1.2 / 3600.0;
      // Spreads the masks over a full turn: k = 99 gives 356.4 degrees.
      f.crota2 = 3.6 * k;
      skyweave::synth::set_frame_sip(f, 3, 1.5, 4, 100 + k);
      names.push_back(dir.file("m" + std::to_string(k) + ".fits"));
      skyweave::synth::write_frame(names.back(), f);
    }
    skyweave::synth::write_list_file(dir.file("masks.lst"), names);
    transformer = std::make_unique<pointsource::CoordinateTransformer>(kRefined, kType, kMasks);
    transformer->InitializeGRF(kGrf);
    pixcore::File list(dir.file("masks.lst").c_str(), pixcore::kRequired);
    list.Open("r");
    transformer->GetFitsHeader(list);
    list.Close();
    // A mask is 256 * 1.2" = 307", about 0.085 degrees, across. Offsets up to 0.06 degrees exceed
    // its half width, so some positions fall outside a given mask.
    std::uniform_real_distribution<double> spread(-0.06, 0.06);
    for (int p = 0; p < kPoints; ++p)
      sky.emplace_back(150.0 + spread(random), 2.0 + spread(random));
  }
};

// Built on the first call and shared by the runs for both radii. Being static, it also keeps the
// memory behind the library's Argv alive.
Field& field() {
  static Field f;
  return f;
}

void BM_MaskPoints(benchmark::State& state) {
  Field& f = field();
  starblank::Process process;
  process.radius.set_value(static_cast<int>(state.range(0)));
  process.bit.set_value(static_cast<short>(1 << 3));
  // One pixel buffer serves all 100 masks: i changes the mapping, not the image, and marks pile up
  // from one iteration to the next.
  pixcore::Image mask;
  mask.data_type = pixcore::kPixelShort;
  mask.Allocate(kSize, kSize);
  // Runs on over all iterations, hence the division for the counter.
  int count = 0;
  for (auto _ : state) {
    for (int i = 0; i < kMasks; ++i) {
      for (const auto& [ra, dec] : f.sky) {
        double x = 0, y = 0;
        if (f.transformer->Transform(ra, dec, &x, &y, i) != pointsource::kPointMapped) continue;
        starblank::MaskPoint(mask, process, x, y, &count);
      }
    }
    benchmark::DoNotOptimize(mask.sdata);
  }
  // Counts 100 * 1000 = 100,000 items an iteration, including points that Transform did not map
  // and the loop skipped.
  state.SetItemsProcessed(state.iterations() * kMasks * kPoints);
  state.counters["touching"] = static_cast<double>(count) / state.iterations();
}
BENCHMARK(BM_MaskPoints)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
