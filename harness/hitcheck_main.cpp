// hitcheck: how many injected hits show a deviation above a limit, and how
// many a negative value (given dual-outlier images, the hits negated); in
// its frame mode, how many hits (or the spike) carry a bit in their frame's
// mask.
//   hitcheck <hits.tbl> <deviation image list> [limit, default 5]
//   hitcheck -frames <hits.tbl or spike.tbl> <mask list> <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "harness/harness_usage.h"
#include "harness/hitcheck.h"

namespace {

constexpr const char* kUsage =
    "usage: hitcheck <hits.tbl> <deviation image list> [limit]\n"
    "       hitcheck -frames <hits.tbl or spike.tbl> <mask list> <bit>\n";

int frame_mode(char** argv) {
  const int bit = std::atoi(argv[4]);
  try {
    const MaskHitCount c = count_hits_in_masks(argv[2], argv[3], bit);
    std::printf("Injected hits: %d, in their frame's mask: %d, with bit %d: %d\n", c.hits,
                c.in_mask, bit, c.with_bit);
  } catch (const std::exception& e) {
    std::printf("hitcheck: %s\n", e.what());
    return 64;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "-frames") == 0) return frame_mode(argv);
  const int usage = harness_usage_status(argc, argv, 2, 3, kUsage);
  if (usage >= 0) return usage;
  const double limit = argc > 3 ? std::atof(argv[3]) : 5.0;
  try {
    const HitCount c = count_found_hits(argv[1], argv[2], limit);
    std::printf(
        "Injected hits: %d, on their deviation image: %d, with a deviation above %g: %d, "
        "negative: %d\n",
        c.hits, c.imaged, limit, c.found, c.negated);
  } catch (const std::exception& e) {
    std::printf("hitcheck: %s\n", e.what());
    return 64;
  }
  return 0;
}
