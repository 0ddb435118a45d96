// The rejection road's whole cost: 16 dithered TAN-SIP frames of 256 x 256
// (synthsky's set with 20 single-pixel hits, a step of 160 arcsec between
// frame centres) regridded onto refgrid's grid (780 x 780), then
// every program of the road with the main job's options: tesswarp,
// tesscull, tesspaircull, tessdepth and tessjoin (tessveto's depth map),
// tessveto, tessback, tesssum and the three tessjoin runs of the final
// mosaics. The data and the grid are made once in
// $TMPDIR/skyweave-road-16-256; every iteration runs the road afresh in its
// folder run/, which the last road's outputs are left in (at the same
// paths whatever the build, so that two builds' outputs compare file by
// file).
//
// Counters: every program's processor time (user and system, "<name>_cpu")
// and wall time ("<name>_wall") in seconds per road, the runs of one name
// added, and the road's ("road_cpu", "road_wall"); the megabytes its read
// calls passed ("<name>_MB_read"), against the sizes of its inputs a
// measure of files read more than once.
//
// SKYWEAVE_ROAD_BASE=<folder> adds BM_Road/base, the same road with the
// programs of another build (a build of the code before a change); with
// --benchmark_repetitions=N --benchmark_enable_random_interleaving=true the
// two alternate, so that the machine's load weighs on both alike.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/program_cost.h"
#include "synth/synthsky.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

void write_lines(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path);
  for (const std::string& line : lines) out << line << '\n';
}

std::string stem(const std::string& path) { return fs::path(path).stem().string(); }

// One grid axis from the GRF table's "\ NAXISn = value" line.
int grf_axis(const std::string& grf, const std::string& key) {
  for (const std::string& line : lines_of(grf)) {
    std::istringstream words(line);
    std::string mark, name, equals;
    int value = 0;
    if (words >> mark >> name >> equals >> value && name == key) return value;
  }
  return 0;
}

// The data set and its grid, made once.
struct RoadData {
  std::string dir, grf;
  int tile_x = 0, tile_y = 0;
};

const RoadData& road_data() {
  static const RoadData data = [] {
    RoadData d;
    const char* tmp = std::getenv("TMPDIR");
    d.dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/skyweave-road-16-256";
    d.grf = d.dir + "/grf.tbl";
    if (!fs::exists(d.grf)) {
      SynthSpec spec;
      spec.frames = 16;
      spec.step_arcsec = 160.0;
      spec.hits = 20;
      fs::create_directories(d.dir);
      synth_write_dataset(spec, d.dir);
      run_child(std::string(ROAD_PROGRAMS) + "/refgrid", d.dir,
                {"-i", d.dir + "/frames.tbl", "-o", d.grf + ".part", "-p", "5"});
      fs::rename(d.grf + ".part", d.grf);
    }
    d.tile_x = grf_axis(d.grf, "NAXIS1") / 3;
    d.tile_y = grf_axis(d.grf, "NAXIS2") / 2;
    return d;
  }();
  return data;
}

// The runs of one road, timed program by program.
class Road {
 public:
  Road(const RoadData& data, std::string programs, std::string out)
      : d_(data), programs_(std::move(programs)), out_(std::move(out)) {}

  bool run(const std::string& name, const Args& args) {
    const auto start = std::chrono::steady_clock::now();
    const RunCost cost = run_child(programs_ + "/" + name, out_, args);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    cpu_[name] += cost.cpu_seconds;
    wall_[name] += wall.count();
    read_[name] += 1e-6 * static_cast<double>(cost.read_bytes);
    if (cost.exit_status != 0 && failed_.empty()) failed_ = name;
    return cost.exit_status == 0;
  }

  std::string in(const std::string& name) const { return d_.dir + "/" + name; }
  std::string out(const std::string& name) const { return out_ + "/" + name; }
  std::string tile_x() const { return std::to_string(d_.tile_x); }
  std::string tile_y() const { return std::to_string(d_.tile_y); }
  const RoadData& data() const { return d_; }
  const std::map<std::string, double>& cpu() const { return cpu_; }
  const std::map<std::string, double>& wall() const { return wall_; }
  const std::map<std::string, double>& read() const { return read_; }
  const std::string& failed() const { return failed_; }

 private:
  const RoadData& d_;
  std::string programs_, out_;
  std::map<std::string, double> cpu_, wall_, read_;
  std::string failed_;
};

// The regridding and the outlier maps (tesswarp, tesscull, tesspaircull).
bool outliers(Road* r) {
  const std::string grf = r->data().grf;
  for (const char* dir : {"warp", "cull", "depth", "veto", "back", "sum2", "final"}) {
    fs::create_directories(r->out(dir));
  }
  if (!r->run("tesswarp", {"-id", r->in("frames.lst"), "-iu", r->in("uncs.lst"), "-fi", grf, "-o",
                           r->out("warp/interp"), "-c", "cov", "-g", r->out("warp/geom.tbl")})) {
    return false;
  }
  std::vector<std::string> devs, duals;
  for (const std::string& frame : lines_of(r->in("frames.lst"))) {
    devs.push_back(r->out("cull/" + stem(frame) + "_dev.fits"));
    duals.push_back(r->out("cull/" + stem(frame) + "_dual.fits"));
  }
  write_lines(r->out("cull/devs.lst"), devs);
  write_lines(r->out("cull/duals.lst"), duals);
  return r->run("tesscull", {"-f", grf, "-g", r->out("warp/geom.tbl"), "-u",
                             r->out("warp/interp_uncs.lst"), "-l", r->out("cull/devs.lst"), "-st",
                             "5", "-sb", "100", "-qa", r->out("cull/qa.txt")}) &&
         r->run("tesspaircull", {"-f", grf, "-g", r->out("cull/devs.lst"), "-mi", "1", "-l",
                                 r->out("cull/duals.lst")});
}

// The depth map, the rejection masks and the repair (tessdepth, tessjoin,
// tessveto, tessback).
bool rejection(Road* r) {
  const std::string grf = r->data().grf;
  if (!r->run("tessdepth",
              {"-p", "-f", grf, "-g", r->out("warp/geom.tbl"), "-to", r->out("depth/tiles.tbl"),
               "-tx", r->tile_x(), "-ty", r->tile_y(), "-o", r->out("depth/covg")}) ||
      !r->run("tessjoin",
              {"-f", grf, "-g", r->out("depth/tiles.tbl"), "-o", r->out("depth.fits")}) ||
      !r->run("tessveto", {"-id",
                           r->in("frames.lst"),
                           "-im",
                           r->in("masks.lst"),
                           "-bm",
                           "0",
                           "-io",
                           r->out("cull/devs.lst"),
                           "-dd",
                           r->out("cull/duals.lst"),
                           "-cm",
                           r->out("depth.fits"),
                           "-cl",
                           "2",
                           "-t",
                           "0.5",
                           "-tt",
                           "5",
                           "-tb",
                           "5",
                           "-ro",
                           "-o",
                           r->out("veto/rmask")})) {
    return false;
  }
  std::vector<std::string> rmasks, covs;
  for (const std::string& frame : lines_of(r->in("frames.lst"))) {
    rmasks.push_back(r->out("veto/" + stem(frame) + "_rmask.fits"));
  }
  for (const std::string& line : lines_of(r->out("warp/geom.tbl"))) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (line[0] == '|' || line[0] == '\\' || w.size() < 6) continue;
    covs.push_back(r->out("warp/" + stem(w[5]) + "_cov.fits"));
  }
  write_lines(r->out("veto/rmasks.lst"), rmasks);
  write_lines(r->out("warp/covs.lst"), covs);
  return r->run("tessback",
                {"-id", r->in("frames.lst"), "-ii", r->out("warp/geom.tbl"), "-ci",
                 r->out("warp/covs.lst"), "-ud", r->in("uncs.lst"), "-ui",
                 r->out("warp/interp_uncs.lst"), "-ri", r->out("veto/rmasks.lst"), "-rm", "7", "-o",
                 r->out("back/back"), "-l", r->out("back/frames.lst")});
}

// The final mosaics from the repaired frames (tesssum, tessjoin).
bool final_mosaics(Road* r) {
  const std::string grf = r->data().grf;
  std::vector<std::string> covs, uncs;
  for (const std::string& frame : lines_of(r->out("back/frames.lst"))) {
    covs.push_back(frame.substr(0, frame.size() - 5) + "_covg.fits");
  }
  for (const std::string& unc : lines_of(r->in("uncs.lst"))) {
    uncs.push_back(r->out("back/back_unc_" + fs::path(unc).filename().string()));
  }
  write_lines(r->out("sum2/covs.lst"), covs);
  write_lines(r->out("sum2/uncs.lst"), uncs);
  if (!r->run("tesssum", {"-p",
                          "-f",
                          grf,
                          "-g",
                          r->out("back/frames.lst"),
                          "-u",
                          r->out("sum2/uncs.lst"),
                          "-uu",
                          "-c",
                          r->out("sum2/covs.lst"),
                          "-tu",
                          r->out("sum2/unc_tiles.lst"),
                          "-to",
                          r->out("sum2/tiles.tbl"),
                          "-ti",
                          r->out("sum2/tiles.map"),
                          "-tx",
                          r->tile_x(),
                          "-ty",
                          r->tile_y(),
                          "-o",
                          r->out("sum2/mosaic")})) {
    return false;
  }
  std::vector<std::string> cov_tiles;
  for (const std::string& tile : lines_of(r->out("sum2/mosaic_Tiles_List"))) {
    cov_tiles.push_back(tile.substr(0, tile.size() - 11) + "_Cov.fits");
  }
  write_lines(r->out("sum2/cov_tiles.lst"), cov_tiles);
  return r->run("tessjoin", {"-f", grf, "-g", r->out("sum2/tiles.tbl"), "-c",
                             r->out("sum2/cov_tiles.lst"), "-o", r->out("final/mosaic.fits")}) &&
         r->run("tessjoin", {"-f", grf, "-g", r->out("sum2/cov_tiles.lst"), "-o",
                             r->out("final/mosaic_cov.fits")}) &&
         r->run("tessjoin", {"-f", grf, "-g", r->out("sum2/unc_tiles.lst"), "-o",
                             r->out("final/mosaic_unc.fits")});
}

void add_counters(benchmark::State& state, const std::map<std::string, double>& figures,
                  const std::string& suffix) {
  double road = 0.0;
  for (const auto& [name, seconds] : figures) {
    state.counters[name + suffix] = benchmark::Counter(seconds, benchmark::Counter::kAvgIterations);
    road += seconds;
  }
  state.counters["road" + suffix] = benchmark::Counter(road, benchmark::Counter::kAvgIterations);
}

void BM_Road(benchmark::State& state, const std::string& programs) {
  const RoadData& data = road_data();
  std::map<std::string, double> cpu, wall, read;
  for (auto _ : state) {
    const std::string folder = data.dir + "/run";
    fs::remove_all(folder);
    fs::create_directories(folder);
    Road road(data, programs, folder);
    if (!outliers(&road) || !rejection(&road) || !final_mosaics(&road)) {
      state.SkipWithError((road.failed() + " failed").c_str());
      break;
    }
    for (const auto& [name, seconds] : road.cpu()) cpu[name] += seconds;
    for (const auto& [name, seconds] : road.wall()) wall[name] += seconds;
    for (const auto& [name, megabytes] : road.read()) read[name] += megabytes;
  }
  add_counters(state, cpu, "_cpu");
  add_counters(state, wall, "_wall");
  add_counters(state, read, "_MB_read");
}
void add_road(const char* name, const std::string& programs) {
  benchmark::RegisterBenchmark(name, BM_Road, programs)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(3);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  add_road("BM_Road", ROAD_PROGRAMS);
  const char* base = std::getenv("SKYWEAVE_ROAD_BASE");
  if (base != nullptr && *base != '\0') add_road("BM_Road/base", base);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
