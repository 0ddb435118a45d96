// bitcount: how many pixels of a bit mask carry each of its first bits, for
// the main job's rejection-mask mosaic.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

#include "harness/harness_usage.h"
#include "harness/image_probe.h"

int main(int argc, char** argv) {
  const int usage =
      harness_usage_status(argc, argv, 2, 2, "usage: bitcount <mask.fits> <number of bits>\n");
  if (usage >= 0) return usage;
  const int bits = std::atoi(argv[2]);
  if (bits < 1 || bits > 31) {
    std::printf("bitcount: the number of bits must be 1 to 31\n");
    return 64;
  }
  try {
    const std::vector<long> counts = image_bit_counts(argv[1], bits);
    for (int b = 0; b < bits; ++b) std::printf("%sbit %d: %ld", b ? ", " : "", b, counts[b]);
    std::printf("\n");
  } catch (const std::exception& e) {
    std::printf("bitcount: %s\n", e.what());
    return 64;
  }
  return 0;
}
