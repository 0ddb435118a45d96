// The hit lists of the run and the statistics, hit-size and
// energy-versus-size tables made of them. Sums over hits are formed in
// double: a float sum of 1/weight drifts by whole counts over 10^5 hits.
#include <climits>
#include <cstdio>

#include "frametools/hitcount/hitcount.h"

namespace hitcount {

namespace {

// (int)(sum + 0.5), the largest int for a sum beyond the int range.
int rounded_rate(double sum) {
  const double r = sum + 0.5;
  if (!(r < static_cast<double>(INT_MAX))) return INT_MAX;
  return static_cast<int>(r);
}

void set_list_label(pixcore::TableOutputList& table, int bit, int row) {
  char text[16];
  if (bit == -1) {
    table.sset("anybit", 0, row);
  } else if (bit == -2) {
    table.sset("allbits", 0, row);
  } else {
    std::snprintf(text, sizeof text, "%d", bit);
    table.sset(text, 0, row);
  }
}

}  // namespace

simple_node::simple_node(int lists)
    : object(), n_bits(lists - 2), lists_(static_cast<size_t>(lists > 0 ? lists : 0)) {}

void simple_node::AddPoint(int list, int size, double weight) {
  lists_[static_cast<size_t>(list)].push_back(Hit{size, 0.0, weight});
}

void simple_node::AddPoint(int list, double energy, int size, double weight) {
  lists_[static_cast<size_t>(list)].push_back(Hit{size, energy, weight});
}

void simple_node::WriteStat(pixcore::TableOutputList& table, const int* bits) {
  max_size = 0;
  for (size_t i = 0; i < lists_.size(); ++i) {
    long long pixels = 0;
    double hit_rate = 0.0, pixel_rate = 0.0;
    for (const Hit& h : lists_[i]) {
      pixels += h.size;
      hit_rate += 1.0 / h.weight;
      pixel_rate += h.size / h.weight;
      if (h.size > max_size) max_size = h.size;
    }
    const int row = static_cast<int>(i);
    set_list_label(table, bits[i], row);
    table.iset(static_cast<int>(lists_[i].size()), 1, row);
    table.iset(pixels > INT_MAX ? INT_MAX : static_cast<int>(pixels), 2, row);
    table.iset(rounded_rate(hit_rate), 3, row);
    table.iset(rounded_rate(pixel_rate), 4, row);
  }
  max_size = max_size + 1;
}

std::map<int, simple_node::SizeRow> simple_node::SizeRows() const {
  std::map<int, SizeRow> rows;
  for (size_t i = 0; i < lists_.size(); ++i) {
    for (const Hit& h : lists_[i]) {
      SizeRow& row = rows[h.size];
      if (row.counts.empty()) {
        row.counts.assign(lists_.size(), 0);
        row.energies.assign(lists_.size(), 0.0);
      }
      ++row.counts[i];
      row.energies[i] += h.energy;
    }
  }
  return rows;
}

// Rows only for the sizes some list has; the tables are allocated with as
// many rows as that, which is what the reduced max_size rows come to.
void simple_node::WriteRHSize(pixcore::TableOutputList& sizes, const int* /*bits*/) {
  const std::map<int, SizeRow> rows = SizeRows();
  sizes.Allocate(static_cast<int>(rows.size()));
  int r = 0;
  for (const auto& [size, row] : rows) {
    sizes.iset(r, 0, r);
    sizes.iset(size, 1, r);
    for (size_t i = 0; i < row.counts.size(); ++i) sizes.iset(row.counts[i], static_cast<int>(i) + 2, r);
    ++r;
  }
}

void simple_node::WriteRHSizeAndEnergy(pixcore::TableOutputList& sizes,
                                       pixcore::TableOutputList& energies, const int* bits) {
  WriteRHSize(sizes, bits);
  const std::map<int, SizeRow> rows = SizeRows();
  energies.Allocate(static_cast<int>(rows.size()));
  int r = 0;
  for (const auto& [size, row] : rows) {
    energies.iset(r, 0, r);
    energies.iset(size, 1, r);
    for (size_t i = 0; i < row.counts.size(); ++i) {
      const double mean = row.counts[i] > 0 ? row.energies[i] / row.counts[i] : 0.0;
      energies.fset(static_cast<float>(mean), static_cast<int>(i) + 2, r);
    }
    ++r;
  }
}

}  // namespace hitcount
