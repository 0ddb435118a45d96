#include "starfit/user_list.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "pixcore/statistics.h"
#include "support/common/wcstools.h"

namespace starfit {

namespace {

// Index sort of the keys of `rows` (ascending), as row numbers.
std::vector<int> sorted_rows(const std::vector<int>& rows, const double* keys) {
  const int n = static_cast<int>(rows.size());
  std::vector<double> subset(n);
  for (int i = 0; i < n; ++i) subset[i] = keys[rows[i]];
  std::vector<int> index(n);
  if (n > 0) pixcore::dsortp(subset.data(), 1, n, index.data());
  std::vector<int> out(n);
  for (int i = 0; i < n; ++i) out[i] = rows[index[i] - 1];
  return out;
}

// The place after the last row of the bin opened at place w of the Dec
// order: the first row whose Dec lies binsize or more from the bin's first
// Dec closes the bin and belongs to it.
int bin_end(const std::vector<int>& by_dec, const double* dec, int w, double binsize) {
  const int n = static_cast<int>(by_dec.size());
  // Without a distance every row is a bin of its own: the plain Dec order.
  if (w == n - 1 || binsize <= 0.0) return w + 1;
  const double first = dec[by_dec[w]];
  int j = w + 1;
  while (j < n - 1 && std::abs(dec[by_dec[j]] - first) < binsize) ++j;
  return j + 1;
}

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadian = kPi / 180.0;

// Whether row b lies within the distance of row a (wcsdist decides). Rows
// that are certainly farther are rejected first without trigonometry: by
// their Dec difference, and by the haversine's RA term with sin(t) >= 2t/pi.
struct Proximity {
  const double* ra;
  const double* dec;
  const std::vector<double>& cos_dec;
  double distance;     // [arcsec]
  double reach;        // [deg], with a margin for rounding
  double bound;        // sin^2(distance / 2), with the margin

  bool within(int a, int b) const {
    if (std::fabs(dec[a] - dec[b]) > reach) return false;
    double d_ra = std::fabs(ra[a] - ra[b]);
    if (d_ra > 180.0) d_ra = 360.0 - d_ra;
    const double low = cos_dec[a] * cos_dec[b] * (d_ra * kRadian / kPi) * (d_ra * kRadian / kPi);
    if (low > bound) return false;
    return wcsdist(ra[a], dec[a], ra[b], dec[b]) * 3600.0 <= distance;
  }
};

Proximity proximity(const UserListOrder& order, const double* ra, const double* dec,
                    double distance) {
  const double half = distance / 3600.0 * kRadian / 2.0;
  const double margin = 1.0 + 1e-9;
  return {ra, dec, order.cos_dec, distance, distance / 3600.0 * margin + 1e-12,
          std::sin(half) * std::sin(half) * margin + 1e-24};
}

}  // namespace

UserListOrder SortUserList(const double* ra, const double* dec, int n, double angular_distance) {
  UserListOrder order;
  order.binsize = 2.0 * angular_distance / 3600.0;
  std::vector<int> all(n);
  for (int r = 0; r < n; ++r) all[r] = r;
  const std::vector<int> by_dec = sorted_rows(all, dec);
  order.sort_index.resize(n);
  order.bin_of_place.resize(n);
  for (int w = 0; w < n;) {
    const int end = bin_end(by_dec, dec, w, order.binsize);
    const std::vector<int> bin(by_dec.begin() + w, by_dec.begin() + end);
    const std::vector<int> by_ra = sorted_rows(bin, ra);
    std::copy(by_ra.begin(), by_ra.end(), order.sort_index.begin() + w);
    std::fill(order.bin_of_place.begin() + w, order.bin_of_place.begin() + end,
              static_cast<int>(order.bin_start.size()));
    order.bin_start.push_back(w);
    order.bin_min_dec.push_back(dec[by_dec[w]]);
    order.bin_max_dec.push_back(dec[by_dec[end - 1]]);
    w = end;
  }
  order.bin_start.push_back(n);
  order.cos_dec.resize(n);
  for (int r = 0; r < n; ++r) order.cos_dec[r] = std::cos(dec[r] * kRadian);
  order.inp_sort_index.resize(n);
  for (int p = 0; p < n; ++p) order.inp_sort_index[order.sort_index[p]] = p;
  return order;
}

namespace {

// The RA interval [low, high] that holds every row within the distance of
// the head; whole bins (no interval) when it would wrap past 0 or 360
// degrees or reach a pole.
struct RaWindow {
  bool whole = true;
  double low = 0.0, high = 0.0;
};

RaWindow ra_window(double ra, double dec, double reach) {
  RaWindow window;
  const double top = std::fabs(dec) + reach;
  if (top >= 89.0) return window;
  const double ratio = std::sin(reach * kRadian / 2.0) / std::cos(top * kRadian);
  if (ratio >= 1.0) return window;
  const double half = 2.0 * std::asin(ratio) / kRadian * (1.0 + 1e-9) + 1e-12;
  if (ra - half < 0.0 || ra + half >= 360.0) return window;
  return {false, ra - half, ra + half};
}

// The places of bin b whose RA may lie in the window (the bin is sorted
// by RA).
std::pair<int, int> bin_places(const UserListOrder& order, const double* ra, int b,
                               const RaWindow& window) {
  const auto first = order.sort_index.begin() + order.bin_start[b];
  const auto last = order.sort_index.begin() + order.bin_start[b + 1];
  if (window.whole) return {order.bin_start[b], order.bin_start[b + 1]};
  const auto lo = std::lower_bound(first, last, window.low,
                                   [ra](int row, double value) { return ra[row] < value; });
  const auto hi = std::upper_bound(lo, last, window.high,
                                   [ra](double value, int row) { return value < ra[row]; });
  return {static_cast<int>(lo - order.sort_index.begin()),
          static_cast<int>(hi - order.sort_index.begin())};
}

}  // namespace

std::vector<int> FindUserGroup(const UserListOrder& order, const double* ra, const double* dec,
                               int head, double angular_distance) {
  std::vector<int> group{head};
  const Proximity near = proximity(order, ra, dec, angular_distance);
  const int place = order.inp_sort_index[head];
  const int bins = static_cast<int>(order.bin_min_dec.size());
  const int own = order.bin_of_place[place];
  const RaWindow window = ra_window(ra[head], dec[head], near.reach);
  // A row within the distance lies within it in Dec; bins whose whole Dec
  // range lies farther end each walk.
  for (int b = own; b < bins && (b == own || order.bin_min_dec[b] <= dec[head] + near.reach);
       ++b) {
    const auto [lo, hi] = bin_places(order, ra, b, window);
    for (int p = std::max(lo, place + 1); p < hi; ++p) {
      const int k = order.sort_index[p];
      if (near.within(head, k)) group.push_back(k);
    }
  }
  for (int b = own; b >= 0 && (b == own || order.bin_max_dec[b] >= dec[head] - near.reach); --b) {
    const auto [lo, hi] = bin_places(order, ra, b, window);
    for (int p = std::min(hi, place) - 1; p >= lo; --p) {
      const int k = order.sort_index[p];
      if (near.within(head, k)) group.push_back(k);
    }
  }
  return group;
}

}  // namespace starfit
