/*
 * Builds a synthetic star field, carries it through the mosaic programs and runs starfit on what
 * they leave behind. The Road constructor writes the frames, warps them, adds them up into tiles
 * and mosaics, writes a detection table and has tilelink map it. Each step reads paths, lists or
 * tables that earlier steps stored in the Road or in its temporary folder, so the steps can't be
 * reordered. Tests then get parameters from starfit_items and pass them to one of two runners, one
 * starting the program and the other calling its main function in a forked child.
 */
#include "starfit/tests/starfit_road.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "pixcore/file.h"
#include "starfit/starfit_run.h"
#include "synth/detection_list.h"
#include "synth/synthsky.h"
#include "tests/support/tables/tarn_readback.h"
#include "tests/support/warp_outputs.h"

namespace starfit_road {

namespace {

using skyweave::synth::DetectionRow;
using skyweave::synth::FrameDescription;
using skyweave::testing::ProgramResult;

// Passed to both tilelink and starfit, so the two work from the same ancillary folder.
const std::string kAncillary = SKYWEAVE_ANCILLARY_DIR;
constexpr double kSnrMin = 30.0, kSnrMax = 1000.0;

// Without a slash, rfind gives npos and npos + 1 wraps to 0, so a bare name comes back whole.
std::string base_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }
// Cuts at the last dot only: "a.b.fits" gives "a.b", and a name without a dot is returned
// unchanged.
std::string stem(const std::string& name) { return name.substr(0, name.rfind('.')); }

// The flux of a star of signal-to-noise `snr` over all frames: the
// optimal (matched-filter) estimate of a Gaussian of width sigma in white
// noise has 1 / var = frames / (4 pi sigma^2 noise^2).
double flux_at_snr(const skyweave::synth::StarfitFieldSpec& spec, double snr) {
  // With the road's 8 frames and sigma of 1.6 px this is 8 / 32.17 = 0.249, whose root is 0.499. A
  // star of signal-to-noise 30 therefore gets a flux of about 60.2 times the noise of a pixel, and
  // one of 1000 about 2005 times.
  const double info = spec.frames / (4.0 * M_PI * spec.sigma_px * spec.sigma_px);
  return snr * spec.noise_sigma / std::sqrt(info);
}

skyweave::synth::StarfitFieldSpec road_spec() {
  skyweave::synth::StarfitFieldSpec s;
  s.stars = 150;
  s.frames = 8;
  s.nx = s.ny = 256;
  s.grf_size = 280;
  s.sigma_px = 1.6;
  s.field_half_px = 105.0;
  s.min_separation_px = 8.0;
  s.prf_samples = 141;
  s.log_uniform_flux = true;
  // flux_at_snr reads frames, sigma_px and noise_sigma from the spec, so both flux limits must be
  // set after those fields. A change to the frame count or the width then moves the limits along
  // and keeps the signal-to-noise range at 30 to 1000.
  s.flux_min = flux_at_snr(s, kSnrMin);
  s.flux_max = flux_at_snr(s, kSnrMax);
  s.edit = [](int, FrameDescription& f) {
    f.extra_cards.push_back(skyweave::synth::fits_card("BUNIT", "MJy/sr"));
  };
  return s;
}

void expect_run(const ProgramResult& r, const std::string& what) {
  // EXPECT lets the road go on after a failed program, so later steps may fail as a consequence;
  // the first failure reported is the one to look at. The output is cut to 4000 characters to keep
  // the message readable.
  EXPECT_EQ(r.exit_status, 0) << what << "\n" << r.output.substr(0, 4000);
}

// refgrid's GRF as a frame description, from its table.
FrameDescription grf_of(const std::string& table) {
  // The at() calls below throw std::out_of_range when the table lacks a keyword, which stops the
  // road's construction instead of leaving a half-filled grid.
  const auto grf = skyweave::testing::read_tarn_keywords(table);
  FrameDescription g;
  g.form = skyweave::synth::LinearForm::kCdeltCrota;
  g.nx = std::stol(grf.at("NAXIS1"));
  g.ny = std::stol(grf.at("NAXIS2"));
  g.ra = std::stod(grf.at("CRVAL1"));
  g.dec = std::stod(grf.at("CRVAL2"));
  g.crpix1 = std::stod(grf.at("CRPIX1"));
  g.crpix2 = std::stod(grf.at("CRPIX2"));
  g.cdelt1 = std::stod(grf.at("CDELT1"));
  g.cdelt2 = std::stod(grf.at("CDELT2"));
  g.crota2 = std::stod(grf.at("CROTA2"));
  return g;
}

// A list of tile names with "_Image.fits" turned into `suffix`.
std::string renamed_list(const std::string& tiles_list, const std::string& suffix) {
  std::string out;
  for (const std::string& line : skyweave::synth::masked_date_lines(tiles_list)) {
    // Drops the last 11 characters by length, without checking what they are, so each line must
    // really end in "_Image.fits". For example, "x_Image.fits" with the suffix "_Unc.fits" becomes
    // "x_Unc.fits".
    out += line.substr(0, line.size() - std::string("_Image.fits").size()) + suffix + "\n";
  }
  return out;
}

// starfit's form of a tile list: "<tile> <path>" per line, from a list
// of names relative to `dir`.
std::string numbered_list(const skyweave::synth::TempDir& dir, const std::string& names) {
  std::string out;
  // Tile numbers are simply positions in the list, counted from 1, so the list must be in tile
  // order with no tile left out.
  int k = 0;
  for (const std::string& line : skyweave::synth::masked_date_lines(names)) {
    out += std::to_string(++k) + " " + dir.file(line) + "\n";
  }
  return out;
}

// The number of frames on each data line of a tile map ("tile,n,f1,...").
std::vector<int> tile_frame_counts(const std::string& path) {
  std::vector<int> counts;
  std::istringstream in(skyweave::synth::read_text_file(path));
  std::string line;
  while (std::getline(in, line)) {
    int tile = 0, n = 0;
    // Skips header lines and others that don't start with two integers, and tile numbers below 1,
    // which would give a negative index.
    if (std::sscanf(line.c_str(), "%d,%d", &tile, &n) != 2 || tile < 1) continue;
    // Grows the vector but never shrinks it, so lines may come in any tile order and tiles without
    // a line count as 0. If "3,5,..." comes first, the result is {0, 0, 5}, and a later "1,4,..."
    // makes it {4, 0, 5}.
    counts.resize(std::max<size_t>(counts.size(), static_cast<size_t>(tile)), 0);
    counts[static_cast<size_t>(tile - 1)] = n;
  }
  return counts;
}

// The two stars closest to each other.
std::pair<int, int> closest_pair(const skyweave::synth::StarfitField& field) {
  // Also the answer when the field has fewer than two stars, so callers need at least two.
  std::pair<int, int> best{0, 1};
  double best_d = 1e300;
  for (size_t i = 0; i < field.stars.size(); ++i) {
    for (size_t j = i + 1; j < field.stars.size(); ++j) {
      const double d = std::hypot(field.stars[i].grf_x - field.stars[j].grf_x,
                                  field.stars[i].grf_y - field.stars[j].grf_y);
      // The strict comparison keeps the first pair found on a tie. Since j starts above i, the
      // first index returned is always the smaller one, and detect relies on that when it orders
      // the blend.
      if (d < best_d) best_d = d, best = {static_cast<int>(i), static_cast<int>(j)};
    }
  }
  return best;
}

}  // namespace

std::vector<Row> read_rows(const std::string& path) {
  const skyweave::testing::TarnCells t = skyweave::testing::read_tarn_cells(path);
  std::vector<Row> rows;
  for (const auto& cells : t.rows) {
    Row r;
    // A row shorter than the header leaves its trailing columns out of the map, so asking the Row
    // for one of them throws rather than giving a made-up value.
    for (size_t c = 0; c < t.names.size() && c < cells.size(); ++c) r.cells[t.names[c]] = cells[c];
    rows.push_back(r);
  }
  return rows;
}

namespace {

// refgrid and tesswarp: the GRF, the regridded frames and the geometry
// table; the frame lists in geometry order.
void warp(Road& road) {
  const auto& dir = road.dir;
  std::vector<std::string> frames, uncs;
  for (size_t k = 0; k < road.field.frame_paths.size(); ++k) {
    // Bare names are enough because the programs run with the road's folder as working directory.
    // Entry k of both lists must belong to the same frame.
    frames.push_back(base_name(road.field.frame_paths[k]));
    uncs.push_back(base_name(road.field.sigma_paths[k]));
  }
  skyweave::synth::write_list_file(dir.file("frames.lst"), frames);
  skyweave::synth::write_list_file(dir.file("uncs.lst"), uncs);
  skyweave::synth::write_text_file(dir.file("frames.tbl"),
                                   synth_multi_frame_table(road.field.frames));
  expect_run(
      skyweave::testing::run_program("refgrid", {"-i", "frames.tbl", "-o", "grf.tbl"}, dir.path()),
      "refgrid");
  expect_run(skyweave::testing::run_tesswarp(
                 dir, {"-id", "frames.lst", "-iu", "uncs.lst", "-fi", "grf.tbl", "-o", "interp",
                       "-c", "cov", "-g", "geom.tbl"}),
             "tesswarp");
  std::vector<std::string> images, sigmas, warped_covs, warped_uncs;
  for (const auto& row : skyweave::testing::read_int_rows(dir.file("geom.tbl")).rows) {
    // The first column of a geometry row is a frame number counted from 1. All the lists below are
    // filled in this loop so that entry n of each belongs to geometry row n, whatever order
    // tesswarp wrote its rows in.
    const int k = row[0] - 1;
    road.geometry_frames.push_back(k);
    images.push_back(road.field.frame_paths[static_cast<size_t>(k)]);
    sigmas.push_back(road.field.sigma_paths[static_cast<size_t>(k)]);
    // These names must match what tesswarp writes for "-o interp" and "-c cov". A frame "f1.fits"
    // with uncertainty "u1.fits" gives "interp_f1_cov.fits" and "interp_unc_u1.fits": the coverage
    // name is built on the image's stem, the uncertainty name on the whole uncertainty file name.
    warped_covs.push_back("interp_" + stem(frames[static_cast<size_t>(k)]) + "_cov.fits");
    warped_uncs.push_back("interp_unc_" + uncs[static_cast<size_t>(k)]);
  }
  road.images = dir.file("geometry_images.lst");
  road.sigmas = dir.file("geometry_sigmas.lst");
  skyweave::synth::write_list_file(road.images, images);
  skyweave::synth::write_list_file(road.sigmas, sigmas);
  skyweave::synth::write_list_file(dir.file("covs.lst"), warped_covs);
  skyweave::synth::write_list_file(dir.file("warped_uncs.lst"), warped_uncs);
}

// tesssum into 100 x 100 tiles with uncertainty and coverage tiles, then
// tessjoin's noise and coverage mosaics.
void co_add(Road& road) {
  const auto& dir = road.dir;
  mkdir(dir.file("tiles").c_str(), 0755);
  expect_run(skyweave::testing::run_program("tesssum",
                                            {"-f",
                                             "grf.tbl",
                                             "-g",
                                             "geom.tbl",
                                             "-to",
                                             "tiles/tiles.tbl",
                                             "-ti",
                                             "tiles/tiles.map",
                                             "-tx",
                                             "100",
                                             "-ty",
                                             "100",
                                             "-c",
                                             "covs.lst",
                                             "-o",
                                             "tiles/sum",
                                             "-u",
                                             "warped_uncs.lst",
                                             "-uu",
                                             "-tu",
                                             "tiles/unc_tiles.lst"},
                                            dir.path()),
             "tesssum");
  road.tile_map = dir.file("tiles/tiles.map");
  road.tile_table = dir.file("tiles/tiles.tbl");
  // tesssum's own list of image tiles, named after the "tiles/sum" output prefix. The uncertainty
  // and coverage lists are derived from it, which keeps all three in the same tile order.
  const std::string tiles = skyweave::synth::read_text_file(dir.file("tiles/sum_Tiles_List"));
  const std::string unc_names = renamed_list(tiles, "_Unc.fits");
  const std::string cov_names = renamed_list(tiles, "_Cov.fits");
  skyweave::synth::write_text_file(dir.file("tiles/unc.lst"), unc_names);
  skyweave::synth::write_text_file(dir.file("tiles/cov.lst"), cov_names);
  road.noise_tiles = dir.file("tiles/snr_unc.lst");
  road.coverage_tiles = dir.file("tiles/snr_cov.lst");
  // The same tiles are listed twice: tessjoin reads plain names relative to its working directory,
  // while these lists carry a tile number and a path through the road's folder.
  skyweave::synth::write_text_file(road.noise_tiles, numbered_list(dir, unc_names));
  skyweave::synth::write_text_file(road.coverage_tiles, numbered_list(dir, cov_names));
  road.noise_mosaic = dir.file("noise.fits");
  road.coverage_mosaic = dir.file("coverage.fits");
  expect_run(
      skyweave::testing::run_program(
          "tessjoin", {"-f", "grf.tbl", "-g", "tiles/unc.lst", "-o", "noise.fits"}, dir.path()),
      "tessjoin noise");
  expect_run(
      skyweave::testing::run_program(
          "tessjoin", {"-f", "grf.tbl", "-g", "tiles/cov.lst", "-o", "coverage.fits"}, dir.path()),
      "tessjoin coverage");
  road.tile_frame_counts = tile_frame_counts(road.tile_map);
}

// The detections: the field's, the closest pair as one blend, one
// detection outside every frame (given tile 1), each tied to the tile
// that holds it and sorted by tile.
void detect(Road& road) {
  // From here on rows are indexed by star, and a row's srcid is taken to be its index + 1. Both
  // hold only until the sort, after which rows must be looked up by srcid.
  std::vector<DetectionRow> rows = skyweave::synth::field_detections(road.field);
  const std::vector<TileBox> tiles = read_tile_table(road.tile_table);
  for (DetectionRow& r : rows) {
    r.tile = holding_tile(tiles, r.x, r.y);
    // Clears the blend columns on all rows first, so that only the closest pair is marked as a
    // blend.
    r.blendid = r.blend_size = 0;
  }
  const auto [a, b] = closest_pair(road.field);
  for (int m : {a, b}) {
    rows[static_cast<size_t>(m)].blendid = 1;
    rows[static_cast<size_t>(m)].blend_size = 2;
  }
  road.blend_srcids[0] = a + 1;
  road.blend_srcids[1] = b + 1;
  DetectionRow off;
  // Takes the next free srcid: with 150 rows already present it becomes 151.
  off.srcid = road.off_frame_srcid = static_cast<int>(rows.size()) + 1;
  // FITS pixel coordinates start at 1 at the centre of the first pixel, so -30 lies well off the
  // grid on both axes.
  off.x = off.y = -30.0;
  off.tile = 1;
  off.blendid = off.blend_size = 0;
  rows.push_back(off);
  // A blend is read as consecutive rows: its members share the tile of the first.
  rows[static_cast<size_t>(b)].tile = rows[static_cast<size_t>(a)].tile;
  // The sort must be stable: within a tile, rows stay in srcid order, so the blend's first member
  // precedes its second, and the off-frame row ends up last in tile 1.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const DetectionRow& p, const DetectionRow& q) { return p.tile < q.tile; });
  // Keep the blend's second member right after its first.
  const auto by_id = [&rows](int id) {
    return std::find_if(rows.begin(), rows.end(),
                        [id](const DetectionRow& r) { return r.srcid == id; });
  };
  // Copied before the erase, which would leave a reference to the row dangling. The first member
  // is then searched for again, because erasing may have shifted it or invalidated iterators. With
  // a = 4 and b = 9, row 10 is taken out and put back directly behind row 5; both share a tile, so
  // the order by tile survives.
  const DetectionRow second = *by_id(b + 1);
  rows.erase(by_id(b + 1));
  rows.insert(by_id(a + 1) + 1, second);
  road.rows = rows;
  road.detections = skyweave::synth::write_detection_table(road.dir, "detections.tbl", rows);
}

// Needs the image list from warp and the detection table from detect. The resulting map is what
// starfit reads in tile_link mode.
void link(Road& road) {
  road.detection_map = road.dir.file("detections.map");
  expect_run(skyweave::testing::run_program(
                 "tilelink",
                 {"-i", road.images, "-id", road.detections, "-odetmap", road.detection_map, "-grf",
                  road.dir.file("grf.tbl"), "-a", kAncillary},
                 road.dir.path()),
             "tilelink");
}

}  // namespace

// The field is first written with its own grid, then switched to refgrid's as soon as warp has
// produced grf.tbl. That switch must come before detect, which compares star positions in the GRF
// with the tiles co_add made on that same grid.
Road::Road() : spec(road_spec()) {
  field = skyweave::synth::write_starfit_field(dir, spec);
  warp(*this);
  skyweave::synth::field_use_grf(field, grf_of(dir.file("grf.tbl")));
  co_add(*this);
  detect(*this);
  link(*this);
}

skyweave::synth::NamelistItems starfit_items(const Road& road, const std::string& input_type,
                                             const std::string& out) {
  skyweave::synth::NamelistItems items = {{"ImageListName", road.images},
                                          {"SigmaFilenameList", road.sigmas},
                                          {"InDetectList", road.detections},
                                          {"OutExtractList", out},
                                          {"InputType", input_type},
                                          {"PRF_Map", road.field.prf_map},
                                          {"PRF_ResampleX_Factor", "10"},
                                          {"PRF_ResampleY_Factor", "10"},
                                          {"Ancillary_File_Path", kAncillary},
                                          {"GRF_Filename", road.dir.file("grf.tbl")},
                                          {"Fitting_Area_X", "7"},
                                          {"Fitting_Area_Y", "7"}};
  // Each of these modes gets one extra file; any other input type runs with the common items
  // alone.
  if (input_type == "tile_map") items.push_back({"TileMapFilename", road.tile_map});
  if (input_type == "tile_link") items.push_back({"TilelinkFilename", road.detection_map});
  return items;
}

namespace {

// Writes the namelist file as well as returning the arguments, so two runs with the same name
// share and overwrite one file. The program name is left out, since run_program takes it
// separately.
std::vector<std::string> starfit_words(const Road& road,
                                       const skyweave::synth::NamelistItems& items,
                                       const std::string& name) {
  const std::string namelist = road.dir.file(name + ".nl");
  skyweave::synth::write_text_file(namelist, skyweave::synth::class_namelist("STARFIT", items));
  return {"-n", namelist, "-radec"};
}

// Where the child writes its FITS-open count as it ends.
std::string g_opens_path;

// The temporary stream closes at the end of the statement, so the count is on disk before the
// _exit that follows in both callers.
void write_opens() { std::ofstream(g_opens_path) << pixcore::io_counters().fits_opens << "\n"; }

// A run that ends through exit() (a failure) records its count and leaves
// at once: the parent's objects (the road's folder) must outlive the child.
void write_opens_and_leave() {
  write_opens();
  // _exit doesn't flush stdio buffers, so without this the end of the log would be lost.
  std::fflush(nullptr);
  // The status given to exit() isn't available here, so a run that ends that way is reported as
  // 111 whatever its own code was.
  _exit(111);
}

}  // namespace

ProgramResult run_starfit(const Road& road, const skyweave::synth::NamelistItems& items,
                          const std::string& name) {
  return skyweave::testing::run_program("starfit", starfit_words(road, items, name),
                                        road.dir.path(), 120);
}

int run_starfit_counting_opens(const Road& road, const skyweave::synth::NamelistItems& items,
                               const std::string& name, long long* opens) {
  std::vector<std::string> words = starfit_words(road, items, name);
  // starfit_main gets a full argument vector, so the program name has to stand at index 0.
  words.insert(words.begin(), "starfit");
  const std::string opens_path = road.dir.file(name + ".opens");
  const std::string log_path = road.dir.file(name + ".log");
  // Empties the buffers before the fork; otherwise the child would inherit pending output and
  // write it a second time.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    // The child counts its own run only, not what the test binary's earlier
    // tests opened in the parent before the fork.
    pixcore::io_counters() = pixcore::IoCounters{};
    g_opens_path = opens_path;
    // Handlers run in reverse order of registration, so this one runs ahead of the cleanup
    // inherited from the parent and its _exit prevents that cleanup from running at all.
    std::atexit(write_opens_and_leave);
    std::freopen(log_path.c_str(), "w", stdout);
    std::vector<char*> argv;
    // The pointers refer to the strings in words, which must not change until starfit_main
    // returns. The closing null isn't counted in argc.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const int status = starfit::starfit_main(static_cast<int>(words.size()), argv.data());
    write_opens();
    std::fflush(nullptr);
    // Skips the exit handlers, so on a normal return the count isn't written again and the status
    // isn't replaced by 111.
    _exit(status);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // Read only after waitpid, when the child has finished writing. If the file can't be opened or
  // is empty, the extraction leaves *opens at -1, which can't be mistaken for a real count.
  std::ifstream in(opens_path);
  *opens = -1;
  in >> *opens;
  // A child killed by a signal has no exit status and gives -1, distinct from exit codes, which
  // lie between 0 and 255.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace starfit_road
