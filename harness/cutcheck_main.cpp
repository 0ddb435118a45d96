// cutcheck: the main job's check of the mosaic cut back onto the frames.
// For each frame and its cut (two lists of the same length) prints the
// median of frame - cut over the pixels where both are finite: the frame's
// background against the mosaic's.
//   cutcheck <frames list> <cuts list>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "harness/harness_usage.h"
#include "synth/fits_readback.h"
#include "synth/text_files.h"

namespace {

double median_difference(const std::string& frame, const std::string& cut, long* used) {
  const auto a = skyweave::synth::read_fits_image(frame);
  const auto b = skyweave::synth::read_fits_image(cut);
  const std::size_t n = static_cast<std::size_t>(std::min(a.nx() * a.ny(), b.nx() * b.ny()));
  std::vector<double> d;
  for (std::size_t k = 0; k < n; ++k) {
    if (std::isfinite(a.pixels[k]) && std::isfinite(b.pixels[k]))
      d.push_back(a.pixels[k] - b.pixels[k]);
  }
  *used = static_cast<long>(d.size());
  if (d.empty()) return NAN;
  std::nth_element(d.begin(), d.begin() + static_cast<long>(d.size() / 2), d.end());
  return d[d.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int usage =
      harness_usage_status(argc, argv, 2, 2, "usage: cutcheck <frames list> <cuts list>\n");
  if (usage >= 0) return usage;
  try {
    const std::vector<std::string> frames = skyweave::synth::read_list_file(argv[1]);
    const std::vector<std::string> cuts = skyweave::synth::read_list_file(argv[2]);
    if (frames.size() != cuts.size()) {
      std::fprintf(stderr, "cutcheck: %zu frames but %zu cuts\n", frames.size(), cuts.size());
      return 1;
    }
    for (std::size_t i = 0; i < frames.size(); ++i) {
      long used = 0;
      const double m = median_difference(frames[i], cuts[i], &used);
      std::printf("frame %2zu: median(frame - cut) = %8.3f over %ld pixels\n", i + 1, m, used);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cutcheck: %s\n", e.what());
    return 1;
  }
  return 0;
}
