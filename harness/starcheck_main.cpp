// starcheck: one line on starfit's point-source table, or on starpaint's
// residual frames.
//   starcheck fit <point-source table> <stars.tbl> <input frame list>
//   starcheck residual <residual frame list> <uncertainty list> <point-source table>
// The first prints the table's path, then the sources fitted, the failed
// fits and the detections outside every frame (never fitted), the median
// ratio of fitted to injected flux (uJy, matched by id to the truth list)
// and how many of the stars at least 5 px inside some frame were fitted.
// The second prints the rms, in units of the frames' uncertainty, of the
// residual in 7 x 7 boxes on the fitted sources, each frame's median taken
// as its background level.
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness/harness_usage.h"
#include "harness/image_probe.h"
#include "harness/starcheck.h"

namespace {

constexpr double kEdgePx = 5.0;
constexpr int kBoxHalf = 3;

std::vector<std::string> read_list(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

int fit_summary(char** argv) {
  const std::vector<FittedSource> rows = read_fitted_sources(argv[2]);
  const std::vector<InjectedStar> stars = read_injected_stars(argv[3]);
  const std::vector<bool> inside = inside_some_frame(stars, read_list(argv[4]), kEdgePx);
  const FitSummary s = summarize_fits(rows, stars, inside);
  std::printf("Point-source table: %s\n", argv[2]);
  std::printf(
      "%d sources fitted, %d failed, %d outside every frame; median fitted/injected flux "
      "%.4f (%d stars matched); %d of %d stars at least %.0f px inside a frame fitted with "
      "status 1 or 2\n",
      s.fitted, s.failed, s.outside, s.median_ratio, s.matched, s.inside_fitted, s.inside, kEdgePx);
  return s.matched > 0 ? 0 : 32;
}

int residual_summary(char** argv) {
  const std::vector<std::string> frames = read_list(argv[2]);
  const std::vector<std::string> sigmas = read_list(argv[3]);
  if (frames.size() != sigmas.size()) throw std::runtime_error("the two lists differ in length");
  const std::vector<FittedSource> rows = read_fitted_sources(argv[4]);
  BoxResidual sum;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    const ImageWcs wcs(frames[k]);
    std::vector<double> centres;
    for (const FittedSource& r : rows) {
      double x = 0, y = 0;
      if (fitted_status(r.status) && wcs.sky_to_pixel(r.ra, r.dec, &x, &y)) {
        centres.insert(centres.end(), {x, y});
      }
    }
    long nx = 0, ny = 0, sx = 0, sy = 0;
    const std::vector<float> residual = image_pixels(frames[k], &nx, &ny);
    const std::vector<float> sigma = image_pixels(sigmas[k], &sx, &sy);
    if (sx != nx || sy != ny) {
      throw std::runtime_error(sigmas[k] + " differs in size from " + frames[k]);
    }
    add_box_residuals(residual, sigma, nx, ny, centres, kBoxHalf, image_median(frames[k]), &sum);
  }
  std::printf(
      "Residual rms in the star boxes: %.3f sigma (%ld boxes of %d x %d pixels in %zu "
      "frames)\n",
      sum.rms(), sum.boxes, 2 * kBoxHalf + 1, 2 * kBoxHalf + 1, frames.size());
  return sum.boxes > 0 ? 0 : 32;
}

}  // namespace

int main(int argc, char** argv) {
  const bool fit = argc == 5 && std::strcmp(argv[1], "fit") == 0;
  const bool residual = argc == 5 && std::strcmp(argv[1], "residual") == 0;
  if ((!fit && !residual) || harness_help_asked(argc, argv)) {
    std::printf(
        "usage: starcheck fit <point-source table> <stars.tbl> <input frame list>\n"
        "       starcheck residual <residual frame list> <uncertainty list> "
        "<point-source table>\n");
    return harness_help_asked(argc, argv) ? 0 : 64;
  }
  try {
    return fit ? fit_summary(argv) : residual_summary(argv);
  } catch (const std::exception& e) {
    std::printf("starcheck: %s\n", e.what());
    return 64;
  }
}
