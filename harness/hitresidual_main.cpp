// hitresidual: the largest residual of a mosaic at the injected hits' sky
// positions, (mosaic - the mosaic's median) / uncertainty.
//   hitresidual <hits.tbl> <mosaic> <uncertainty mosaic>
#include <cstdio>
#include <exception>

#include "harness/harness_usage.h"
#include "harness/hitcheck.h"

int main(int argc, char** argv) {
  const int usage = harness_usage_status(
      argc, argv, 3, 3, "usage: hitresidual <hits.tbl> <mosaic> <uncertainty mosaic>\n");
  if (usage >= 0) return usage;
  try {
    int on = 0;
    const double r = largest_hit_residual(argv[1], argv[2], argv[3], &on);
    std::printf("Hits on the mosaic: %d, largest residual at a hit: %.1f x the uncertainty\n", on,
                r);
  } catch (const std::exception& e) {
    std::printf("hitresidual: %s\n", e.what());
    return 64;
  }
  return 0;
}
