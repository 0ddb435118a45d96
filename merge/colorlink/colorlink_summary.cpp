// The final warnings of a run: the warning counters by their fixed labels.
#include <cstdio>

#include "merge/colorlink/colorlink_run.h"
#include "merge/colorlink/colorlink_settings.h"

namespace {

const char* const kDenominatorLabels[4] = {"chi-square calculation", "position refinement",
                                           "statistical data", ""};
// Entry k describes neg_sqrt_count[k]. The statistics step, for example, counts its X failures in
// [8] and its Y failures in [9], so reordering this list means changing the indices where the
// counting is done.
const char* const kSquareRootLabels[10] = {"point-source input, X",   "point-source input, Y",
                                           "point-source output, X",  "point-source output, Y",
                                           "position refinement, X",  "position refinement, Y",
                                           "pair-wise refinement, X", "pair-wise refinement, Y",
                                           "statistics output, X",    "statistics output, Y"};

}  // namespace

// Only reads the counters. A second call would print the same totals again until
// colorlink_reset_settings clears them.
bool colorlink_print_warning_summary() {
  bool printed = false;
  for (int k = 0; k < 4; ++k) {
    // A counter at 0 prints nothing, so a run without such events ends with no summary and the
    // result false.
    if (div_by_zero_count[k] <= 0) continue;
    std::printf(
        "\n* * * W A R N I N G:  %d anomalously small denominators found during"
        "\n                      %s processing.\n",
        div_by_zero_count[k], kDenominatorLabels[k]);
    printed = true;
  }
  for (int k = 0; k < 10; ++k) {
    if (neg_sqrt_count[k] <= 0) continue;
    std::printf(
        "\n* * * W A R N I N G:  %d attempted square root(s) of neg. nos. found during"
        "\n                      %s processing.\n",
        neg_sqrt_count[k], kSquareRootLabels[k]);
    printed = true;
  }
  // This counter is a single total with no breakdown by step, so it needs no label.
  if (neg_chi_sqr_count > 0) {
    std::printf("\n* * * W A R N I N G:  %d neg. chi-square values calculated during processing.\n",
                neg_chi_sqr_count);
    printed = true;
  }
  return printed;
}
