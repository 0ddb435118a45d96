// levelcheck: the seams between overlapping regridded frames before and
// after background levelling, and the recovered offsets against the
// injected ones (their common constant removed).
//   levelcheck <offsets truth> <offset table> <regridded list before> <regridded list after>
//   levelcheck --undo <input frames list> <levelled list> <restored list>: how far
//     offsets added back to the levelled frames are from the inputs.
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "harness/harness_usage.h"
#include "harness/levelcheck.h"

namespace {

void print_offsets(const std::vector<OffsetCheck>& checks) {
  double pulls = 0.0;
  std::printf("frame  injected  recovered  del_Offset (common constants removed)\n");
  for (const OffsetCheck& c : checks) {
    std::printf("%5d  %8.4f  %9.4f  %10.4f\n", c.id, c.injected, c.recovered, c.error);
    const double pull = (c.recovered - c.injected) / c.error;
    pulls += pull * pull;
  }
  std::printf("rms pull %.2f over %zu frames\n", std::sqrt(pulls / checks.size()), checks.size());
}

int undo_check(char** argv) {
  const double worst = undo_spacings(argv[2], argv[3], argv[4]);
  std::printf(
      "offsetpile on the levelled frames: largest difference from the input frames "
      "%.2f float spacings\n",
      worst);
  return worst <= 1.0 ? 0 : 64;
}

}  // namespace

int main(int argc, char** argv) {
  const int usage = harness_usage_status(
      argc, argv, 4, 4,
      "usage: levelcheck <offsets truth> <offset table> <regridded list before> "
      "<regridded list after>\n"
      "       levelcheck --undo <input frames list> <levelled list> <restored list>\n");
  if (usage >= 0) return usage;
  if (std::string(argv[1]) == "--undo") {
    try {
      return undo_check(argv);
    } catch (const std::exception& e) {
      std::printf("levelcheck: %s\n", e.what());
      return 64;
    }
  }
  try {
    int before_pairs = 0, after_pairs = 0;
    const double before = seam_rms(argv[3], &before_pairs);
    const double after = seam_rms(argv[4], &after_pairs);
    std::printf(
        "Seam level (rms over overlapping pairs of the median difference): before "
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
    print_offsets(offset_checks(argv[1], argv[2]));
  } catch (const std::exception& e) {
    std::printf("levelcheck: %s\n", e.what());
    return 64;
  }
  return 0;
}
