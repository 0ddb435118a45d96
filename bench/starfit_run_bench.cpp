// starfit's whole runs on one synthetic field: 1000 isolated stars seen in
// 20 dithered 512 x 512 TAN-SIP frames, written once into a cache folder
// ($TMPDIR/skyweave-starfit-run-1000-20-512) with its image and sigma
// lists of the first 5, 10 or 20 frames, the PRF, the GRF, the detection
// tables, a 10^5-line detection map for each of those lists and a tile map
// of 16 tiles.
//
// Every run is the program's own code, run in a forked child (files
// included: every input read, the point-source table written), so that
// the child's FITS-open counter can be read back; the child's processor
// time comes from its resource usage.
//
// BM_Run/<depth>/<FitX>/<Max_Number_PS>: "image_list" mode on the frames
// of the depth's list. BM_RunWithMap/<depth>: the same with the 10^5-line
// detection map and an output detection map; the map's access (open, line
// index, every line checked, per detection its line located and read) and
// the output map's growth are timed beside the run, in this process, and
// reported with their share of the run (processor times both).
// BM_RunTileMap/<sorted>: "tile_map" mode, five frames a tile, with the
// detections sorted by tile (1) or shuffled (0).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pixcore/file.h"
#include "pixcore/list_element.h"
#include "pixcore/object.h"
#include "starfit/common/buffer_file.h"
#include "starfit/map_file.h"
#include "starfit/starfit_run.h"
#include "synth/seeded_random.h"
#include "synth/starfit_field.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

namespace {

using skyweave::synth::DetectionRow;
using skyweave::synth::NamelistItems;

constexpr int kFrames = 20;
constexpr int kMapLines = 100000;
constexpr int kTileSide = 4;   // tiles per GRF axis
constexpr int kTileDepth = 5;  // frames per tile in the tile map
const int kDepths[] = {5, 10, 20};

skyweave::synth::StarfitFieldSpec field_spec() {
  skyweave::synth::StarfitFieldSpec spec;
  spec.stars = 1000;
  spec.frames = kFrames;
  spec.nx = spec.ny = 512;
  spec.grf_size = 560;
  spec.field_half_px = 200.0;  // inside every frame whatever its dither and twist
  spec.min_separation_px = 10.0;
  return spec;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

int tile_of(const DetectionRow& r, long grf_size) {
  const double side = static_cast<double>(grf_size) / kTileSide;
  const int i = std::min(kTileSide - 1, static_cast<int>((r.x - 0.5) / side));
  const int j = std::min(kTileSide - 1, static_cast<int>((r.y - 0.5) / side));
  return j * kTileSide + i + 1;
}

// The detection map of the depth's list: a line per detection with the
// frames among the first `depth` that contain it, then lines for detection
// ids the table lacks, up to kMapLines lines.
void write_detection_map(const skyweave::synth::StarfitField& field,
                         const std::vector<DetectionRow>& rows, int depth,
                         const std::string& path) {
  std::string text =
      "a detection map for the whole-run benchmark\nDetection#,Tile#,#Images,Image_indices\n";
  for (const DetectionRow& r : rows) {
    std::vector<int> frames = skyweave::synth::field_frames_containing(field, r.x, r.y, 2);
    frames.erase(std::remove_if(frames.begin(), frames.end(), [&](int f) { return f >= depth; }),
                 frames.end());
    text += std::to_string(r.srcid) + ",1," + std::to_string(frames.size());
    for (int f : frames) text += "," + std::to_string(f + 1);
    text += "\n";
  }
  for (int id = static_cast<int>(rows.size()) + 1; id <= kMapLines; ++id) {
    text += std::to_string(id) + ",1,4,1,2,3,4\n";
  }
  skyweave::synth::write_text_file(path, text);
}

// The tile map: tile k touched by kTileDepth frames from frame k on.
void write_tile_map(const std::string& path) {
  std::string text = "a tile map for the whole-run benchmark\nTile#,#Images,Image_indices\n";
  for (int tile = 1; tile <= kTileSide * kTileSide; ++tile) {
    text += std::to_string(tile) + "," + std::to_string(kTileDepth);
    for (int j = 0; j < kTileDepth; ++j) text += "," + std::to_string((tile - 1 + j) % kFrames + 1);
    text += "\n";
  }
  skyweave::synth::write_text_file(path, text);
}

void write_tables(const skyweave::synth::TempDir& dir, const skyweave::synth::StarfitField& field) {
  for (int depth : kDepths) {
    const auto first = [&](const std::vector<std::string>& all) {
      return std::vector<std::string>(all.begin(), all.begin() + depth);
    };
    skyweave::synth::write_list_file(dir.file("images_" + std::to_string(depth) + ".lst"),
                                     first(field.frame_paths));
    skyweave::synth::write_list_file(dir.file("sigmas_" + std::to_string(depth) + ".lst"),
                                     first(field.sigma_paths));
  }
  std::vector<DetectionRow> rows = skyweave::synth::field_detections(field);
  skyweave::synth::write_detection_table(dir, "detections.tbl", rows);
  for (int depth : kDepths) {
    write_detection_map(field, rows, depth,
                        dir.file("detections_" + std::to_string(depth) + ".map"));
  }
  write_tile_map(dir.file("tiles.map"));
  for (DetectionRow& r : rows) r.tile = tile_of(r, field.grf.nx);
  std::vector<DetectionRow> shuffled = rows;
  skyweave::synth::SeededRandom random(17);
  for (size_t i = shuffled.size() - 1; i > 0; --i) {
    std::swap(shuffled[i], shuffled[static_cast<size_t>(random.uniform(0.0, i + 1.0)) % (i + 1)]);
  }
  skyweave::synth::write_detection_table(dir, "detections_shuffled.tbl", shuffled);
  std::stable_sort(rows.begin(), rows.end(),
                   [](const DetectionRow& a, const DetectionRow& b) { return a.tile < b.tile; });
  skyweave::synth::write_detection_table(dir, "detections_by_tile.tbl", rows);
}

// The cache folder, written (beside it, then renamed) when it is not there.
const std::string& field_dir() {
  static const std::string base = [] {
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                            "/skyweave-starfit-run-1000-20-512";
    if (std::filesystem::exists(dir + "/complete")) return dir;
    std::filesystem::remove_all(dir);
    skyweave::synth::TempDir building;
    const skyweave::synth::StarfitField field =
        skyweave::synth::write_starfit_field(building, field_spec());
    write_tables(building, field);
    // The lists and the PRF map name the folder they were written in.
    for (const auto& entry : std::filesystem::directory_iterator(building.path())) {
      const std::string path = entry.path().string();
      if (path.size() > 4 && path.compare(path.size() - 4, 4, ".lst") == 0) {
        skyweave::synth::write_text_file(path, replaced(read_file(path), building.path(), dir));
      }
    }
    const std::string prf_map = building.file("field_prfmap.tbl");
    skyweave::synth::write_text_file(prf_map, replaced(read_file(prf_map), building.path(), dir));
    skyweave::synth::write_text_file(building.file("complete"), "");
    std::error_code taken;
    std::filesystem::rename(building.path(), dir, taken);  // another process may have been first
    return dir;
  }();
  return base;
}

std::string in_field(const std::string& name) { return field_dir() + "/" + name; }

NamelistItems run_items(int depth, int fit_area, int max_ps, const std::string& detections) {
  const std::string d = std::to_string(depth);
  return {{"ImageListName", in_field("images_" + d + ".lst")},
          {"SigmaFilenameList", in_field("sigmas_" + d + ".lst")},
          {"InDetectList", in_field(detections)},
          {"InputType", "image_list"},
          {"PRF_Map", in_field("field_prfmap.tbl")},
          {"PRF_ResampleX_Factor", "10"},
          {"PRF_ResampleY_Factor", "10"},
          {"Ancillary_File_Path", SKYWEAVE_ANCILLARY_DIR},
          {"GRF_Filename", in_field("field_grf.fits")},
          {"Fitting_Area_X", std::to_string(fit_area)},
          {"Fitting_Area_Y", std::to_string(fit_area)},
          {"Max_Number_PS", std::to_string(max_ps)}};
}

struct ChildRun {
  double wall_s = 0.0, cpu_s = 0.0;
  long long fits_opens = -1;
  int exit_status = -1;
};

// One starfit run in a forked child with its output discarded; the child
// passes its FITS-open count back through a pipe.
ChildRun run_in_child(const std::string& cwd, const std::string& namelist) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
    if (chdir(cwd.c_str()) != 0) _exit(127);
    // The benchmarks before this one lend the class library namelist texts
    // of their own; the run sets up its own, and must not free theirs.
    pixcore::object::Buffer = nullptr;
    pixcore::object::Argc = 0;
    pixcore::object::Argv = nullptr;
    std::string words[] = {"starfit", "-n", namelist};
    char* argv[] = {words[0].data(), words[1].data(), words[2].data(), nullptr};
    const int status = starfit::starfit_main(3, argv);
    const long long opens = pixcore::io_counters().fits_opens;
    if (write(pipe_fds[1], &opens, sizeof opens) != sizeof opens) _exit(126);
    std::fflush(nullptr);
    _exit(status);
  }
  close(pipe_fds[1]);
  ChildRun run;
  if (read(pipe_fds[0], &run.fits_opens, sizeof run.fits_opens) != sizeof run.fits_opens) {
    run.fits_opens = -1;
  }
  close(pipe_fds[0]);
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  run.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cpu_s = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
              1e-6 * (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Runs `items` once per iteration (wall time set by hand) and reports
// detections_per_second, the run's processor time and FITS opens.
ChildRun timed_runs(benchmark::State& state, NamelistItems items) {
  skyweave::synth::TempDir out;
  items.push_back({"OutExtractList", out.file("sources.tbl")});
  skyweave::synth::write_text_file(out.file("starfit.nl"),
                                   skyweave::synth::class_namelist("STARFIT", items));
  ChildRun run;
  double cpu = 0.0, wall = 0.0;
  for (auto _ : state) {
    run = run_in_child(out.path(), out.file("starfit.nl"));
    if (run.exit_status != 0) state.SkipWithError("the run failed");
    state.SetIterationTime(run.wall_s);
    cpu += run.cpu_s;
    wall += run.wall_s;
  }
  const double n = static_cast<double>(state.iterations());
  const double detections = 1000.0;
  state.counters["detections_per_second"] = detections * n / wall;
  state.counters["cpu_detections_per_second"] = detections * n / cpu;
  state.counters["run_cpu_s"] = cpu / n;
  state.counters["fits_opens"] = static_cast<double>(run.fits_opens);
  return run;
}

void BM_Run(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  timed_runs(state, run_items(depth, static_cast<int>(state.range(1)),
                              static_cast<int>(state.range(2)), "detections.tbl"));
}
BENCHMARK(BM_Run)
    ->Args({5, 5, 1})
    ->Args({10, 5, 1})
    ->Args({20, 5, 1})
    ->Args({5, 7, 1})
    ->Args({5, 5, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

char const* kMapDescriptor[] = {"TilelinkFilename", "detmap", "SFTDMAP"};
char const* kOutMapDescriptor[] = {"OutTilelinkFilename", "outmap", "SFTOMAP"};

// This process's processor time [s]: the side measurements compare with
// the run's processor time, which the machine's load disturbs less than
// wall time.
double cpu_now() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// What the run's map access costs [s]: the map opened, its lines indexed
// and every line checked as the run does, then per detection its line
// located and its numbers and frame numbers read, as the handle reads them.
double map_access_seconds(const std::string& name, int depth, int detections) {
  const double start = cpu_now();
  starfit::MapFile map(kMapDescriptor, pixcore::kOptionalQuiet);
  map.filename->set_value(in_field(name).c_str());
  map.Open("r");
  map.Read();
  map.image_count = depth;
  if (!map.CheckAllLines()) return -1.0;
  long long frames_read = 0;
  int frames[kFrames];
  for (int d = 0; d < detections; ++d) {
    const int line = map.LocateLine(d, d + 1);
    int tile = 0, detection = 0, count = 0;
    if (line < 0 || map.GetNumbers(line, &tile, &detection, &count) != 0) return -1.0;
    frames_read += map.GetImageNumbers(line, frames, kFrames);
  }
  map.Close();
  benchmark::DoNotOptimize(frames_read);
  return cpu_now() - start;
}

// The output detection map's growth [s]: a line per detection appended
// from the run's starting capacity on.
double buffer_growth_seconds(int depth, int detections) {
  const double start = cpu_now();
  starfit::BufferFile out(kOutMapDescriptor, starfit::BufferFile::kDefaultCapacity,
                          pixcore::kOptionalQuiet);
  std::string frames;
  for (int f = 1; f <= depth; ++f) frames += "," + std::to_string(f);
  for (int d = 1; d <= detections; ++d) {
    const std::string line =
        std::to_string(d) + ",1,123.4567,234.5678,1," + std::to_string(depth) + frames + "\n";
    out.Append(line.c_str());
  }
  benchmark::DoNotOptimize(out.used());
  return cpu_now() - start;
}

void BM_RunWithMap(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  const std::string map = "detections_" + std::to_string(depth) + ".map";
  NamelistItems items = run_items(depth, 5, 1, "detections.tbl");
  items.push_back({"TilelinkFilename", in_field(map)});
  items.push_back({"OutTilelinkFilename", "out.map"});
  timed_runs(state, items);
  constexpr int kDetections = 1000;
  double access = 0.0, growth = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double once = map_access_seconds(map, depth, kDetections);
    if (once < 0.0) state.SkipWithError("the map could not be read");
    access += once / 3.0;
    growth += buffer_growth_seconds(depth, kDetections) / 3.0;
  }
  const double run_cpu_s = state.counters["run_cpu_s"];
  state.counters["map_access_ms"] = 1e3 * access;
  state.counters["buffer_growth_ms"] = 1e3 * growth;
  state.counters["map_share_pct"] = 100.0 * (access + growth) / run_cpu_s;
}
BENCHMARK(BM_RunWithMap)
    ->Arg(5)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

void BM_RunTileMap(benchmark::State& state) {
  const bool sorted = state.range(0) != 0;
  NamelistItems items =
      run_items(kFrames, 5, 1, sorted ? "detections_by_tile.tbl" : "detections_shuffled.tbl");
  for (auto& item : items) {
    if (item.first == "InputType") item.second = "tile_map";
  }
  items.push_back({"TileMapFilename", in_field("tiles.map")});
  timed_runs(state, items);
}
BENCHMARK(BM_RunTileMap)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace
