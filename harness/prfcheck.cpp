/*
 * Selects isolated stars, estimates a stamp's sky level from its edge, and scores a measured PRF
 * grid against a pixel-integrated Gaussian. Scoring passes both profiles as callables through the
 * same moment and width helpers, so both are sampled alike. The totals from a first pass over the
 * grid scale each profile to unit sum before a last pass compares their shapes. Quantities that
 * cannot be measured come back as NaN.
 */
#include "harness/prfcheck.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kArcsecPerDeg = 3600.0;
constexpr double kShapeRadiusPx = 6.0;

// This is a flat-sky distance for small separations, with the RA difference shrunk by the cosine
// of a's declination: at Dec 60, 0.01 degrees of RA counts as 18 arcsec.
double separation_arcsec(const ListedStar& a, const ListedStar& b) {
  const double dx = (a.ra - b.ra) * std::cos(a.dec * M_PI / 180.0) * kArcsecPerDeg;
  const double dy = (a.dec - b.dec) * kArcsecPerDeg;
  return std::hypot(dx, dy);
}

// The light of a circular Gaussian on the pixel centred (dx, dy) from it.
double pixel_response(double dx, double dy, double sigma) {
  // The integral of a Gaussian over an interval is half a difference of erf values at x / (sigma *
  // sqrt(2)), and the two axes' halves make the 0.25. For sigma 1.6 the central pixel gets about
  // 0.060 of the light.
  const double s = sigma * std::sqrt(2.0);
  return 0.25 * (std::erf((dx + 0.5) / s) - std::erf((dx - 0.5) / s)) *
         (std::erf((dy + 0.5) / s) - std::erf((dy - 0.5) / s));
}

// First moments of a grid about its centre pixel [px].
struct Moments {
  double sum = 0, x = 0, y = 0;
};
// `value` is called exactly once per sample, x fastest, with the indices and the offset in stamp
// pixels. score_prf relies on this to use the function as a plain grid loop.
template <class Value>
Moments moments(long nx, long ny, int factor, Value value) {
  Moments m;
  for (long j = 0; j < ny; ++j) {
    for (long l = 0; l < nx; ++l) {
      // The integer division picks the centre sample: with nx = 101 and factor 4 it is index 50,
      // and index 52 lies 0.5 px from it.
      const double dx = static_cast<double>(l - nx / 2) / factor;
      const double dy = static_cast<double>(j - ny / 2) / factor;
      const double v = value(l, j, dx, dy);
      m.sum += v;
      m.x += dx * v;
      m.y += dy * v;
    }
  }
  return m;
}

// The width at half the centre sample's value along one axis through the
// centre, the crossings interpolated linearly between samples [px].
template <class Value>
double half_width(long n, int factor, Value along) {
  // Each side walks outward until the next sample is no longer above half. For samples 10, 7, 4 at
  // factor 1, half is 5, the walk stops at 7, and that side adds 1 + (7 - 5) / (7 - 4) = 1.67 px.
  const long c = n / 2;
  const double half = 0.5 * along(c);
  double width = 0;
  for (int side : {-1, 1}) {
    long k = c;
    while (k + side >= 0 && k + side < n && along(k + side) > half) k += side;
    // The grid ended before the profile fell to half, so there is no crossing to interpolate, and
    // the NaN carries through to the FWHM.
    if (k + side < 0 || k + side >= n) return std::nan("");
    const double a = along(k), b = along(k + side);
    width += (std::fabs(static_cast<double>(k - c)) + (a - half) / (a - b)) / factor;
  }
  return width;
}

// The mean of the half-maximum widths along x and y.
template <class Value>
double fwhm(long nx, long ny, int factor, Value value) {
  const double wx = half_width(nx, factor, [&](long l) { return value(l, ny / 2); });
  const double wy = half_width(ny, factor, [&](long j) { return value(nx / 2, j); });
  return 0.5 * (wx + wy);
}

}  // namespace

std::vector<ListedStar> isolated_stars(const std::vector<ListedStar>& stars, double min_flux,
                                       double isolation_arcsec) {
  std::vector<ListedStar> chosen;
  for (size_t i = 0; i < stars.size(); ++i) {
    // Written as a negation so that a NaN flux is dropped as well. Faint stars are skipped only as
    // candidates; the inner loop still lets them spoil a bright star's isolation.
    if (!(stars[i].flux > min_flux)) continue;
    bool alone = true;
    for (size_t k = 0; k < stars.size() && alone; ++k) {
      alone = k == i || separation_arcsec(stars[i], stars[k]) >= isolation_arcsec;
    }
    if (alone) chosen.push_back(stars[i]);
  }
  return chosen;
}

double border_median(const std::vector<float>& pixels, long w, long h) {
  std::vector<float> ring;
  for (long y = 0; y < h; ++y) {
    for (long x = 0; x < w; ++x) {
      const bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
      const float v = pixels[static_cast<size_t>(y * w + x)];
      // Non-finite values must stay out, because NaN has no place in the ordering that sort needs.
      // Corners enter once, so a 10 x 10 stamp gives at most 36 values.
      if (border && std::isfinite(v)) ring.push_back(v);
    }
  }
  if (ring.empty()) return std::nan("");
  std::sort(ring.begin(), ring.end());
  const size_t n = ring.size();
  return n % 2 ? ring[n / 2] : 0.5 * (ring[n / 2 - 1] + ring[n / 2]);
}

PrfScores score_prf(const std::vector<float>& prf, long nx, long ny, int factor, double sigma_px) {
  const auto measured = [&](long l, long j, double, double) {
    return static_cast<double>(prf[static_cast<size_t>(j * nx + l)]);
  };
  const auto injected = [&](long, long, double dx, double dy) {
    return pixel_response(dx, dy, sigma_px);
  };
  const Moments p = moments(nx, ny, factor, measured);
  const Moments t = moments(nx, ny, factor, injected);
  PrfScores s;
  // Dividing by the sum removes the PRF's overall scale, leaving an offset in stamp pixels.
  s.centroid_px = std::hypot(p.x / p.sum, p.y / p.sum);
  s.fwhm_px = fwhm(nx, ny, factor, [&](long l, long j) { return measured(l, j, 0, 0); });
  s.injected_fwhm_px = fwhm(nx, ny, factor, [&](long l, long j) {
    return injected(l, j, static_cast<double>(l - nx / 2) / factor,
                    static_cast<double>(j - ny / 2) / factor);
  });
  double squares = 0, peak = 0;
  long count = 0;
  // This pass runs only for what the lambda accumulates; its returned zero and the resulting
  // moments are discarded. The peak is sought over the whole grid, the squares only within the
  // radius.
  moments(nx, ny, factor, [&](long l, long j, double dx, double dy) {
    const double truth = injected(l, j, dx, dy) / t.sum;
    peak = std::max(peak, truth);
    if (dx * dx + dy * dy <= kShapeRadiusPx * kShapeRadiusPx) {
      const double d = measured(l, j, dx, dy) / p.sum - truth;
      squares += d * d;
      ++count;
    }
    return 0.0;
  });
  s.shape = count > 0 && peak > 0 ? std::sqrt(squares / count) / peak : std::nan("");
  return s;
}
