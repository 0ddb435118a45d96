// The input sort: every band's records on the long axis, by the shell sort
// whose handling of equal keys decides the order of the outputs. It runs on
// (key, index) pairs and moves each record once afterwards.
#include <cstdio>
#include <utility>

#include "merge/colorlink/colorlink_input.h"
#include "merge/colorlink/colorlink_messages.h"

namespace {

// One vector holds the records of all bands; s.at(k, b) finds place k of band b in it, so the
// other bands stay untouched.
template <class Record>
void sort_band(std::vector<Record>* records, const ColorlinkSources& s, int b, bool on_x) {
  const int n = s.nsrc[b];
  std::vector<double> keys(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    const Record& r = (*records)[s.at(k, b)];
    keys[static_cast<std::size_t>(k)] = on_x ? r.x : r.y;
  }
  const std::vector<int> order = colorlink_shell_sort_order(keys);
  // The copy is needed because order[k] is an old place: writing straight into the band would
  // overwrite records still to be read.
  std::vector<Record> sorted(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k)
    sorted[static_cast<std::size_t>(k)] = (*records)[s.at(order[static_cast<std::size_t>(k)], b)];
  for (int k = 0; k < n; ++k)
    (*records)[s.at(k, b)] = std::move(sorted[static_cast<std::size_t>(k)]);
}

}  // namespace

// Equal keys can change order: 2, 2, 1, 3 gives 2, 1, 0, 3, because gap 2 carries the first 2 past
// the second. A stable sort would give 2, 0, 1, 3. With fewer than two keys the first gap is 0 and
// no pass runs.
std::vector<int> colorlink_shell_sort_order(const std::vector<double>& keys) {
  const int n = static_cast<int>(keys.size());
  std::vector<std::pair<double, int>> a(keys.size());
  for (int k = 0; k < n; ++k)
    a[static_cast<std::size_t>(k)] = {keys[static_cast<std::size_t>(k)], k};
  for (int gap = n / 2; gap > 0; gap /= 2) {
    for (int i = gap; i < n; ++i) {
      const std::pair<double, int> taken = a[static_cast<std::size_t>(i)];
      int j = i;
      for (; j >= gap && a[static_cast<std::size_t>(j - gap)].first > taken.first; j -= gap)
        a[static_cast<std::size_t>(j)] = a[static_cast<std::size_t>(j - gap)];
      a[static_cast<std::size_t>(j)] = taken;
    }
  }
  std::vector<int> order(keys.size());
  for (int k = 0; k < n; ++k)
    order[static_cast<std::size_t>(k)] = a[static_cast<std::size_t>(k)].second;
  return order;
}

void sort_point_sources(ColorlinkSources* sources) {
  colorlink_timing("Input data sorting started");
  // QUARN records sort on y whatever long_axis says, matching the axis choice in linkage, whose
  // window cursors only move forward and so need ascending keys.
  const bool quarn = !sources->quarn.empty();
  for (int b = 0; b < sources->nbands; ++b) {
    if (quarn) {
      sort_band(&sources->quarn, *sources, b, false);
    } else {
      sort_band(&sources->orlix, *sources, b, long_axis == 0);
    }
  }
  colorlink_timing("Input data sorting completed");
}
