// rejectcheck: the star flux that rejection takes and the hit flux it
// leaves, from the frames' rejection masks.
//   rejectcheck <stars.tbl> <star sigma [px]> <hits.tbl> <spike.tbl or -> <frame list>
//               <rejection mask list> <bits> [limit %, default 0.5]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "harness/harness_usage.h"
#include "harness/rejectcheck.h"

// Returns 64 for unusable values or any exception from the measurement, and 0 once the figures are
// printed, even if stars exceed the limit: the result is a report, not a pass or fail.
int main(int argc, char** argv) {
  const int usage = harness_usage_status(
      argc, argv, 7, 8,
      "usage: rejectcheck <stars.tbl> <star sigma [px]> <hits.tbl> <spike.tbl or -> <frame list>\n"
      "                   <rejection mask list> <bits> [limit %, default 0.5]\n");
  if (usage >= 0) return usage;
  RejectionInputs in;
  in.stars = argv[1];
  in.star_sigma = std::atof(argv[2]);
  in.hits = argv[3];
  // A dash leaves the name empty, which measure_rejection takes as no artefact table.
  if (std::strcmp(argv[4], "-") != 0) in.artefacts = argv[4];
  in.frames = argv[5];
  in.masks = argv[6];
  in.bits = std::atol(argv[7]);
  if (argc > 8) in.limit = std::atof(argv[8]);
  // atof and atol give 0 for text that is not a number, so such arguments end here too. The
  // negated comparison also catches a NaN sigma.
  if (!(in.star_sigma > 0.0) || in.bits <= 0) {
    std::printf("rejectcheck: the star sigma and the bits must be positive\n");
    return 64;
  }
  try {
    const RejectionFigures r = measure_rejection(in);
    std::printf(
        "Stars: %d, rejected pixels within 2 sigma of a star off the hits: %d, stars losing more "
        "than %g %%: %d, largest star flux loss through rejection: %.3f %% (star %d, in %d "
        "frames)\n",
        r.stars, r.star_pixels, in.limit, static_cast<int>(r.above.size()), r.worst_loss,
        r.worst_star, r.worst_frames);
    // These follow the star list's order, not the size of the loss.
    for (const StarLoss& s : r.above) {
      std::printf("  star %d (RA %.6f, Dec %.6f, in %d frames) loses %.3f %%\n", s.star, s.ra,
                  s.dec, s.frames, s.loss);
    }
    // With no hit on any frame both percentages are NaN and print as such.
    std::printf("Hits: %d, hit flux left after rejection: %.3f %% (median per hit %.3f %%)\n",
                r.hits, r.hit_left, r.median_hit_left);
  } catch (const std::exception& e) {
    std::printf("rejectcheck: %s\n", e.what());
    return 64;
  }
  return 0;
}
