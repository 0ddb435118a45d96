// starpaint's speed: BM_PaintSources/<noise> paints 10,000 sky positions
// (mode 1, a SIP frame of 2048 x 2048) with a 101 x 101 PRF at factor 5
// into the model, stamps of 19 x 19, without (0) and with (1) Poisson
// noise; items are sources. BM_ImageSetUp is the per-image set-up (header
// read, WCS and SIP) apart. Files are written before timing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pixcore/fits_image.h"
#include "pixcore/object.h"
#include "pointsource/starpaint/starpaint.h"
#include "synth/fits_frames.h"
#include "synth/prf_maps.h"
#include "synth/regridded_frames.h"
#include "synth/temp_dir.h"

namespace {

constexpr int kSize = 2048;
constexpr int kSources = 10000;

// Each sample is the Gaussian integrated over a unit-wide pixel centred at the sample's offset, as
// a product of two erf differences. Offsets are in pixels from the array's centre: with n = 101
// and factor 5, i = 0 gives -10, i = 50 gives 0 and i = 100 gives 10. Samples lie 1/5 pixel apart,
// so every fifth one in each axis sums to about 1 and the whole array to about 25.
std::vector<float> gaussian_prf(int n, int factor, double sigma) {
  std::vector<float> v(static_cast<size_t>(n) * n);
  const double s = sigma * std::sqrt(2.0);
  auto share = [&](double u) { return 0.5 * (std::erf((u + 0.5) / s) - std::erf((u - 0.5) / s)); };
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      v[static_cast<size_t>(j) * n + i] = static_cast<float>(share((i + 0.5 - n / 2.0) / factor) *
                                                             share((j + 0.5 - n / 2.0) / factor));
    }
  }
  return v;
}

// Everything both benchmarks share, built once. Member order matters: dir comes first and so is
// destroyed last, after the objects made from its files, and argv holds pointers into words.
struct Field {
  skyweave::synth::TempDir dir;
  std::vector<std::string> words;
  std::vector<char*> argv;
  std::string frame;
  std::unique_ptr<starpaint::PRF_ARRAY> prf;
  std::unique_ptr<starpaint::PointSource> source;
  std::unique_ptr<starpaint::TwoPlane_Transformation> transform;
  std::unique_ptr<pixcore::FitsInputImage> image;
  starpaint::Process process;
  std::vector<std::pair<double, double>> sky;

  Field() {
    skyweave::synth::FrameDescription p;
    p.nx = p.ny = 101;
    skyweave::synth::write_float_image(dir.file("prf.fits"), p, gaussian_prf(101, 5, 1.0));
    skyweave::synth::write_prf_map(
        dir, "map.tbl",
        {"\\int Number_PRF = 1", "\\int ImageX = 2048", "\\int ImageY = 2048",
         "\\char PRF_Filename_1 = " + dir.file("prf.fits")},
        {{1, kSize, kSize, 1, 1}});
    skyweave::synth::FrameDescription f;
    f.nx = f.ny = kSize;
    // 1.2 arcseconds a pixel makes the frame 2048 * 1.2 / 3600 = 0.68 degrees a side before
    // distortion, wider than the 0.6-degree spread of the positions drawn below.
    f.cdelt1 = -1.2 / 3600.0;
    f.cdelt2 = 1.2 / 3600.0;
    skyweave::synth::set_frame_sip(f, 3, 3.0, 4, 7);
    frame = dir.file("frame.fits");
    skyweave::synth::write_frame(frame, f);
    words = {"bench",   "-radec", "-prfi",   dir.file("map.tbl"),
             "-prfXre", "5",      "-prfYre", "5",
             "-psx",    "19",     "-psy",    "19"};
    // The pointers refer to the strings' own storage, so words must not grow or be reassigned from
    // here on. The closing null is left out of Argc, which is 12.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pixcore::object::Argc = static_cast<int>(words.size());
    pixcore::object::Argv = argv.data();
    process.gain.set_value(5.0);
    prf = std::make_unique<starpaint::PRF_ARRAY>();
    prf->Parse();
    starpaint::Read_PRF(*prf);
    // Only a borrowed pointer is handed over; prf keeps ownership and has to outlive its use by
    // the sources.
    starpaint::PointSource::SetPRF_Array(prf.get());
    source = std::make_unique<starpaint::PointSource>();
    source->Parse();
    source->Allocate();
    transform = std::make_unique<starpaint::TwoPlane_Transformation>(starpaint::kRefined,
                                                                     starpaint::kRaDec);
    starpaint::PointSource::Set_TwoPlane_Transformation(transform.get());
    transform->GetFitsHeader(frame.c_str());
    image = std::make_unique<pixcore::FitsInputImage>(frame.c_str(), pixcore::kPixelFloat,
                                                      pixcore::kRequired);
    image->ReadImage();
    // The fixed seed gives both noise settings and repeated runs the same positions.
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> spread(-0.3, 0.3);
    for (int k = 0; k < kSources; ++k)
      sky.emplace_back(150.0 + spread(random), 2.0 + spread(random));
  }
};

// Built on the first call, which both benchmarks make ahead of their timed loops, so the set-up
// stays out of the timings.
Field& field() {
  static Field f;
  return f;
}

void BM_PaintSources(benchmark::State& state) {
  Field& f = field();
  // The source is shared between the variants, so each call must set this itself or it would
  // inherit the previous one's setting.
  f.source->noise_cell.set_value(static_cast<int>(state.range(0)));
  // Zeroed once per call, since clearing it in the loop would add 16 MiB of writes to each timed
  // iteration.
  std::vector<float> model(static_cast<size_t>(kSize) * kSize, 0.0f);
  for (auto _ : state) {
    for (const auto& s : f.sky) {
      f.source->Initialize(s.first, s.second, 1000.0, 0.0);
      // A refused position skips the remaining steps but still counts as an item below.
      if (!f.source->AcceptImage(*f.image)) continue;
      f.source->ComputeImage();
      f.source->Add_Poisson_Noise(f.process);
      f.source->AddToImage(kSize, kSize, model.data());
    }
    benchmark::DoNotOptimize(model.data());
  }
  state.SetItemsProcessed(state.iterations() * kSources);
}
BENCHMARK(BM_PaintSources)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ImageSetUp(benchmark::State& state) {
  Field& f = field();
  // Rereads the frame the constructor loaded, so the shared transform still describes that frame
  // afterwards.
  for (auto _ : state) f.transform->GetFitsHeader(f.frame.c_str());
}
BENCHMARK(BM_ImageSetUp)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
