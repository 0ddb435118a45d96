// levelcheck: the seams between overlapping regridded frames before and
// after background levelling, and the recovered offsets against the
// injected ones (their common constant removed).
//   levelcheck <offsets truth> <offset table> <regridded list before> <regridded list after>
#include <cmath>
#include <cstdio>
#include <exception>

#include "tools/levelcheck.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::printf("usage: levelcheck <offsets truth> <offset table> <regridded list before> "
                "<regridded list after>\n");
    return 64;
  }
  try {
    int before_pairs = 0, after_pairs = 0;
    const double before = seam_rms(argv[3], &before_pairs);
    const double after = seam_rms(argv[4], &after_pairs);
    std::printf("Seam level (rms over overlapping pairs of the median difference): before "
                "levelling %.4f (%d pairs), after %.4f (%d pairs)\n",
                before, before_pairs, after, after_pairs);
    const std::vector<double> errors = offset_errors(argv[1], argv[2]);
    double sum = 0.0;
    std::printf("Recovered minus injected offsets, common constant removed:");
    for (double e : errors) {
      std::printf(" %.4f", e);
      sum += e * e;
    }
    std::printf("\nrms %.4f over %zu frames\n", std::sqrt(sum / errors.size()), errors.size());
  } catch (const std::exception& e) {
    std::printf("levelcheck: %s\n", e.what());
    return 64;
  }
  return 0;
}
