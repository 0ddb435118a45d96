// From the statistic to probabilities: the statistic of the noise type,
// the rescaling that makes the largest one 0.9999, the logistic map with
// the prior, and the two post-processing steps.
#include <cmath>
#include <cstdio>

#include "pixcore/fits_output_image.h"
#include "pixcore/float_input_image.h"
#include "pixcore/masks.h"
#include "pixcore/status.h"
#include "pointsource/starodds/starodds.h"

namespace starodds {

using pixcore::object;

void ComputeResults(pixcore::FloatInputImage& input, pixcore::FitsOutputImage& map,
                    pixcore::OutputImage& kernel, pixcore::SigmaMask& weights, Process& process) {
  const double p = process.Prior();
  if (p <= 0.0) {
    object::Stat.PrintErrorMessage(1, "apriori probability is out of range", code::kNotPositive);
    return;
  }
  // The reflection of a window reaches at most one image width past an edge.
  if (kernel.getX() / 2 >= input.getX() || kernel.getY() / 2 >= input.getY()) {
    object::Stat.PrintErrorMessage(1, "the kernel is larger than the image",
                                   code::kKernelLargerThanImage);
    return;
  }
  if (process.InternalNoise()) {
    input.MeanSubtractData();
    std::printf("MEAN SUBTRACT IS DONE\n");
    double noise_power = 0.0;
    ComputeNoisePower(&noise_power, input);
    ComputeProbability(input, map, kernel, noise_power);
  } else {
    ComputeProbability(input, map, kernel, weights, process.OptionValue());
  }
  Rescale(map, p);
  ApplyNonLinear(map, p);
}

void Rescale(pixcore::FitsOutputImage& map, double p) {
  const int n = map.getX() * map.getY();
  double largest = 0.0;
  for (int i = 0; i < n; ++i) {
    if (map.fdata[i] > largest) largest = map.fdata[i];
  }
  // Nowhere positive: every pixel keeps a value that maps to the prior,
  // without a division by 0 on the way.
  if (largest == 0.0) return;
  const double f = -std::log(kTopOdds / ((1.0 - p) / p)) / largest;
  for (int i = 0; i < n; ++i) map.fdata[i] = static_cast<float>(map.fdata[i] * f);
}

void ApplyNonLinear(pixcore::FitsOutputImage& map, double p) {
  const double odds = (1.0 - p) / p;
  const int n = map.getX() * map.getY();
  for (int i = 0; i < n; ++i) {
    const double v = map.fdata[i];
    map.fdata[i] = static_cast<float>(v > 0.0 ? 1.0 / (std::exp(-v) * odds + 1.0) : p);
  }
}

void Filter(pixcore::FitsOutputImage& map, pixcore::FitsOutputImage& filtered,
            pixcore::FloatInputImage& input, Process& process) {
  if (filtered.essential == 0) return;
  const double p = process.Prior();
  for (int i = 0; i < map.getX() * map.getY(); ++i) {
    filtered.fdata[i] = static_cast<float>(input.fdata[i] * (map.fdata[i] - p));
  }
}

void ZeroMean(pixcore::FitsOutputImage& map, Process& process) {
  if (map.essential == 0 || !process.zero_back) return;
  const double p = process.Prior();
  for (int i = 0; i < map.getX() * map.getY(); ++i) {
    map.fdata[i] = static_cast<float>(map.fdata[i] - p);
  }
}

}  // namespace starodds
