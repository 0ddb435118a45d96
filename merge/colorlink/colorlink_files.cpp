/*
 * Packs the eight counts into one int by decimal place: two -i and one -o give 2 + 10 = 12.
 */
#include "merge/colorlink/colorlink_files.h"

#include <algorithm>

int colorlink_file_spec_counter(const ColorlinkFileCounts& c) {
  const int counts[] = {c.cmd_inputs, c.cmd_output, c.cmd_counts, c.cmd_stat,
                        c.nl_inputs,  c.nl_output,  c.nl_counts,  c.nl_stat};
  int counter = 0;
  int place = 1;
  for (int n : counts) {
    counter += std::min(n, 9) * place;
    place *= 10;
  }
  return counter;
}
