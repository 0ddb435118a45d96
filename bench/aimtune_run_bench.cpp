// One whole aimtune run in absolute mode, in process through its library,
// on files in a temporary folder: a square dither of 256 x 256 frames with
// 50 % overlap whose headers carry a seeded pointing error (shifts of 1" and
// twists of 0.05 degrees, clipped at 3 sigma), a source table per frame with
// 0.05 px centroid noise, and an absolute list of the field's stars. Cases:
// 32 x 32 TAN frames of about 100 stars; and the small and large runs of
// frames with TAN-SIP headers (forward order 3, fitted reverse order 7):
// 4 x 4 frames of about 18 stars, where the fixed cost of a run shows, and
// 16 x 16 frames of about 100. The run is split into the inputs (every
// header and the absolute list), the matching (tables, correlation, the
// reference plane), the normal equations, the sparse solve, the covariance,
// the QA with the refined pointing, and the atomic header update; wall
// time each, and the processor time of the whole run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "pointing/aimtune/aimtune_solution.h"
#include "synth/fits_frames.h"
#include "synth/seeded_random.h"
#include "synth/tarn_tables.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

namespace {

using skyweave::synth::FrameDescription;

constexpr long kFramePx = 256;
constexpr double kStepPx = 128.0;
constexpr double kMinSeparationPx = 12.0;

double clipped(skyweave::synth::SeededRandom* random) {
  for (;;) {
    const double g = random->gaussian();
    if (std::fabs(g) <= 3.0) return g;
  }
}

struct Star {
  double x, y, ra, dec, flux;
};

// Stars uniform over the field's pixel grid, none closer than the minimum
// separation to another (a grid of cells keeps the test local).
std::vector<Star> place_stars(const FrameDescription& corner, double extent, int count,
                              skyweave::synth::SeededRandom* random) {
  const int cells = static_cast<int>(extent / kMinSeparationPx) + 1;
  std::vector<std::vector<int>> grid(static_cast<std::size_t>(cells * cells));
  std::vector<Star> stars;
  while (static_cast<int>(stars.size()) < count) {
    const double x = random->uniform(1.0, extent), y = random->uniform(1.0, extent);
    const int cx = static_cast<int>(x / kMinSeparationPx),
              cy = static_cast<int>(y / kMinSeparationPx);
    bool clear = true;
    for (int j = std::max(0, cy - 1); j <= std::min(cells - 1, cy + 1) && clear; ++j) {
      for (int i = std::max(0, cx - 1); i <= std::min(cells - 1, cx + 1) && clear; ++i) {
        for (const int s : grid[static_cast<std::size_t>(j * cells + i)]) {
          const Star& o = stars[static_cast<std::size_t>(s)];
          clear = clear && std::hypot(x - o.x, y - o.y) >= kMinSeparationPx;
        }
      }
    }
    if (!clear) continue;
    grid[static_cast<std::size_t>(cy * cells + cx)].push_back(static_cast<int>(stars.size()));
    Star s{x, y, 0, 0, random->uniform(200.0, 2000.0)};
    skyweave::synth::frame_pixel_to_sky(corner, x, y, &s.ra, &s.dec);
    stars.push_back(s);
  }
  return stars;
}

// A frame's source table: the stars its true pointing puts inside it.
std::string write_table(const skyweave::synth::TempDir& dir, int i, const FrameDescription& truth,
                        const std::vector<Star>& stars, double x0, double y0,
                        skyweave::synth::SeededRandom* random) {
  skyweave::synth::TarnTableSpec table;
  table.columns = {{"x"}, {"y"}, {"flux"}, {"delta_x"}, {"delta_y"}};
  const skyweave::WcsPtr wcs = skyweave::synth::frame_wcs(truth);
  const double edge = static_cast<double>(kFramePx) + 0.5;
  for (const Star& s : stars) {
    if (s.x < x0 - 3 || s.x > x0 + edge + 3 || s.y < y0 - 3 || s.y > y0 + edge + 3) continue;
    double x = 0, y = 0;
    if (!skyweave::synth::frame_sky_to_pixel(truth, wcs.get(), s.ra, s.dec, &x, &y)) continue;
    if (x < 0.5 || x > edge || y < 0.5 || y > edge) continue;
    char cells[4][40];
    std::snprintf(cells[0], sizeof cells[0], "%.6f", x + 0.05 * random->gaussian());
    std::snprintf(cells[1], sizeof cells[1], "%.6f", y + 0.05 * random->gaussian());
    std::snprintf(cells[2], sizeof cells[2], "%.2f", s.flux);
    std::snprintf(cells[3], sizeof cells[3], "%.3f", 0.05);
    table.rows.push_back(
        skyweave::synth::TarnRow{cells[0], cells[1], cells[2], cells[3], cells[3]});
  }
  return skyweave::synth::write_tarn_table(dir, "d" + std::to_string(i) + ".tbl", table);
}

// The dither's frames, tables, GRF table and absolute list; the run's
// parameters and names as the command line would give them.
struct FieldSpec {
  int side;   // frames per dither row and column
  int stars;  // stars of the field
  bool sip;   // TAN-SIP headers
};

void write_field(const skyweave::synth::TempDir& dir, const FieldSpec& spec, AimtuneParams* params,
                 AimtuneFiles* files, AimtuneStatus* status) {
  aimtune_init_constants(params, files, status);
  params->max_search_radius = 10.0;
  skyweave::synth::SeededRandom random(44);
  FrameDescription corner;
  corner.nx = corner.ny = kFramePx;
  corner.crpix1 = corner.crpix2 = 1.0;
  const int side = spec.side;
  const double extent = kStepPx * (side - 1) + static_cast<double>(kFramePx);
  const std::vector<Star> stars = place_stars(corner, extent, spec.stars, &random);
  for (int i = 0; i < side * side; ++i) {
    const double x0 = (i % side) * kStepPx, y0 = (i / side) * kStepPx;
    FrameDescription truth = corner;
    truth.crpix1 = truth.crpix2 = std::nan("");
    if (spec.sip) skyweave::synth::set_frame_sip(truth, 3, 1.5, 7, 100 + i);
    skyweave::synth::frame_pixel_to_sky(corner, x0 + (kFramePx + 1) / 2.0,
                                        y0 + (kFramePx + 1) / 2.0, &truth.ra, &truth.dec);
    FrameDescription header = truth;
    header.ra += clipped(&random) / 3600.0 / std::cos(truth.dec * 0.017453292519943295);
    header.dec += clipped(&random) / 3600.0;
    header.crota2 += 0.05 * clipped(&random);
    const std::string name = dir.file("d" + std::to_string(i) + ".fits");
    skyweave::synth::write_frame(name, header);
    files->image_names.push_back(name);
    files->table_names.push_back(write_table(dir, i, truth, stars, x0, y0, &random));
  }
  double ra = 0, dec = 0;
  skyweave::synth::frame_pixel_to_sky(corner, extent / 2, extent / 2, &ra, &dec);
  char grf[600];
  std::snprintf(grf, sizeof grf,
                "\\char A = x\n\\real CRVAL1 = %.10f\n\\real CRVAL2 = %.10f\n"
                "\\real CRPIX1 = %.1f\n\\real CRPIX2 = %.1f\n\\real CROTA2 = 0.0\n"
                "\\real CDELT1 = -%.15f\n\\real CDELT2 = %.15f\n"
                "\\int NAXIS1 = %d\n\\int NAXIS2 = %d\n|a  |\n|int|\n 1  \n",
                ra, dec, extent / 2, extent / 2, 1 / 3600.0, 1 / 3600.0, static_cast<int>(extent),
                static_cast<int>(extent));
  skyweave::synth::write_text_file(dir.file("grf.tbl"), grf);
  std::string list = "| RA | Dec | UncRA | UncDec | Flux_Density |\n";
  for (const Star& s : stars) {
    char line[160];
    std::snprintf(line, sizeof line, "%.10f %.10f 1e-9 1e-9 %.2f\n", s.ra, s.dec, s.flux);
    list += line;
  }
  skyweave::synth::write_text_file(dir.file("abs.lst"), list);
  files->grf_table = dir.file("grf.tbl");
  files->absolute_list = dir.file("abs.lst");
}

// Wall and processor time of the run's stages, each stage counted from the
// end of the one before; a stage named twice adds up.
class StageClock {
 public:
  StageClock() : wall_(std::chrono::steady_clock::now()), cpu_(std::clock()) {}
  void lap(const std::string& stage) {
    const auto wall = std::chrono::steady_clock::now();
    const std::clock_t cpu = std::clock();
    wall_s_[stage] += std::chrono::duration<double>(wall - wall_).count();
    cpu_s_[stage] += static_cast<double>(cpu - cpu_) / CLOCKS_PER_SEC;
    wall_ = wall;
    cpu_ = cpu;
  }
  void report(benchmark::State& state) const {
    double cpu_total = 0.0;
    for (const auto& [stage, s] : wall_s_) state.counters[stage + "_s"] = s;
    for (const auto& [stage, s] : cpu_s_) {
      state.counters[stage + "_cpu_s"] = s;
      cpu_total += s;
    }
    state.counters["run_cpu_s"] = cpu_total;
  }

 private:
  std::chrono::steady_clock::time_point wall_;
  std::clock_t cpu_;
  std::map<std::string, double> wall_s_, cpu_s_;
};

void BM_WholeRun(benchmark::State& state) {
  const FieldSpec spec{static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                       state.range(2) != 0};
  for (auto _ : state) {
    state.PauseTiming();
    skyweave::synth::TempDir dir;
    AimtuneParams params;
    AimtuneFiles files;
    AimtuneStatus status;
    write_field(dir, spec, &params, &files, &status);
    AimtuneImages images;
    AimtuneTable table;
    AimtuneAbsolute absolute;
    AimtuneSolution solution;
    AimtuneMatch match;
    AimtuneSolver solver;
    images.image_count = spec.side * spec.side;
    // The run's own lines go to /dev/null, the benchmark's stay.
    std::fflush(stdout);
    const int saved = dup(1), null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    state.ResumeTiming();
    StageClock clock;
    for (int i = 0; i < images.image_count; ++i) aimtune_read_image(i, files, &images, &status);
    aimtune_read_absolute_list(files, &absolute, &status);
    clock.lap("inputs");
    aimtune_match_sources(params, &images, &files, &solution, &table, &match, &absolute, &status);
    clock.lap("matching");
    // The steps of aimtune_solve_matches, timed one by one.
    aimtune_apriori_weights(params, &images, files, solution, &solver, &status);
    do {
      aimtune_compute_matrix(images, files, solution, &match, &status, &solver);
      clock.lap("matrix");
      if (status.code != 0) break;
      aimtune_compute_tangentshifts(images, files, &solution, &match, &status, &solver);
      clock.lap("solve");
    } while (status.code == 1);
    aimtune_compute_covariance(images, &solution, match, &status, &solver);
    clock.lap("covariance");
    aimtune_source_sepn_qa(params, images, files, solution, match, &status);
    aimtune_refine_sky_coords(images, files, &solution, table, match, &status);
    clock.lap("qa_refined");
    aimtune_output(params, files, &images, &solution, &status, match);
    clock.lap("update");
    state.PauseTiming();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved), close(null);
    if (status.code != 0) {
      state.SkipWithError(("aimtune ended with " + std::to_string(status.code)).c_str());
      break;
    }
    clock.report(state);
    state.counters["pairs"] = match.npairs;
    state.counters["matches"] = static_cast<double>(match.xa.size());
    state.counters["refined"] = match.nrefined;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WholeRun)
    ->Args({32, 28000, 0})
    ->Args({4, 112, 1})
    ->Args({16, 7000, 1})
    ->ArgNames({"side", "stars", "sip"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
