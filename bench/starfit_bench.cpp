// starfit's speed. BM_PrfLookup/<regions>: getArray at scattered detector
// positions with one PRF over the whole detector, or 16 PRFs each on one
// tile of a 4 x 4 grid (the last PRF the furthest scan). BM_ReadPrf: a
// 301 x 301 PRF table read from its map and image and normalised.
// BM_GroupUserList: 10^5 user positions over a square degree sorted and
// every neighbour group searched (Angular_Distance 2"). BM_WriteTable: a
// point-source table of 10^6 recorded rows, every optional column in,
// written whole (header, statistics, rows); items are rows. BM_MapRead:
// every line of a 10^5-line detection map read by number, its leading
// numbers and frame numbers parsed; items are lines.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "pixcore/file.h"
#include "pixcore/list_element.h"
#include "pixcore/object.h"
#include "pixcore/status.h"
#include "starfit/common/prf_table.h"
#include "starfit/descriptors.h"
#include "starfit/fitting.h"
#include "starfit/map_file.h"
#include "starfit/point_source.h"
#include "starfit/point_source_table.h"
#include "starfit/prf_readers.h"
#include "starfit/run_state.h"
#include "starfit/twoplane_transformation.h"
#include "starfit/user_list.h"
#include "synth/fits_frames.h"
#include "synth/prf_maps.h"
#include "synth/seeded_random.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

namespace {

using skyweave::synth::PrfMapRow;
using skyweave::synth::TempDir;

constexpr int kDetector = 1024;

// One directory shared by the benchmarks below, so file names must differ between them, as
// lookup1, lookup16 and read do.
skyweave::synth::TempDir& bench_dir() {
  static TempDir dir;
  return dir;
}

// A Gaussian PRF image of n x n samples.
std::string prf_image(const std::string& name, int n) {
  skyweave::synth::FrameDescription prf;
  prf.nx = prf.ny = n;
  prf.background = 1e-4;
  // The centre is counted from 1: n = 25 gives 13, the middle sample. The last value grows with n,
  // so the star keeps its proportions in a larger image.
  prf.stars = {{(n + 1) / 2.0, (n + 1) / 2.0, 1.0, n / 12.0}};
  const std::string path = bench_dir().file(name);
  skyweave::synth::write_frame(path, prf);
  return path;
}

// A map of `tiles` x `tiles` regions over the detector, PRF k on tile k.
std::string prf_map(const std::string& name, int tiles, int n) {
  // Integer division: 1024 / 4 = 256. A tile count that does not divide 1024 would leave a strip
  // of the detector without a PRF.
  const int side = kDetector / tiles;
  std::vector<std::string> keys = {"\\int Number_PRF = " + std::to_string(tiles * tiles),
                                   "\\int ImageX = " + std::to_string(kDetector),
                                   "\\int ImageY = " + std::to_string(kDetector)};
  std::vector<PrfMapRow> rows;
  // A single image file stands behind all the PRF numbers, so the regions differ in position and
  // not in content.
  const std::string image = prf_image(name + ".fits", n);
  for (int k = 0; k < tiles * tiles; ++k) {
    keys.push_back("\\char PRF_Filename_" + std::to_string(k + 1) + " = " + image);
    // Numbers and positions start at 1, and k runs along x first: with 4 tiles, k = 6 is column 2,
    // row 1, giving PRF 7 starting at (513, 257).
    rows.push_back({k + 1, side, side, (k % tiles) * side + 1, (k / tiles) * side + 1});
  }
  return skyweave::synth::write_prf_map(bench_dir(), name + ".tbl", keys, rows);
}

// The class library's namelist section and command line for the readers.
class Parameters {
 public:
  explicit Parameters(const std::string& text) : text_(text) {
    // The library's globals are pointed at this object's own members, so it must stay alive, and
    // stay in place, for as long as the library may read them. Constructing another Parameters
    // replaces the settings.
    pixcore::object::Buffer = text_.data();
    pixcore::object::Argc = 4;
    pixcore::object::Argv = argv_;
  }
  Parameters(const std::string& map, int factor)
      : Parameters("\n PRF_Map = " + map + ",\n PRF_ResampleX_Factor = " + std::to_string(factor) +
                   ",\n PRF_ResampleY_Factor = " + std::to_string(factor)) {}

 private:
  std::string text_;
  // Writable arrays, since Argv takes non-const pointers and string literals do not convert to
  // those. They are declared before argv_, which holds their addresses.
  char program_[8] = "starfit";
  char option_[3] = "-n";
  char file_[3] = "nl";
  char radec_[7] = "-radec";
  char* argv_[5] = {program_, option_, file_, radec_, nullptr};
};

std::unique_ptr<starfit::PRF_ARRAY> load(const std::string& map, int factor) {
  // Lives until the return, so Parse and Read_PRF both have to run inside this function. Later
  // code that reads parameters needs a Parameters of its own.
  Parameters parameters(map, factor);
  auto table = std::make_unique<starfit::PRF_ARRAY>(
      starfit::PRFResampleXLabel, starfit::PRFResampleYLabel, starfit::NormalizationRadiusLabel,
      pixcore::kOptionalFatal);
  table->Parse();
  starfit::Read_PRF(*table);
  return table;
}

void BM_PrfLookup(benchmark::State& state) {
  const int regions = static_cast<int>(state.range(0));
  // Any argument other than 1 gives the 4 x 4 grid, so 1 and 16 are the values that match the
  // benchmark's name.
  const int tiles = regions == 1 ? 1 : 4;
  auto table = load(prf_map("lookup" + std::to_string(regions), tiles, 25), 5);
  skyweave::synth::SeededRandom random(7);
  // Holds 1024 positions as x, y pairs. The index moves by 2 and wraps from 2046 to 0, so i + 1
  // never passes 2047.
  std::vector<double> xy(2048);
  for (double& v : xy) v = random.uniform(0.0, kDetector);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(table->getArray(xy[i], xy[i + 1]));
    i = (i + 2) & 2047;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrfLookup)->Arg(1)->Arg(16);

void BM_ReadPrf(benchmark::State& state) {
  const std::string map = prf_map("read", 1, 301);
  for (auto _ : state) {
    // The map and image files are written before the loop; each iteration times parsing, reading,
    // one lookup and the freeing of the table.
    auto table = load(map, 5);
    benchmark::DoNotOptimize(table->getArray(1.0, 1.0));
  }
}
BENCHMARK(BM_ReadPrf)->Unit(benchmark::kMillisecond);

void BM_GroupUserList(benchmark::State& state) {
  const int n = 100000;
  // At 100,000 positions over a square degree, a circle of 2" radius holds about 0.1 others on
  // average, so the searches mostly meet sparse neighbourhoods.
  const double distance = 2.0;
  skyweave::synth::SeededRandom random(31);
  std::vector<double> ra(n), dec(n);
  for (int i = 0; i < n; ++i) {
    ra[i] = random.uniform(150.0, 151.0);
    dec[i] = random.uniform(2.0, 3.0);
  }
  for (auto _ : state) {
    // Sorted afresh in each iteration, so the time covers the sort as well as the searches.
    // Summing the group sizes gives the searches a result that is used.
    const starfit::UserListOrder order = starfit::SortUserList(ra.data(), dec.data(), n, distance);
    size_t members = 0;
    for (int r = 0; r < n; ++r) {
      members += starfit::FindUserGroup(order, ra.data(), dec.data(), r, distance).size();
    }
    benchmark::DoNotOptimize(members);
  }
}
BENCHMARK(BM_GroupUserList)->Unit(benchmark::kMillisecond);

// A table of n rows of fitted single sources, every column in and the sky
// columns filled.
std::unique_ptr<starfit::MyTableOutputList> recorded_table(int n) {
  pixcore::object::Stat.SetProgramKeywords("SFTPROC", "STARFIT", "Point Source Estimation", "SFT",
                                           5.5, starfit::LogLabel, starfit::AncillaryLabel);
  skyweave::synth::FrameDescription grf;
  // Matches the range of 1 to 4096 from which the source positions are drawn below.
  grf.nx = grf.ny = 4096;
  skyweave::synth::write_frame(bench_dir().file("grf.fits"), grf);
  // Static, so the text behind the library's Buffer outlives this function; the caller goes on
  // using the table after the return.
  static Parameters parameters("\n OutExtractList = " + bench_dir().file("sources.tbl") +
                               ",\n GRF_Filename = " + bench_dir().file("grf.fits"));
  starfit::MAX_N_Images = starfit::N_Images = 1;
  auto table = std::make_unique<starfit::MyTableOutputList>(
      starfit::OutExtractLabel, starfit::OutputRaDecLabel, starfit::RhoMaxLabel, pixcore::kRequired,
      starfit::kOutColumns, starfit::OUT_COLUMN_LABEL, starfit::OUT_COLUMN_DATATYPE);
  table->Parse();
  table->background_switch = table->ps_chi2_switch = table->fit_area_switch = 1;
  table->badim_switch = table->snr_switch = 1;
  pixcore::object::Stat.debug = 1;
  pixcore::ListElement<int> max_cell(starfit::MaxNumberPSLabel);
  // One source per fit, so n calls of RecordResult make n rows.
  max_cell.set_value(1);
  table->MyAllocate(&max_cell, n);
  starfit::TwoPlane_Transformation geometry(starfit::UseRefinedPointingLabel, 1);
  geometry.InitializeGRF(starfit::GRFLabel);
  // geometry ends with this function, so the table is given what CopyGRF returns.
  table->SetGRF(geometry.CopyGRF());
  // fit and source are reused for all rows: what is set before the loop holds throughout, and the
  // rest is overwritten before each RecordResult.
  starfit::Fitting fit;
  fit.status = 1;
  fit.Background_Fit = 1;
  starfit::PointSource source;
  skyweave::synth::SeededRandom random(5);
  for (int r = 0; r < n; ++r) {
    source.detection_id = r + 1;
    source.position = starfit::TwoDPoint(random.uniform(1, 4096), random.uniform(1, 4096));
    source.previous_position =
        starfit::TwoDPoint(random.uniform(0.01, 0.3), random.uniform(0.01, 0.3));
    source.cross_uncertainty = random.uniform(-0.05, 0.05);
    source.flux = random.uniform(-100, 1e5);
    source.previous_flux = random.uniform(1, 100);
    fit.reduced_chi2 = random.uniform(0.5, 3);
    fit.nfunk = r % 5000;
    fit.dof = 80;
    fit.prf_portion = random.uniform(0.5, 1);
    table->RecordResult(&source, fit, 0);
    // Set directly by row number, after RecordResult has added the row; r matches because the
    // table started empty and gains one row a pass.
    table->fset(static_cast<float>(random.uniform(-5, 2000)), starfit::MyTableOutputList::kSNR, r);
  }
  // The sky columns and then the statistics come after the loop, once all rows and the GRF are in
  // place.
  table->ComputeRA_Dec(starfit::RhoMaxLabel);
  pixcore::File qa(starfit::QaLabel, pixcore::kOptionalQuiet);
  table->AddStats(qa);
  return table;
}

void BM_WriteTable(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  // Recording happens once, outside the timing; the loop then writes the same rows over the same
  // file.
  auto table = recorded_table(n);
  for (auto _ : state) {
    table->Open("w");
    table->WriteAll();
    table->Close();
  }
  state.SetItemsProcessed(state.iterations() * n);
  // The name has to match the OutExtractList given in recorded_table.
  std::remove(bench_dir().file("sources.tbl").c_str());
}
BENCHMARK(BM_WriteTable)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

char const* kBenchMapDescriptor[] = {"TilelinkFilename", "detmap", "SFTDMAP"};

void BM_MapRead(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::string text = "Detection map\n Image_List = a.lst\nDetection#,Tile#,#Images,Image_indices\n";
  for (int i = 1; i <= n; ++i) {
    const int first = i % 90 + 1;
    text += std::to_string(i) + ",1,4," + std::to_string(first) + "," + std::to_string(first + 3) +
            "," + std::to_string(first + 6) + "," + std::to_string(first + 9) + "\n";
  }
  const std::string path = bench_dir().file("detections.map");
  skyweave::synth::write_text_file(path, text);
  starfit::MapFile map(kBenchMapDescriptor, pixcore::kOptionalQuiet);
  // The path is set directly, so the benchmark does not rely on a namelist or option for it.
  map.filename->set_value(path.c_str());
  map.Open("r");
  map.Read();
  map.image_count = 100;
  long long frames_read = 0;
  for (auto _ : state) {
    // Room for 8 numbers where each line lists 4; the same 8 is passed as the limit and has to
    // follow the array's size.
    int frames[8];
    for (int line = 0; line < map.NumberUsefulLines(); ++line) {
      frames_read += map.GetImageNumbers(line, frames, 8);
    }
  }
  benchmark::DoNotOptimize(frames_read);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MapRead)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
