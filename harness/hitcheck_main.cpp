// hitcheck: how many injected hits show a deviation above a limit, and how
// many a negative value (given dual-outlier images, the hits negated).
//   hitcheck <hits.tbl> <deviation image list> [limit, default 5]
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "harness/harness_usage.h"
#include "harness/hitcheck.h"

int main(int argc, char** argv) {
  const int usage = harness_usage_status(
      argc, argv, 2, 3, "usage: hitcheck <hits.tbl> <deviation image list> [limit]\n");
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
