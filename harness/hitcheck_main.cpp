// hitcheck: how many injected hits show a deviation above a limit, and how
// many a negative value (given dual-outlier images, the hits negated); in
// its frame mode, how many hits (or the spike) carry a bit in their frame's
// mask.
//   hitcheck <hits.tbl> <deviation image list> [limit, default 5]
//   hitcheck -frames <hits.tbl or spike.tbl> <mask list> <bit>
// and, given a detection table (hitflag's), the detection nearest to the
// spike's position in its frame:
//   hitcheck -frames <detection table> <spike.tbl>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "harness/harness_usage.h"
#include "harness/hitcheck.h"

namespace {

constexpr const char* kUsage =
    "usage: hitcheck <hits.tbl> <deviation image list> [limit]\n"
    "       hitcheck -frames <hits.tbl or spike.tbl> <mask list> <bit>\n"
    "       hitcheck -frames <detection table> <spike.tbl>\n";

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

int nearest_mode(char** argv) {
  try {
    const NearestDetection n = nearest_detection(argv[2], argv[3]);
    if (n.srcid == 0) {
      std::printf("Detections: none\n");
      return 0;
    }
    std::printf("Detection nearest the spike: %d at (%.2f, %.2f), distance from the spike: %.3f px\n",
                n.srcid, n.x, n.y, n.distance);
  } catch (const std::exception& e) {
    std::printf("hitcheck: %s\n", e.what());
    return 64;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "-frames") == 0) return frame_mode(argv);
  if (argc == 4 && std::strcmp(argv[1], "-frames") == 0) return nearest_mode(argv);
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
