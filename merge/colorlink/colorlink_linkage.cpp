#include "merge/colorlink/colorlink_linkage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "merge/colorlink/colorlink_chisq.h"

namespace {

const int kStatusTable[7] = {5, 3, 4, 6, 2, 1, 0};

// The long-axis and other-axis coordinates of a record.
struct Axes {
  bool quarn;
  double along(const PositionView& p) const { return quarn || long_axis == 1 ? p.y : p.x; }
  double across(const PositionView& p) const { return quarn || long_axis == 1 ? p.x : p.y; }
};

// One band's sources binned on the other axis into strips at least the
// window wide; each strip's sources in ascending sorted index, with both
// coordinates beside the index so that the window test reads one array.
struct BandStrips {
  struct Entry {
    double along, across;
    int index;
  };
  double low = 0.0, width = 1.0;
  std::vector<std::vector<Entry>> strips;
  // Per strip, the first source not yet behind the seeds' windows: seeds
  // of one band come in ascending long-axis order, so it only moves on.
  std::vector<std::size_t> cursor;

  long strip_of(double across) const {
    return static_cast<long>(std::floor((across - low) / width));
  }
};

BandStrips make_strips(const std::vector<PositionView>& band, const Axes& axes, double window) {
  BandStrips s;
  const int n = static_cast<int>(band.size());
  double high = 0.0;
  for (int k = 0; k < n; ++k) {
    const double a = axes.across(band[k]);
    s.low = k == 0 ? a : std::min(s.low, a);
    high = k == 0 ? a : std::max(high, a);
  }
  // Wider than the window by a margin, so a pair inside the window never
  // lies two strips apart however the quotients round; at most n strips.
  s.width = std::max(window, (high - s.low) / std::max(n, 1)) * (1.0 + 1e-9) + 1e-300;
  s.strips.resize(static_cast<std::size_t>(s.strip_of(high)) + 1);
  s.cursor.assign(s.strips.size(), 0);
  for (int k = 0; k < n; ++k) {
    const double across = axes.across(band[k]);
    s.strips[static_cast<std::size_t>(s.strip_of(across))].push_back(
        {axes.along(band[k]), across, k});
  }
  return s;
}

// Sorts a short list in place (a window holds a few sources).
void sort_short(std::vector<int>* v) {
  for (std::size_t i = 1; i < v->size(); ++i) {
    const int x = (*v)[i];
    std::size_t j = i;
    for (; j > 0 && (*v)[j - 1] > x; --j) (*v)[j] = (*v)[j - 1];
    (*v)[j] = x;
  }
}

// The sources of the band inside the seed's window (the long-axis window,
// then the other axis's) whose strip lies beside the seed's, in ascending
// index: those a sweep would meet. The differences are the sweep's own:
// d = along(B) - along(seed), and |across(B) - across(seed)|.
void window_candidates(BandStrips* s, double along, double across, double along_window,
                       double across_window, std::vector<int>* out) {
  out->clear();
  const long centre = s->strip_of(across);
  for (long strip = std::max(centre - 1, 0L);
       strip <= centre + 1 && strip < static_cast<long>(s->strips.size()); ++strip) {
    const std::size_t i = static_cast<std::size_t>(strip);
    const std::vector<BandStrips::Entry>& e = s->strips[i];
    std::size_t& k = s->cursor[i];
    while (k < e.size() && e[k].along - along <= -along_window) ++k;
    for (std::size_t j = k; j < e.size() && e[j].along - along < along_window; ++j)
      if (std::fabs(e[j].across - across) < across_window) out->push_back(e[j].index);
  }
  sort_short(out);
}

std::vector<PositionView> positions(const ColorlinkSources& s, int b) {
  std::vector<PositionView> v;
  v.reserve(static_cast<std::size_t>(s.nsrc[b]));
  for (int k = 0; k < s.nsrc[b]; ++k)
    v.push_back(s.quarn.empty() ? position_of(s.orlix_at(k, b)) : position_of(s.quarn_at(k, b)));
  return v;
}

// The status test of an ORLIX pair: true to examine it; *failed when a
// status is unknown.
bool status_passes(const ColorlinkSources& s, int g, int h, int t, int k, bool* failed) {
  if (status_check_flag == 0 || !s.quarn.empty()) return true;
  const OrlixRecord& seed = s.orlix_at(h, g);
  const OrlixRecord& cand = s.orlix_at(k, t);
  int measure[2] = {0, 0};
  if (status_check_flag == 1) {
    measure[0] = status_check(seed, seed);
    measure[1] = measure[0] < 0 ? 0 : status_check(cand, cand);
  } else {
    measure[0] = status_check(seed, cand);
  }
  *failed = measure[0] < 0 || measure[1] < 0;
  return !*failed && measure[0] <= status_threshold && measure[1] <= status_threshold;
}

int band_label(const ColorlinkSources& s, int b) {
  return s.quarn.empty() ? abs_band[b] + 1 : b + 1;
}

// Steps 4 to 6 for one pair inside the window.
int examine_pair(const ColorlinkSources& s, const ColorlinkBpru* bpru,
                 const ColorlinkTraceIds& trace, int g, const PositionView& seed, int h, int t,
                 const PositionView& cand, int k, MergeCandidateArray* cells) {
  int trace_flag = 0;
  if (trace.id[g] == seed.srcid || trace.id[t] == cand.srcid) {
    trace_flag = 1;
    std::printf("\nTRACE:  Band %d, IDNum %6d: SEED   (%8.2f %8.2f)", band_label(s, g), seed.srcid,
                seed.x, seed.y);
    std::printf("\nTRACE:  Band %d, IDNum %6d: CAND.  (%8.2f %8.2f)", band_label(s, t), cand.srcid,
                cand.x, cand.y);
  }
  float chisq = 0.0f, pschisq = 0.0f;
  calculate_chi_squared(abs_band[g], abs_band[t], s.quarn.empty() ? bpru : nullptr, seed, cand,
                        &chisq, &pschisq);
  MergeCandidate* cell = &cells->cell(other_band_index(g, t), g, h);
  if (check_merge_threshold(k, chisq, pschisq, cell, &trace_flag) == 0) return 0;
  const auto id_in = [&](int slot) {
    return s.quarn.empty() ? s.orlix_at(cell->cand[slot], t).srcid
                           : s.quarn_at(cell->cand[slot], t).IDNum;
  };
  if (trace_flag == -1) std::printf(" %d\n", id_in(1));
  if (trace_flag == -2) std::printf(" %d\n", id_in(2));
  if (trace_flag == -3) std::printf(" %d & %d\n", id_in(1), id_in(2));
  return 1;
}

}  // namespace

int status_check(const OrlixRecord& seed, const OrlixRecord& cand) {
  for (int status : {seed.status, cand.status}) {
    if (status < -3 || status > 3) {
      std::printf("\n* * * E R R O R:  Unknown status value: %d\n", status);
      return -1;
    }
  }
  if (status_check_flag == 1) return seed.status + 3;
  if (status_check_flag == 2) return std::abs(kStatusTable[cand.status + 3] - (seed.status + 3));
  std::printf("\n* * * E R R O R:  Unknown status_check_flag value: %d\n", status_check_flag);
  return -1;
}

int cross_band_linkage(const ColorlinkSources& s, const ColorlinkBpru* bpru,
                       const ColorlinkTraceIds& trace, MergeCandidateArray* cells) {
  if (verbose_mode > 0) std::printf("\n   Perform cross-band linkage.\n");
  const Axes axes{!s.quarn.empty()};
  const double along_window = x_y_window[long_axis], across_window = x_y_window[1 - long_axis];
  std::vector<std::vector<PositionView>> bands;
  std::vector<BandStrips> strips;
  for (int b = 0; b < s.nbands; ++b) {
    bands.push_back(positions(s, b));
    strips.push_back(make_strips(bands.back(), axes, across_window));
  }
  std::vector<int> found;
  for (int g = 0; g < s.nbands; ++g) {
    if (verbose_mode > 1) std::printf("\n      Process seed band %d", abs_band[g] + 1);
    for (BandStrips& band : strips) std::fill(band.cursor.begin(), band.cursor.end(), 0);
    for (int h = 0; h < s.nsrc[g]; ++h) {
      const PositionView& seed = bands[g][h];
      for (int t = 0; t < s.nbands; ++t) {
        if (t == g) continue;
        window_candidates(&strips[t], axes.along(seed), axes.across(seed), along_window,
                          across_window, &found);
        for (int k : found) {
          const PositionView& cand = bands[t][k];
          bool failed = false;
          if (!status_passes(s, g, h, t, k, &failed)) {
            if (failed) return 0;
            continue;
          }
          if (examine_pair(s, bpru, trace, g, seed, h, t, cand, k, cells) == 0) return 0;
        }
      }
    }
  }
  return 1;
}
