// detectionlist: the detection table of the main job's starfit run.
//   detectionlist <truth list> <GRF table> <tile table> <output table> [seed]
// The truth list is synthsky's stars.tbl (id, ra, dec), the tile table
// tesssum's; every star at its GRF position, moved by up to 0.3 px per
// axis, with the tile that holds it, sorted by tile.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

#include "harness/harness_usage.h"
#include "support/output/output_stream.h"
#include "synth/detection_list.h"

namespace {

constexpr double kScatterPx = 0.3;

void write_table(const std::string& path, const std::string& text) {
  skyweave::OutputStream out;
  std::string error;
  if (!out.open(path, &error)) throw std::runtime_error(error);
  std::fputs(text.c_str(), out.get());
  if (!out.commit(&error)) throw std::runtime_error(error);
}

}  // namespace

int main(int argc, char** argv) {
  const int usage = harness_usage_status(
      argc, argv, 4, 5,
      "usage: detectionlist <truth list> <GRF table> <tile table> <output table> [seed]\n");
  if (usage >= 0) return usage;
  if (!harness_output_name_ok("detectionlist", "output table", argv[4])) return 64;
  const std::uint64_t seed = argc > 5 ? std::strtoull(argv[5], nullptr, 10) : 11;
  try {
    const std::vector<TruthStar> stars = read_truth_list(argv[1]);
    const skyweave::WcsPtr grf = read_grf_wcs(argv[2]);
    const std::vector<TileBox> tiles = read_tile_table(argv[3]);
    int left_out = 0;
    const std::vector<Detection> detections =
        make_detections(stars, grf.get(), tiles, seed, kScatterPx, &left_out);
    write_table(argv[4], detection_table_text(detections));
    std::printf("detectionlist: %zu detections in %zu tiles written to %s (%d stars in no tile)\n",
                detections.size(), tiles.size(), argv[4], left_out);
  } catch (const std::exception& e) {
    std::printf("detectionlist: %s\n", e.what());
    return 64;
  }
  return 0;
}
