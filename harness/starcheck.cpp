/*
 * Reduces fit results to a few quality figures along two separate paths. On the first, two tables
 * become rows and stars, the stars are tested against the frames, and summarize_fits joins rows to
 * stars by id; its inside flags are paired with the stars by index, so both must keep the same
 * order. On the second, add_box_residuals adds frame after frame to one BoxResidual, and rms()
 * turns the totals into one figure.
 */
#include "harness/starcheck.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "harness/image_probe.h"
#include "synth/tarn_table.h"

bool fitted_status(int status) { return status == 1 || status == 2; }

std::vector<FittedSource> read_fitted_sources(const std::string& path) {
  const TarnTable t(path);
  const int id = t.column("detid"), ra = t.column("RA"), dec = t.column("Dec");
  const int flux = t.column("flux"), status = t.column("status");
  std::vector<FittedSource> rows;
  for (int r = 0; r < t.rows(); ++r) {
    rows.push_back({t.value<int>(r, id), t.value<double>(r, ra), t.value<double>(r, dec),
                    t.value<double>(r, flux), t.value<int>(r, status)});
  }
  return rows;
}

std::vector<InjectedStar> read_injected_stars(const std::string& path) {
  const TarnTable t(path);
  const int id = t.column("id"), ra = t.column("ra"), dec = t.column("dec");
  const int flux = t.column("flux_uJy");
  std::vector<InjectedStar> stars;
  for (int r = 0; r < t.rows(); ++r) {
    stars.push_back({t.value<int>(r, id), t.value<double>(r, ra), t.value<double>(r, dec),
                     t.value<double>(r, flux)});
  }
  return stars;
}

std::vector<bool> inside_some_frame(const std::vector<InjectedStar>& stars,
                                    const std::vector<std::string>& frames, double edge_px) {
  std::vector<bool> inside(stars.size(), false);
  for (const std::string& path : frames) {
    const ImageWcs frame(path);
    for (std::size_t s = 0; s < stars.size(); ++s) {
      double x = 0, y = 0;
      // A star already found inside an earlier frame is skipped, because the assignment below
      // would otherwise overwrite its true with a later frame's false.
      if (inside[s] || !frame.sky_to_pixel(stars[s].ra, stars[s].dec, &x, &y)) continue;
      // Distances to the outer edges of the first and last pixels.
      const double edge = std::min({x - 0.5, frame.nx() + 0.5 - x, y - 0.5, frame.ny() + 0.5 - y});
      // The nearest edge decides: with edge_px 5, x = 5.5 lies exactly 5 px from the left edge at
      // 0.5 and passes, x = 5.4 does not.
      inside[s] = edge >= edge_px;
    }
  }
  return inside;
}

namespace {

double median(std::vector<double> values) {
  if (values.empty()) return std::nan("");
  const std::size_t mid = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + mid, values.end());
  if (values.size() % 2 == 1) return values[mid];
  // nth_element leaves the lower half unsorted before mid, so its largest value is the other
  // middle one: {4, 1, 3, 2} gives 0.5 * (3 + 2) = 2.5.
  return 0.5 * (values[mid] + *std::max_element(values.begin(), values.begin() + mid));
}

}  // namespace

FitSummary summarize_fits(const std::vector<FittedSource>& rows,
                          const std::vector<InjectedStar>& stars, const std::vector<bool>& inside) {
  FitSummary s;
  std::map<int, double> flux_of;
  for (const FittedSource& r : rows) {
    if (r.status == kStatusInNoFrame) {
      ++s.outside;
      continue;
    }
    if (!fitted_status(r.status)) {
      ++s.failed;
      continue;
    }
    ++s.fitted;
    flux_of[r.detid] += r.flux;
  }
  std::vector<double> ratios;
  for (std::size_t k = 0; k < stars.size(); ++k) {
    const auto found = flux_of.find(stars[k].id);
    const bool fitted = found != flux_of.end();
    // A star without positive injected flux yields no ratio and is not counted as matched, yet it
    // can still count in inside_fitted.
    if (fitted && stars[k].flux_uJy > 0.0) ratios.push_back(found->second / stars[k].flux_uJy);
    if (k < inside.size() && inside[k]) {
      ++s.inside;
      if (fitted) ++s.inside_fitted;
    }
  }
  s.matched = static_cast<int>(ratios.size());
  s.median_ratio = median(ratios);
  return s;
}

double BoxResidual::rms() const {
  return pixels > 0 ? std::sqrt(sum_sq / static_cast<double>(pixels)) : std::nan("");
}

void add_box_residuals(const std::vector<float>& residual, const std::vector<float>& sigma, long nx,
                       long ny, const std::vector<double>& centres, int half, double level,
                       BoxResidual* sum) {
  for (std::size_t c = 0; c + 1 < centres.size(); c += 2) {
    const long cx = std::lround(centres[c]), cy = std::lround(centres[c + 1]);
    if (cx - half < 1 || cy - half < 1 || cx + half > nx || cy + half > ny) continue;
    // The box is summed apart from the totals, so one rejected halfway through leaves nothing
    // behind in *sum.
    double box_sq = 0.0;
    bool usable = true;
    for (long y = cy - half; y <= cy + half && usable; ++y) {
      for (long x = cx - half; x <= cx + half; ++x) {
        const std::size_t i = static_cast<std::size_t>((y - 1) * nx + (x - 1));
        const double r = residual[i], s = sigma[i];
        // Written as !(s > 0.0) so that a NaN sigma is rejected too.
        if (!std::isfinite(r) || !(s > 0.0) || !std::isfinite(s)) {
          usable = false;
          break;
        }
        box_sq += (r - level) * (r - level) / (s * s);
      }
    }
    if (!usable) continue;
    sum->sum_sq += box_sq;
    sum->pixels += (2L * half + 1) * (2L * half + 1);
    ++sum->boxes;
  }
}
