// Flux balance of a regridding run.
#include "harness/fluxcheck.h"

#include <cmath>
#include <fstream>
#include <stdexcept>

#include "support/module/module_naming.h"
#include "synth/fits_readback.h"

using skyweave::synth::FitsImageData;
using skyweave::synth::keyword_double;

namespace {

// Tells a file that opens from one that does not; the balance uses it to pass over frames for
// which the run left no output.
bool exists(const std::string& path) { return std::ifstream(path).good(); }

// Pixel area [deg^2] from CDELT1/CDELT2, or from the CD matrix.
double pixel_area(const FitsImageData& d) {
  const auto c1 = keyword_double(d.cards, "CDELT1"), c2 = keyword_double(d.cards, "CDELT2");
  const auto cd11 = keyword_double(d.cards, "CD1_1"), cd22 = keyword_double(d.cards, "CD2_2");
  // The CD matrix wins when both of its diagonal terms are present, even if CDELT is there too. A
  // missing cross term counts as 0, so 0.001 and 0.002 on the diagonal give 0.000002 square
  // degrees.
  if (cd11 && cd22) {
    const double cd12 = keyword_double(d.cards, "CD1_2").value_or(0.0);
    const double cd21 = keyword_double(d.cards, "CD2_1").value_or(0.0);
    return std::fabs(*cd11 * *cd22 - cd12 * cd21);
  }
  if (c1 && c2) return std::fabs(*c1 * *c2);
  throw std::runtime_error("no pixel scale in a header");
}

// Non-finite pixels are left out because a single NaN would turn the whole sum into NaN.
double sum_finite(const std::vector<double>& v) {
  double s = 0.0;
  for (double x : v) {
    if (std::isfinite(x)) s += x;
  }
  return s;
}

}  // namespace

FluxBalance flux_balance(const std::string& list, const std::string& prefix,
                         const std::string& coverage_suffix) {
  std::ifstream in(list);
  if (!in) throw std::runtime_error("cannot read " + list);
  FluxBalance b;
  for (std::string frame; std::getline(in, frame);) {
    if (frame.empty()) continue;
    ++b.frames;
    const std::string base = module_base_name(frame);
    const std::string image = module_output_name(prefix, "_", base);
    const std::string covg =
        prefix + "_" + module_root_name(base) + "_" + coverage_suffix + ".fits";
    if (!exists(image) || !exists(covg)) continue;
    const FitsImageData input = skyweave::synth::read_fits_image(frame);
    const FitsImageData out = skyweave::synth::read_fits_image(image);
    const FitsImageData cov = skyweave::synth::read_fits_image(covg);
    // With an input pixel covering 2 x 2 output pixels the ratio is 4, so an output value of 8 at
    // coverage 1 adds a flux of 2.
    const double ratio = pixel_area(input) / pixel_area(out);  // rx * ry
    double sum = 0.0;
    for (std::size_t k = 0; k < out.pixels.size() && k < cov.pixels.size(); ++k) {
      if (std::isfinite(out.pixels[k])) sum += out.pixels[k] * cov.pixels[k] / ratio;
    }
    // Leaving before both totals are touched keeps this frame's input flux out too, so the two
    // totals cover the same frames.
    if (sum == 0.0) continue;  // a blank frame: no overlap with the grid
    ++b.regridded;
    b.input += sum_finite(input.pixels);
    b.output += sum;
  }
  return b;
}
