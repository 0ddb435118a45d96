// fluxcheck: one line on a regridding run's flux balance, or on the stars
// and the spike of the final mosaic.
//   fluxcheck <input frame list> <output prefix> <coverage suffix>
//   fluxcheck mosaic <mosaic> <uncertainty mosaic> <stars.tbl> <spike.tbl> <input frame list>
#include <cstdio>
#include <cstring>
#include <exception>

#include "harness/fluxcheck.h"
#include "harness/fluxcheck_mosaic.h"
#include "harness/harness_usage.h"

namespace {

int regrid_balance(char** argv) {
  const FluxBalance b = flux_balance(argv[1], argv[2], argv[3]);
  const double rel = b.input != 0.0 ? (b.output - b.input) / b.input : 0.0;
  std::printf(
      "frames regridded: %d of %d; total input flux %.6e, total regridded flux %.6e "
      "(relative difference %.2e)\n",
      b.regridded, b.frames, b.input, b.output, rel);
  return b.regridded > 0 ? 0 : 32;
}

int mosaic_stars(char** argv) {
  const MosaicStarFluxes f = mosaic_star_fluxes(argv[2], argv[4], argv[6]);
  const double spike = spike_residual(argv[2], argv[3], argv[5]);
  std::printf(
      "%d of %d stars measured, flux deviation median %.2f %%, worst %.2f %%; "
      "spike residual %.1f sigma\n",
      f.measured, f.listed, 100.0 * f.median_dev, 100.0 * f.worst_dev, spike);
  return f.measured > 0 ? 0 : 32;
}

}  // namespace

int main(int argc, char** argv) {
  const bool mosaic = argc == 7 && std::strcmp(argv[1], "mosaic") == 0;
  if ((argc != 4 && !mosaic) || harness_help_asked(argc, argv)) {
    std::printf(
        "usage: fluxcheck <input frame list> <output prefix> <coverage suffix>\n"
        "       fluxcheck mosaic <mosaic> <uncertainty mosaic> <stars.tbl> <spike.tbl> "
        "<input frame list>\n");
    return harness_help_asked(argc, argv) ? 0 : 64;
  }
  try {
    return mosaic ? mosaic_stars(argv) : regrid_balance(argv);
  } catch (const std::exception& e) {
    std::printf("fluxcheck: %s\n", e.what());
    return 64;
  }
}
