// fluxcheck: one line on a regridding run's flux balance.
//   fluxcheck <input frame list> <output prefix> <coverage suffix>
#include <cmath>
#include <cstdio>
#include <exception>

#include "tools/fluxcheck.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::printf("usage: fluxcheck <input frame list> <output prefix> <coverage suffix>\n");
    return 64;
  }
  try {
    const FluxBalance b = flux_balance(argv[1], argv[2], argv[3]);
    const double rel = b.input != 0.0 ? (b.output - b.input) / b.input : 0.0;
    std::printf("frames regridded: %d of %d; total input flux %.6e, total regridded flux %.6e "
                "(relative difference %.2e)\n",
                b.regridded, b.frames, b.input, b.output, rel);
    return b.regridded > 0 ? 0 : 32;
  } catch (const std::exception& e) {
    std::printf("fluxcheck: %s\n", e.what());
    return 64;
  }
}
