// tesscarve: 20 frames of 256x256 with a table SIP of order 3 cut from a
// 4096x4096 image at equal pixel scale (geometry set-up and area-overlap
// fill per frame), and the load of that image's first plane.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "reproject/tesscarve/tesscarve.h"
#include "synth/fits_frames.h"
#include "synth/temp_dir.h"

namespace {

constexpr int kLarge = 4096, kFrame = 256, kFrames = 20;

// Describes the image for both benchmarks: the header used for cutting and the file that is loaded
// come from this one description.
skyweave::synth::FrameDescription large_frame() {
  skyweave::synth::FrameDescription f;
  f.nx = f.ny = kLarge;
  f.form = skyweave::synth::LinearForm::kCdeltCrota;
  return f;
}

struct CutData {
  std::vector<double> pixels;
  std::string header;
  TesscarveOptions opts;
  TesscarveImage image;
  std::vector<skyweave::WcsPtr> frames;

  CutData() {
    pixels.resize(static_cast<std::size_t>(kLarge) * kLarge);
    for (std::size_t k = 0; k < pixels.size(); ++k) pixels[k] = 100.0 + static_cast<double>(k % 97);
    header = skyweave::synth::frame_header_string(large_frame());
    image.nx = image.ny = kLarge;
    image.nz = 1;
    skyweave::synth::FrameDescription sip_frame;
    sip_frame.nx = sip_frame.ny = kFrame;
    skyweave::synth::set_frame_sip(sip_frame, 3, 2.0, 0, 7);
    opts.sip = 1;
    opts.a_order = opts.b_order = 3;
    opts.a.assign(16, 0.0);
    opts.b.assign(16, 0.0);
    // Flattens the coefficients row by row with a stride of order + 1 = 4, so p = 2, q = 1 goes to
    // index 9. Another order needs the stride, the loop limits and the 16 entries changed
    // together.
    for (int p = 0; p <= 3; ++p) {
      for (int q = 0; q <= 3; ++q) {
        opts.a[static_cast<std::size_t>(4 * p + q)] = sip_frame.sip->a.c[p][q];
        opts.b[static_cast<std::size_t>(4 * p + q)] = sip_frame.sip->b.c[p][q];
      }
    }
    for (int k = 0; k < kFrames; ++k) {
      char c1[] = "RA---TAN", c2[] = "DEC--TAN";
      // Lays the frames out in 5 columns and 4 rows, 600 arcsec apart, which is 600 pixels at this
      // scale: k = 7 gives column offset 0 and row offset -600. The spacing exceeds the 362-pixel
      // diagonal of a frame, so the cuts stay apart however they are turned; the angle grows by 11
      // degrees per frame, up to 209.
      const double dra = (k % 5 - 2) * 600.0 / 3600.0, ddec = (k / 5 - 2) * 600.0 / 3600.0;
      frames.emplace_back(wcskinit(kFrame, kFrame, c1, c2, 128.5, 128.5, 150.0 + dra, 2.0 + ddec,
                                   nullptr, -1.0 / 3600.0, 1.0 / 3600.0, 11.0 * k, 2000, 2000.0));
    }
  }
};

void BM_CutFrames(benchmark::State& state) {
  static CutData d;
  ModuleStatus status{0, 0};
  std::vector<double> frame(static_cast<std::size_t>(kFrame) * kFrame);
  for (auto _ : state) {
    for (const skyweave::WcsPtr& w : d.frames) {
      // The record belongs to one frame: it is set up, used and released within each pass, so that
      // the geometry is part of the measured time and nothing piles up over the iterations.
      TwoPlaneRecord rec{};
      tesscarve_geom_trans(d.header.c_str(), &d.opts, &rec, w.get(), 0);
      frame.assign(frame.size(), NAN);
      do_interp(&d.opts, &status, &d.image, rec, d.pixels.data(), frame.data());
      Release_TwoPlane(&rec);
      benchmark::DoNotOptimize(frame.data());
    }
  }
  state.counters["frame_px_per_s"] =
      benchmark::Counter(static_cast<double>(kFrames) * kFrame * kFrame,
                         benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CutFrames)->Unit(benchmark::kMillisecond);

void BM_LoadLargeImage(benchmark::State& state) {
  static skyweave::synth::TempDir dir;
  // Static, so the 4096 x 4096 file is written once although the library may call this function
  // several times. The folder is declared first because this initialiser needs it.
  static const std::string path = [] {
    const std::string p = dir.file("large.fits");
    skyweave::synth::write_frame(p, large_frame());
    return p;
  }();
  TesscarveImage image{};
  std::snprintf(image.input, sizeof image.input, "%s", path.c_str());
  TesscarveOptions opts;
  for (auto _ : state) {
    // A fresh status and an empty vector for each load, so the allocation of the pixel array is
    // timed too and no earlier status carries over.
    ModuleStatus status{0, 0};
    std::vector<double> pixels;
    tesscarve_read_data(&pixels, &image, &opts, &status);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_LoadLargeImage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
