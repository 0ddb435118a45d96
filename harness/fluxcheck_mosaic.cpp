/*
 * Measures point sources on a mosaic by carrying sky positions through world coordinates into
 * pixels and summing or sampling the pixels there. For stars, each frame header gives a WCS and a
 * size, from which the expected flux is scaled by how large a frame pixel becomes on the mosaic;
 * stars near a frame edge, crowded or touching blank pixels are dropped before the deviations are
 * collected. For the spike, one pixel is compared with its surroundings in units of the
 * uncertainty. NaN serves throughout as the mark for a position or area that cannot be used, so
 * callers test for it before going on.
 */
#include "harness/fluxcheck_mosaic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <vector>

#include "harness/star_list.h"
#include "support/common/wcstools.h"
#include "synth/fits_readback.h"

using skyweave::synth::FitsImageData;

namespace {

constexpr double kEdgeClearance = 12.0;                                             // [frame px]
constexpr double kAperture = 8.0, kInner = 10.0, kOuter = 15.0, kNeighbour = 16.0;  // [mosaic px]

// Joins the cards without separators, so each must already be padded to 80 characters; the END
// card is padded the same way, 3 + 77. The result owns the WCS, and a header that yields none
// throws.
skyweave::WcsPtr wcs_of(const std::vector<std::string>& cards, const std::string& path) {
  std::string header;
  for (const std::string& c : cards) header += c;
  header += std::string("END") + std::string(77, ' ');
  skyweave::WcsPtr wcs(wcsinit(header.c_str()));
  if (!wcs) throw std::runtime_error("no world coordinates in " + path);
  return wcs;
}

struct Frame {
  skyweave::WcsPtr wcs;
  long nx = 0, ny = 0;
};

std::vector<Frame> read_frames(const std::string& list) {
  std::ifstream in(list);
  if (!in) throw std::runtime_error("cannot read " + list);
  std::vector<Frame> frames;
  for (std::string name; std::getline(in, name);) {
    if (name.empty()) continue;
    const std::vector<std::string> cards = skyweave::synth::read_fits_cards(name);
    Frame f;
    f.wcs = wcs_of(cards, name);
    // A missing axis keyword gives a size of 0, so such a frame can never count as holding a star.
    f.nx = skyweave::synth::keyword_long(cards, "NAXIS1").value_or(0);
    f.ny = skyweave::synth::keyword_long(cards, "NAXIS2").value_or(0);
    frames.push_back(std::move(f));
  }
  return frames;
}

std::array<double, 2> to_pixel(WorldCoor* wcs, double ra, double dec) {
  double x = 0, y = 0;
  int off = 0;
  wcs2pix(wcs, ra, dec, &x, &y, &off);
  // Any off-scale flag turns both coordinates into NaN, so callers need to test only the first.
  if (off != 0) return {std::nan(""), std::nan("")};
  return {x, y};
}

// The area in mosaic pixels of the frame pixel centred on (x, y).
double pixel_area(const Frame& f, WorldCoor* mosaic, double x, double y) {
  // The corners run around the pixel in order; the area sum below needs neighbours in the array to
  // be neighbours on the outline.
  const double corners[4][2] = {{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}};
  std::array<std::array<double, 2>, 4> p{};
  for (int k = 0; k < 4; ++k) {
    double ra = 0, dec = 0;
    pix2wcs(f.wcs.get(), x + corners[k][0], y + corners[k][1], &ra, &dec);
    p[static_cast<std::size_t>(k)] = to_pixel(mosaic, ra, dec);
  }
  // Shoelace formula: corners at (0,0), (2,0), (2,2), (0,2) give 8, hence an area of 4. The
  // absolute value removes the sign that a mirrored axis brings, and a corner that fails to map
  // makes the area NaN, which later drops the star.
  double twice = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    twice += p[k][0] * p[(k + 1) % 4][1] - p[(k + 1) % 4][0] * p[k][1];
  }
  return std::fabs(0.5 * twice);
}

// The mean frame-pixel area over the frames that hold the star well inside;
// NaN when none does or one holds it near an edge.
double mean_area(const std::vector<Frame>& frames, WorldCoor* mosaic, const ListedStar& s) {
  double area = 0;
  int held = 0;
  for (const Frame& f : frames) {
    const std::array<double, 2> p = to_pixel(f.wcs.get(), s.ra, s.dec);
    if (std::isnan(p[0])) continue;
    // Signed distance to the nearest edge, negative outside. Pixel 1 spans 0.5 to 1.5, so the
    // edges lie at 0.5 and n + 0.5; x = 20 in a frame 100 wide is 19.5 from the left edge.
    const double inside =
        std::min(std::min(p[0] - 0.5, f.nx + 0.5 - p[0]), std::min(p[1] - 0.5, f.ny + 0.5 - p[1]));
    if (inside > -kEdgeClearance && inside < kEdgeClearance) return std::nan("");
    // After the test above, this catches only stars at least the clearance outside the frame,
    // which are ignored rather than rejected.
    if (inside < kEdgeClearance) continue;
    area += pixel_area(f, mosaic, p[0], p[1]);
    ++held;
  }
  return held > 0 ? area / held : std::nan("");
}

// Takes a copy because nth_element reorders it. An even count gives the upper of the two middle
// values: 1, 2, 3, 4 gives 3.
double median(std::vector<double> v) {
  if (v.empty()) return std::nan("");
  const std::size_t mid = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + static_cast<long>(mid), v.end());
  return v[mid];
}

// The pixels of the mosaic within [r0, r1] of (x, y) (FITS pixels);
// *all_finite turns false when one of them is blank or off the mosaic.
std::vector<double> ring(const FitsImageData& m, double x, double y, double r0, double r1,
                         bool* all_finite) {
  std::vector<double> out;
  for (long j = std::lround(y - r1); j <= std::lround(y + r1); ++j) {
    for (long i = std::lround(x - r1); i <= std::lround(x + r1); ++i) {
      const double r = std::hypot(i - x, j - y);
      if (r < r0 || r > r1) continue;
      const bool on = i >= 1 && j >= 1 && i <= m.nx() && j <= m.ny();
      // FITS pixels count from 1 and rows follow one another, so i = 3, j = 2 in a mosaic 100 wide
      // is index 102.
      const double v = on ? m.pixels[static_cast<std::size_t>((j - 1) * m.nx() + i - 1)] : NAN;
      // The flag is only ever cleared, so one flag can gather the outcome of several calls; the
      // caller must set it to true first.
      if (!std::isfinite(v)) *all_finite = false;
      out.push_back(v);
    }
  }
  return out;
}

bool crowded(const std::vector<std::array<double, 2>>& at, std::size_t k) {
  for (std::size_t i = 0; i < at.size(); ++i) {
    // A star that is off the mosaic has NaN coordinates, and comparisons with NaN are false, so it
    // crowds nobody.
    if (i != k && std::hypot(at[i][0] - at[k][0], at[i][1] - at[k][1]) < kNeighbour) return true;
  }
  return false;
}

}  // namespace

MosaicStarFluxes mosaic_star_fluxes(const std::string& mosaic, const std::string& star_list,
                                    const std::string& frame_list) {
  const FitsImageData m = skyweave::synth::read_fits_image(mosaic);
  const skyweave::WcsPtr wcs = wcs_of(m.cards, mosaic);
  const std::vector<ListedStar> stars = read_star_list(star_list);
  const std::vector<Frame> frames = read_frames(frame_list);
  std::vector<std::array<double, 2>> at;
  // Keeps one entry per star, even for those off the mosaic, so that index k means the same star
  // in both lists.
  for (const ListedStar& s : stars) at.push_back(to_pixel(wcs.get(), s.ra, s.dec));
  MosaicStarFluxes r;
  r.listed = static_cast<int>(stars.size());
  std::vector<double> devs;
  for (std::size_t k = 0; k < stars.size(); ++k) {
    const double area = mean_area(frames, wcs.get(), stars[k]);
    if (std::isnan(area) || std::isnan(at[k][0]) || crowded(at, k)) continue;
    bool finite = true;
    const std::vector<double> inner = ring(m, at[k][0], at[k][1], 0.0, kAperture, &finite);
    const double background = median(ring(m, at[k][0], at[k][1], kInner, kOuter, &finite));
    if (!finite) continue;
    double sum = 0;
    for (double v : inner) sum += v - background;
    // An injected flux of 100 and a mean area of 4 give 400 expected; a measured sum of 396 is
    // then a deviation of 0.01.
    const double expected = stars[k].flux * area;
    devs.push_back(std::fabs(sum - expected) / expected);
  }
  r.measured = static_cast<int>(devs.size());
  // With no star measured both deviations stay 0, so the measured count must be read before them.
  if (!devs.empty()) {
    r.median_dev = median(devs);
    r.worst_dev = *std::max_element(devs.begin(), devs.end());
  }
  return r;
}

double spike_residual(const std::string& mosaic, const std::string& uncertainty,
                      const std::string& spike_list) {
  const FitsImageData m = skyweave::synth::read_fits_image(mosaic);
  const FitsImageData u = skyweave::synth::read_fits_image(uncertainty);
  const std::vector<ListedStar> spikes = read_star_list(spike_list);
  if (spikes.empty()) return std::nan("");
  const skyweave::WcsPtr wcs = wcs_of(m.cards, mosaic);
  const std::array<double, 2> p = to_pixel(wcs.get(), spikes[0].ra, spikes[0].dec);
  const long i = std::lround(p[0]), j = std::lround(p[1]);
  const bool on = !std::isnan(p[0]) && i >= 1 && j >= 1 && i <= m.nx() && j <= m.ny();
  // The uncertainty is read at the mosaic's own index, which requires images with the same number
  // of pixels.
  if (!on || u.pixels.size() != m.pixels.size()) {
    return std::nan("");
  }
  bool finite = true;
  const double background = median(ring(m, p[0], p[1], 4.0, 8.0, &finite));
  const std::size_t at = static_cast<std::size_t>((j - 1) * m.nx() + i - 1);
  // The annulus starts 4 pixels out, which keeps the spike's own pixel out of its background. A
  // value of 12 over a background of 10 with uncertainty 0.5 gives 4.
  return (m.pixels[at] - background) / u.pixels[at];
}
