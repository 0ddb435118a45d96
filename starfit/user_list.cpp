#include "starfit/user_list.h"

#include <algorithm>
#include <cmath>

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

bool within(const double* ra, const double* dec, int a, int b, double angular_distance) {
  return wcsdist(ra[a], dec[a], ra[b], dec[b]) * 3600.0 <= angular_distance;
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
  order.inp_sort_index.resize(n);
  for (int p = 0; p < n; ++p) order.inp_sort_index[order.sort_index[p]] = p;
  return order;
}

std::vector<int> FindUserGroup(const UserListOrder& order, const double* ra, const double* dec,
                               int head, double angular_distance) {
  std::vector<int> group{head};
  const int n = static_cast<int>(order.sort_index.size());
  const int place = order.inp_sort_index[head];
  const int bins = static_cast<int>(order.bin_min_dec.size());
  // A row within the distance lies within it in Dec; bins whose whole Dec
  // range lies farther end each walk.
  const double reach = angular_distance / 3600.0;
  int last_bin = order.bin_of_place[place];
  while (last_bin + 1 < bins && order.bin_min_dec[last_bin + 1] <= dec[head] + reach) ++last_bin;
  for (int p = place + 1; p < std::min(n, order.bin_start[last_bin + 1]); ++p) {
    const int k = order.sort_index[p];
    if (within(ra, dec, head, k, angular_distance)) group.push_back(k);
  }
  int first_bin = order.bin_of_place[place];
  while (first_bin > 0 && order.bin_max_dec[first_bin - 1] >= dec[head] - reach) --first_bin;
  for (int p = place - 1; p >= order.bin_start[first_bin]; --p) {
    const int k = order.sort_index[p];
    if (within(ra, dec, head, k, angular_distance)) group.push_back(k);
  }
  return group;
}

}  // namespace starfit
