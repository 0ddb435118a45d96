// mediancheck: the main job's cross-check of the median co-addition. The
// median mosaic joined from tesscull's median tiles is compared with a
// median taken here, pixel by pixel, of the regridded frames it was made
// from (each placed in the grid by its TWRPOFFX and TWRPOFFY; sorted, the
// middle value or the mean of the two middle values), and with the final
// weighted mosaic in units of the mosaic uncertainty. Prints one line.
//   mediancheck <median mosaic> <regridded frames list> <mosaic> <mosaic uncertainty>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness/harness_usage.h"
#include "synth/fits_readback.h"
#include "synth/text_files.h"

namespace {

using skyweave::synth::FitsImageData;
using skyweave::synth::read_fits_image;

long offset(const FitsImageData& frame, const char* key, const std::string& name) {
  const auto v = skyweave::synth::keyword_long(frame.cards, key);
  if (!v) throw std::runtime_error(std::string("no ") + key + " in " + name);
  return *v;
}

double median_of(std::vector<double>* v) {
  std::sort(v->begin(), v->end());
  const std::size_t n = v->size();
  return n % 2 ? (*v)[n / 2] : ((*v)[n / 2] + (*v)[n / 2 - 1]) * 0.5;
}

// The median of the finite frame values at every grid pixel (NaN where none).
std::vector<double> independent_median(const std::vector<std::string>& frames, long nx, long ny) {
  std::vector<std::vector<double>> stacks(static_cast<std::size_t>(nx * ny));
  for (const std::string& name : frames) {
    const FitsImageData f = read_fits_image(name);
    const long ox = offset(f, "TWRPOFFX", name), oy = offset(f, "TWRPOFFY", name);
    for (long j = 0; j < f.ny(); ++j) {
      for (long i = 0; i < f.nx(); ++i) {
        const double v = f.pixels[static_cast<std::size_t>(j * f.nx() + i)];
        const long x = i + ox, y = j + oy;
        if (std::isnan(v) || x < 0 || y < 0 || x >= nx || y >= ny) continue;
        stacks[static_cast<std::size_t>(y * nx + x)].push_back(v);
      }
    }
  }
  std::vector<double> median(stacks.size(), NAN);
  for (std::size_t k = 0; k < stacks.size(); ++k) {
    if (!stacks[k].empty()) median[k] = median_of(&stacks[k]);
  }
  return median;
}

int check(const std::string& median_path, const std::string& list, const std::string& mosaic_path,
          const std::string& unc_path) {
  const FitsImageData median = read_fits_image(median_path);
  const FitsImageData mosaic = read_fits_image(mosaic_path);
  const FitsImageData unc = read_fits_image(unc_path);
  const long nx = median.nx(), ny = median.ny();
  if (mosaic.nx() != nx || mosaic.ny() != ny || unc.nx() != nx || unc.ny() != ny) {
    throw std::runtime_error("the mosaics differ in size");
  }
  const std::vector<double> expected =
      independent_median(skyweave::synth::read_list_file(list), nx, ny);
  long equal = 0;
  std::vector<double> diff, spread;
  for (std::size_t k = 0; k < expected.size(); ++k) {
    const double m = median.pixels[k];
    // The tiles hold single-precision values.
    const double e = static_cast<float>(expected[k]);
    if ((std::isnan(m) && std::isnan(e)) || m == e) ++equal;
    const double d = (m - mosaic.pixels[k]) / unc.pixels[k];
    if (std::isfinite(d)) {
      diff.push_back(d);
      spread.push_back(std::fabs(d));
    }
  }
  if (diff.empty()) throw std::runtime_error("no pixel common to the mosaics");
  std::sort(spread.begin(), spread.end());
  const double p99 =
      spread[static_cast<std::size_t>(0.99 * static_cast<double>(spread.size() - 1))];
  std::printf(
      "Median co-addition: equal to an independent median at %ld of %zu GRF pixels;"
      " median - final mosaic: median %.3f, 99th percentile of |difference| %.3f"
      " mosaic uncertainties (%zu pixels)\n",
      equal, expected.size(), median_of(&diff), p99, diff.size());
  return equal == static_cast<long>(expected.size()) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const int usage = harness_usage_status(
      argc, argv, 4, 4,
      "usage: mediancheck <median mosaic> <regridded frames list> <mosaic> <mosaic uncertainty>\n");
  if (usage >= 0) return usage;
  try {
    return check(argv[1], argv[2], argv[3], argv[4]);
  } catch (const std::exception& e) {
    std::printf("mediancheck: %s\n", e.what());
    return 64;
  }
}
