// tesswarp's speed. Whole run: 20 frames of 256 x 256 with SIP of order 3
// regridded by the program's run chain onto a grid turned by 17 degrees,
// and 16 such frames onto an unturned 760 x 760 grid (the regridding
// comparison set of docs/performance.md), files read and written, reported
// as output pixels per second. Kernel: the area-overlap method on in-memory
// arrays (one frame of the set), at output/input pixel scale 1 and 2, with
// and without uncertainties, onto the turned grid (general clip) and the
// unturned one (the near-axis fast path).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/quiet_stdout.h"
#include "interpolation/tesswarp/tesswarp.h"
#include "interpolation/tesswarp/tesswarp_steps.h"
#include "support/geometry/frame_box.h"
#include "support/output/output_file.h"
#include "synth/fits_frames.h"
#include "synth/synthsky.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

namespace {

SynthGrid turned_grid(double pixel_arcsec, int n, double crota2 = 17.0) {
  SynthGrid g;
  g.dec = 2.0 + 80.0 / 3600.0;  // the middle of the five dither rows
  g.crota2 = crota2;
  g.cdelt1 = -pixel_arcsec / 3600.0;
  g.cdelt2 = pixel_arcsec / 3600.0;
  g.naxis1 = g.naxis2 = n;
  g.crpix1 = g.crpix2 = n / 2.0 + 0.5;
  return g;
}

struct RunData {
  skyweave::synth::TempDir dir;
  long output_pixels = 0;
  RunData(int frames, int grid_px, double crota2) {
    SynthSpec spec;
    spec.frames = frames;
    synth_write_dataset(spec, dir.path());
    skyweave::synth::write_text_file(dir.file("grf.tbl"),
                                     synth_grf_table(turned_grid(1.0, grid_px, crota2)));
  }
};

RunData& run_data(bool aligned) {
  static RunData turned(20, 720, 17.0);
  if (!aligned) return turned;
  static RunData unturned(16, 760, 0.0);
  return unturned;
}

void BM_WholeRun(benchmark::State& state) {
  RunData& d = run_data(state.range(1) != 0);
  const std::string list = d.dir.file("frames.lst"), uncs = d.dir.file("uncs.lst");
  // Each case its own outputs: a rerun of tesswarp over another case's
  // outputs is not what is timed.
  const std::string tag = state.range(0) ? "_unc" : "";
  const std::string grf = d.dir.file("grf.tbl"), prefix = d.dir.file("bench" + tag);
  const std::string geom = d.dir.file("geom" + tag + ".tbl");
  std::vector<std::string> args = {"tesswarp", "-id", list, "-fi", grf, "-o", prefix, "-g", geom};
  if (state.range(0)) args.insert(args.end(), {"-iu", uncs});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  int code = 0;
  for (auto _ : state) {
    QuietStdout quiet;
    // Each run in this process is a run of its own: the outputs and inputs
    // the last one recorded are not this one's.
    skyweave::forget_output_files();
    skyweave::forget_input_files();
    code = tesswarp_main(static_cast<int>(argv.size()), argv.data());
  }
  if (code != 0) state.SkipWithError("tesswarp failed");
  long pixels = 0;
  std::ifstream table(geom);
  for (std::string line; std::getline(table, line);) {
    int id = 0, ix = 0, iy = 0;
    if (std::sscanf(line.c_str(), "%d %d %d", &id, &ix, &iy) == 3) pixels += 1L * ix * iy;
  }
  state.counters["out_px_per_s"] = benchmark::Counter(
      static_cast<double>(pixels) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholeRun)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"unc", "aligned"})
    ->Unit(benchmark::kMillisecond);

// One frame of the data set and a record onto the turned grid of the given
// output pixel size, with its footprint.
struct KernelData {
  TwoPlaneRecord rec{};
  FrameBox box;
  std::vector<double> image, unc, xe, ye, out, out_unc, covg;
  KernelData(double pixel_arcsec, double crota2) {
    SynthSpec spec;
    spec.frames = 20;
    const skyweave::synth::FrameDescription f = synth_frames(spec)[7];
    image = skyweave::synth::frame_pixels(f);
    unc = skyweave::synth::uncertainty_pixels(f);
    skyweave::synth::FrameDescription g;
    const SynthGrid sg = turned_grid(pixel_arcsec, static_cast<int>(720 / pixel_arcsec), crota2);
    g.nx = sg.naxis1;
    g.ny = sg.naxis2;
    g.ra = sg.ra;
    g.dec = sg.dec;
    g.crota2 = sg.crota2;
    g.cdelt1 = sg.cdelt1;
    g.cdelt2 = sg.cdelt2;
    g.form = skyweave::synth::LinearForm::kCdeltCrota;
    const skyweave::WcsPtr grid = skyweave::synth::frame_wcs(g);
    const std::string header = skyweave::synth::frame_header_string(f);
    Initialize_TwoPlane_FirstDistort(&rec, header.c_str(), grid.get());
    Compute_Int_Image_Size(&rec, static_cast<int>(f.nx), static_cast<int>(f.ny),
                           frame_box_rules_tesswarp(), 0, &box);
    xe.resize(box.image_x + 1);
    ye.resize(box.image_y + 1);
    Compute_Int_Image(box, xe.data(), ye.data(), 0);
    const std::size_t n = static_cast<std::size_t>(box.image_x) * box.image_y;
    out.resize(n);
    out_unc.resize(n);
    covg.resize(n);
  }
  ~KernelData() { Release_TwoPlane(&rec); }
};

void BM_Method1Kernel(benchmark::State& state) {
  const double scale = static_cast<double>(state.range(0));
  const bool with_unc = state.range(1) != 0;
  KernelData d(scale, state.range(2) != 0 ? 0.0 : 17.0);
  Interp1Input in{256, 256, 0, d.image.data(), with_unc ? d.unc.data() : nullptr};
  Interp1Output o{d.box.image_x, d.box.image_y, d.xe.data(),
                  d.ye.data(),   d.out.data(),  with_unc ? d.out_unc.data() : nullptr,
                  d.covg.data()};
  for (auto _ : state) {
    benchmark::DoNotOptimize(interp1_kernel(&d.rec, in, o, 0));
    benchmark::ClobberMemory();
  }
  const double pixels = static_cast<double>(d.out.size());
  state.counters["out_px_per_s"] =
      benchmark::Counter(pixels * state.iterations(), benchmark::Counter::kIsRate);
  state.SetLabel(d.rec.direct ? "direct tangent-plane route" : "sky route");
}
BENCHMARK(BM_Method1Kernel)
    ->ArgsProduct({{1, 2}, {0, 1}, {0, 1}})
    ->ArgNames({"scale", "unc", "aligned"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
