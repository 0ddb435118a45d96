// The quicksort of the source-table readers and the source correlation.
#include <utility>

#include "pointing/aimtune/aimtune.h"

namespace {

void exchange(double* arrays[7], int p, int q) {
  for (int k = 0; k < 7; ++k) std::swap(arrays[k][p], arrays[k][q]);
}

// One partition around key[last]; returns the pivot's final place. The
// scans pass a NaN (no comparison with it holds), so every exchange moves
// both scans on and the partition always ends.
int partition(double* arrays[7], int first, int last) {
  const double* key = arrays[0];
  const double pivot = key[last];
  int i = first, j = last;
  while (i < j) {
    while (i < j && !(key[i] > pivot)) ++i;
    while (j > i && !(key[j] < pivot)) --j;
    if (i < j) exchange(arrays, i, j);
  }
  exchange(arrays, i, last);
  return i;
}

}  // namespace

void aimtune_quicksort(double* key, double* a, double* b, double* c, double* d, double* e,
                       double* f, int first, int last) {
  double* arrays[7] = {key, a, b, c, d, e, f};
  // The smaller part is sorted by recursion and the larger one in the loop,
  // so an already sorted table needs no deeper stack than log2 of its rows.
  while (first < last) {
    const int p = partition(arrays, first, last);
    if (p - first < last - p) {
      aimtune_quicksort(key, a, b, c, d, e, f, first, p - 1);
      first = p + 1;
    } else {
      aimtune_quicksort(key, a, b, c, d, e, f, p + 1, last);
      last = p - 1;
    }
  }
}
