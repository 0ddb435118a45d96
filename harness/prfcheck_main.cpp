// prfcheck: the main job's PRF step.
//   prfcheck points <stars.tbl> <point table>
//   prfcheck stamps <stamp list> <output folder> <output list>
//   prfcheck prf <status list> <PRF image> <samples per pixel>
// points writes the table (columns ra, dec) of synthsky's stars brighter
// than 4000 with no other star within 22 px (1 arcsec pixels), and prints
// their number. stamps writes a copy of each listed stamp, less the median
// of its border pixels, into the folder under its own name, and lists the
// copies. prf prints the stamps used of those cut (from respbuild's status
// list), then the PRF's centroid offset from its centre pixel, its FWHM
// against that of synthsky's injected Gaussian (sigma 1.6 px, integrated
// over the pixel), and its shape residual (rms of the unit-sum difference
// within 6 px over the peak).
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "harness/harness_usage.h"
#include "harness/image_probe.h"
#include "harness/prfcheck.h"
#include "harness/star_list.h"
#include "synth/fits_frames.h"
#include "synth/regridded_frames.h"
#include "synth/tarn_tables.h"
#include "synth/text_files.h"

namespace {

constexpr double kMinFlux = 4000.0;
constexpr double kIsolationArcsec = 22.0;  // 22 px of 1 arcsec
constexpr double kInjectedSigmaPx = 1.6;

const char kUsage[] =
    "usage: prfcheck points <stars.tbl> <point table>\n"
    "       prfcheck stamps <stamp list> <output folder> <output list>\n"
    "       prfcheck prf <status list> <PRF image> <samples per pixel>\n";

std::string text_of(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.12f", v);
  return b;
}

int points(char** argv) {
  const std::vector<ListedStar> chosen =
      isolated_stars(read_star_list(argv[2]), kMinFlux, kIsolationArcsec);
  skyweave::synth::TarnTableSpec table;
  table.columns = {{"ra", 20, "double"}, {"dec", 20, "double"}};
  for (const ListedStar& s : chosen) table.rows.push_back({text_of(s.ra), text_of(s.dec)});
  skyweave::synth::write_text_file(argv[3], skyweave::synth::tarn_table_text(table));
  std::printf("PRF stars: %zu isolated stars brighter than %g\n", chosen.size(), kMinFlux);
  return 0;
}

int stamps(char** argv) {
  const std::string folder = argv[3];
  std::string list;
  for (const std::string& path : skyweave::synth::read_list_file(argv[2])) {
    long nx = 0, ny = 0;
    std::vector<float> pixels = image_pixels(path, &nx, &ny);
    const double level = border_median(pixels, nx, ny);
    for (float& v : pixels) v = static_cast<float>(v - level);
    skyweave::synth::FrameDescription frame;
    frame.nx = nx;
    frame.ny = ny;
    const std::string copy = folder + "/" + path.substr(path.find_last_of('/') + 1);
    skyweave::synth::write_float_image(copy, frame, pixels);
    list += copy + "\n";
  }
  skyweave::synth::write_text_file(argv[4], list);
  return 0;
}

int prf(char** argv) {
  int cut = 0, used = 0;
  for (const std::string& line : skyweave::synth::read_list_file(argv[2])) {
    ++cut;
    if (line.find("was used for prf estimation") != std::string::npos) ++used;
  }
  long nx = 0, ny = 0;
  const std::vector<float> pixels = image_pixels(argv[3], &nx, &ny);
  const PrfScores s = score_prf(pixels, nx, ny, std::stoi(argv[4]), kInjectedSigmaPx);
  std::printf(
      "PRF: %d stamps used of %d cut; centroid offset %.4f px; FWHM %.4f px, injected "
      "%.4f px, ratio %.4f; shape residual %.3f %%\n",
      used, cut, s.centroid_px, s.fwhm_px, s.injected_fwhm_px, s.fwhm_px / s.injected_fwhm_px,
      100.0 * s.shape);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int usage = harness_usage_status(argc, argv, 3, 4, kUsage);
  if (usage >= 0) return usage;
  const std::string mode = argv[1];
  try {
    if (mode == "points" && argc == 4) {
      if (!harness_output_name_ok("prfcheck", "point table", argv[3])) return 64;
      return points(argv);
    }
    if (mode == "stamps" && argc == 5) {
      if (!harness_output_name_ok("prfcheck", "output folder", argv[3]) ||
          !harness_output_name_ok("prfcheck", "output list", argv[4])) {
        return 64;
      }
      return stamps(argv);
    }
    if (mode == "prf" && argc == 5) return prf(argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "prfcheck: %s\n", e.what());
    return 1;
  }
  std::fputs(kUsage, stdout);
  return 64;
}
