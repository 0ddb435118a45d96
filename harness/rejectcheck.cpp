/*
 * Measures how much injected star and hit light falls on rejected pixels, frame by frame. Each
 * mask becomes a set of flags, the surroundings of hits and artefacts are marked on it, and only
 * then is light summed over it, because the star sums skip the marked pixels. Hits are scored
 * singly on their own frame, while a star's light is accumulated over all frames that hold it
 * before its loss is formed. Frames and masks are paired by list position.
 */
#include "harness/rejectcheck.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "harness/hitcheck.h"
#include "harness/image_probe.h"
#include "harness/star_list.h"
#include "synth/text_files.h"

namespace {

// An injected hit has this Gaussian sigma [px]: nearly all its light lies
// in the pixel it is centred on.
constexpr double kHitSigma = 0.15;
// The reach of a star's light taken into account, in sigmas.
constexpr double kReach = 6.0;

// One frame: its rejection flags and the pixels next to a hit or artefact.
struct FrameFlags {
  // Both flag arrays are row-major with 0-based indices, while star and hit positions are 1-based
  // FITS pixels. The accessor does no range check, so callers clamp first.
  long nx = 0, ny = 0;
  std::vector<char> rejected, near_hit;
  bool rejected_at(long ix, long iy) const { return rejected[static_cast<size_t>(iy * nx + ix)]; }
};

FrameFlags read_flags(const std::string& mask, long bits) {
  FrameFlags f;
  const std::vector<float> values = image_pixels(mask, &f.nx, &f.ny);
  f.rejected.resize(values.size());
  // Mask pixels arrive as floats and are rounded back to integers for the bit test: with bits = 4,
  // a value of 5 is rejected and 3 is not.
  for (size_t k = 0; k < values.size(); ++k) f.rejected[k] = (std::lround(values[k]) & bits) != 0;
  f.near_hit.assign(values.size(), 0);
  return f;
}

// Marks the 3 x 3 block around the hit, clipped to the frame. A hit at x = 10.3 has 0-based column
// 9, so columns 8 to 10 are marked.
void mark_near(FrameFlags& f, const HitPixel& h) {
  const long cx = std::lround(h.x) - 1, cy = std::lround(h.y) - 1;
  for (long iy = std::max(0L, cy - 1); iy <= std::min(f.ny - 1, cy + 1); ++iy)
    for (long ix = std::max(0L, cx - 1); ix <= std::min(f.nx - 1, cx + 1); ++ix)
      f.near_hit[static_cast<size_t>(iy * f.nx + ix)] = 1;
}

// The share of a Gaussian centred on `centre` (FITS pixels) in pixel i
// (0-based; it covers i + 0.5 .. i + 1.5).
double pixel_share(double centre, double sigma, long i) {
  const double k = 1.0 / (sigma * std::sqrt(2.0));
  return 0.5 * (std::erf((i + 1.5 - centre) * k) - std::erf((i + 0.5 - centre) * k));
}

// A Gaussian's light on one frame: all of it inside the frame, the part on
// rejected pixels (off the hits when `off_hits`), and the rejected pixels
// within 2 sigma of the centre.
struct Light {
  double inside = 0.0, rejected = 0.0;
  int core_pixels = 0;
};

Light light_on(const FrameFlags& f, double x, double y, double sigma, bool off_hits) {
  Light l;
  // The extra pixel allows for a centre that is not in the middle of its pixel. For a hit, ceil(6
  // * 0.15) + 1 = 2, which gives a 5 x 5 box.
  const long reach = static_cast<long>(std::ceil(kReach * sigma)) + 1;
  const long cx = std::lround(x) - 1, cy = std::lround(y) - 1;
  // Clipping to the frame means that light beyond the edge enters neither sum, so losses are
  // relative to what the frame could record.
  for (long iy = std::max(0L, cy - reach); iy <= std::min(f.ny - 1, cy + reach); ++iy) {
    const double wy = pixel_share(y, sigma, iy);
    for (long ix = std::max(0L, cx - reach); ix <= std::min(f.nx - 1, cx + reach); ++ix) {
      const double w = wy * pixel_share(x, sigma, ix);
      l.inside += w;
      if (!f.rejected_at(ix, iy)) continue;
      // The light is already in `inside` by now: a marked pixel still counts towards the star's
      // total, but not towards its loss or its core pixels.
      if (off_hits && f.near_hit[static_cast<size_t>(iy * f.nx + ix)]) continue;
      l.rejected += w;
      const double dx = ix + 1 - x, dy = iy + 1 - y;
      if (dx * dx + dy * dy <= 4.0 * sigma * sigma) ++l.core_pixels;
    }
  }
  return l;
}

// Taken by value, so the sort leaves the caller's vector alone.
double median(std::vector<double> v) {
  if (v.empty()) return std::nan("");
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

struct StarSums {
  double inside = 0.0, rejected = 0.0;
  int frames = 0;
};

}  // namespace

RejectionFigures measure_rejection(const RejectionInputs& in) {
  const std::vector<ListedStar> stars = read_star_list(in.stars);
  const std::vector<HitPixel> hits = read_hit_pixels(in.hits);
  // `marks` serves only to shield the stars; artefacts join it but are never scored as hits.
  std::vector<HitPixel> marks = hits;
  if (!in.artefacts.empty()) {
    for (const HitPixel& a : read_hit_pixels(in.artefacts)) marks.push_back(a);
  }
  const std::vector<std::string> frames = skyweave::synth::read_list_file(in.frames);
  const std::vector<std::string> masks = skyweave::synth::read_list_file(in.masks);
  if (frames.size() != masks.size()) throw std::runtime_error("the frame and mask lists differ");
  RejectionFigures r;
  std::vector<StarSums> sums(stars.size());
  std::vector<double> hit_left;
  for (size_t k = 0; k < frames.size(); ++k) {
    FrameFlags f = read_flags(masks[k], in.bits);
    // The hit tables number frames from 1.
    const int frame = static_cast<int>(k) + 1;
    for (const HitPixel& h : marks) {
      if (h.frame == frame) mark_near(f, h);
    }
    for (const HitPixel& h : hits) {
      if (h.frame != frame) continue;
      // Passing false matters here: every hit lies on pixels it has itself marked, so skipping
      // those would hide its own rejection.
      const Light l = light_on(f, h.x, h.y, kHitSigma, false);
      if (l.inside > 0.0) hit_left.push_back(100.0 * (1.0 - l.rejected / l.inside));
    }
    const ImageWcs wcs(frames[k]);
    for (size_t s = 0; s < stars.size(); ++s) {
      double x = 0.0, y = 0.0;
      if (!wcs.sky_to_pixel(stars[s].ra, stars[s].dec, &x, &y)) continue;
      // Only stars centred on the frame count. Pixel 1 starts at 0.5, so a frame 2048 wide accepts
      // x from 0.5 to 2048.5.
      if (x < 0.5 || y < 0.5 || x > f.nx + 0.5 || y > f.ny + 0.5) continue;
      const Light l = light_on(f, x, y, in.star_sigma, true);
      sums[s].inside += l.inside;
      sums[s].rejected += l.rejected;
      ++sums[s].frames;
      r.star_pixels += l.core_pixels;
    }
  }
  for (size_t s = 0; s < sums.size(); ++s) {
    if (sums[s].frames == 0 || !(sums[s].inside > 0.0)) continue;
    ++r.stars;
    // The ratio is formed from sums over frames, so a star with 1.0 inside on each of two frames
    // and 0.02 rejected on one loses 1 %.
    const double loss = 100.0 * sums[s].rejected / sums[s].inside;
    if (loss > in.limit) {
      r.above.push_back(
          StarLoss{static_cast<int>(s) + 1, stars[s].ra, stars[s].dec, sums[s].frames, loss});
    }
    // The test for 0 lets the first star held take the place even with no loss; on a tie the
    // earlier star stays.
    if (r.worst_star == 0 || loss > r.worst_loss) {
      r.worst_loss = loss;
      r.worst_star = static_cast<int>(s) + 1;
      r.worst_frames = sums[s].frames;
    }
  }
  r.hits = static_cast<int>(hit_left.size());
  double left = 0.0;
  for (double h : hit_left) left += h;
  // Each hit weighs the same in this mean, whatever its brightness.
  r.hit_left = hit_left.empty() ? std::nan("") : left / hit_left.size();
  r.median_hit_left = median(hit_left);
  return r;
}
