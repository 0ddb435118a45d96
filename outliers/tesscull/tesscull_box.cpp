#include "outliers/tesscull/tesscull_box.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// A box value as one sortable key: the float's bits mapped so that unsigned
// order is the values' order, above the tile column at which the value
// leaves the box. Keys sort by value; the column only tells when to drop it.
std::uint64_t box_key(float v, int leaves_at) {
  std::uint32_t u;
  std::memcpy(&u, &v, sizeof u);
  u = (u & 0x80000000u) != 0 ? ~u : (u | 0x80000000u);
  return (static_cast<std::uint64_t>(u) << 32) | static_cast<std::uint32_t>(leaves_at);
}

double key_value(std::uint64_t key) {
  std::uint32_t u = static_cast<std::uint32_t>(key >> 32);
  u = (u & 0x80000000u) != 0 ? (u ^ 0x80000000u) : ~u;
  float v;
  std::memcpy(&v, &u, sizeof v);
  return v;
}

int leaves_at(std::uint64_t key) { return static_cast<int>(key & 0xFFFFFFFFu); }

bool covers(const TesscullPart& part, int x) { return x >= part.tile_col0 && x <= part.tile_col1; }

// Appends the keys of the valid values of part columns [c0, c1] in the box
// rows of y. A value of column c leaves the box of a pixel past c + half_x,
// or past the part's last column.
void append_keys(const TesscullPart& part, int c0, int c1, int y, const TesscullRun& run,
                 std::vector<std::uint64_t>* out) {
  const int r0 = std::max(y - run.half_y, part.tile_row0);
  const int r1 = std::min(y + run.half_y, part.tile_row1);
  for (int c = c0; c <= c1; ++c) {
    const int leave = std::min(c + run.half_x, part.tile_col1) + 1;
    for (int r = r0; r <= r1; ++r) {
      const float v = part.values[tesscull_part_index(part, c, r)];
      if (!std::isnan(v)) out->push_back(box_key(v, leave));
    }
  }
}

// The keys of `kept` (sorted) and `entering` (sorted) merged into *to, and
// their values into run->box_values. The merge takes no branch per key.
void merge_keys(const std::vector<std::uint64_t>& kept,
                const std::vector<std::uint64_t>& entering, std::vector<std::uint64_t>* to,
                std::vector<double>* values) {
  const std::size_t n = kept.size() + entering.size();
  to->resize(n);
  values->resize(n);
  const std::uint64_t *a = kept.data(), *a_end = a + kept.size();
  const std::uint64_t *b = entering.data(), *b_end = b + entering.size();
  std::uint64_t* o = to->data();
  while (a < a_end && b < b_end) {
    const bool take_b = *b < *a;
    *o++ = take_b ? *b : *a;
    a += !take_b;
    b += take_b;
  }
  o = std::copy(a, a_end, o);
  std::copy(b, b_end, o);
  for (std::size_t k = 0; k < n; ++k) (*values)[k] = key_value((*to)[k]);
}

}  // namespace

void tesscull_box_start(const TesscullTile& ts, int x, int y, TesscullRun* run) {
  run->box_keys.clear();
  for (int i : ts.row_parts) {
    const TesscullPart& part = ts.parts[static_cast<std::size_t>(i)];
    if (!covers(part, x)) continue;
    append_keys(part, std::max(x - run->half_x, part.tile_col0),
                std::min(x + run->half_x, part.tile_col1), y, *run, &run->box_keys);
  }
  std::sort(run->box_keys.begin(), run->box_keys.end());
  run->box_values.resize(run->box_keys.size());
  for (std::size_t k = 0; k < run->box_keys.size(); ++k) {
    run->box_values[k] = key_value(run->box_keys[k]);
  }
}

void tesscull_box_step(const TesscullTile& ts, int x, int y, TesscullRun* run) {
  // What enters: the new right-hand column of every part that goes on, and
  // the first columns of a part that begins here.
  run->box_entering.clear();
  const int in = x + run->half_x;
  for (int i : ts.row_parts) {
    const TesscullPart& part = ts.parts[static_cast<std::size_t>(i)];
    if (!covers(part, x)) continue;
    if (covers(part, x - 1)) {
      if (in <= part.tile_col1) append_keys(part, in, in, y, *run, &run->box_entering);
    } else {
      append_keys(part, part.tile_col0, std::min(in, part.tile_col1), y, *run,
                  &run->box_entering);
    }
  }
  // What leaves: every value whose leaving column is reached (kept in place).
  std::vector<std::uint64_t>& keys = run->box_keys;
  std::size_t kept = 0;
  for (const std::uint64_t key : keys) {
    keys[kept] = key;
    kept += leaves_at(key) > x;
  }
  if (kept == keys.size() && run->box_entering.empty()) return;
  keys.resize(kept);
  std::sort(run->box_entering.begin(), run->box_entering.end());
  merge_keys(keys, run->box_entering, &run->box_merged, &run->box_values);
  keys.swap(run->box_merged);
}
