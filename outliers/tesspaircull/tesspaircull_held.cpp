// tesspaircull's held images: deviation images are zero almost everywhere,
// so an image is held as its elements that are not +0.0 (compared bit for
// bit, so -0.0 and every NaN are kept as they are), row by row in column
// order. An image with many such elements is held whole.
#include "outliers/tesspaircull/tesspaircull.h"

namespace {

// The kept elements of one row, read eight at a time: a block of +0.0 is
// passed over at once.
void keep_row(const float* row, int nx, TesspaircullHeld* held) {
  constexpr int kBlock = 8;
  int x = 0;
  for (; x + kBlock <= nx; x += kBlock) {
    std::uint32_t any = 0;
    for (int i = 0; i < kBlock; ++i) any |= tesspaircull_bits(row[x + i]);
    if (any == 0u) continue;
    for (int i = x; i < x + kBlock; ++i) {
      if (tesspaircull_bits(row[i]) == 0u) continue;
      held->values.push_back(row[i]);
      held->cols.push_back(i);
    }
  }
  for (; x < nx; ++x) {
    if (tesspaircull_bits(row[x]) == 0u) continue;
    held->values.push_back(row[x]);
    held->cols.push_back(x);
  }
}

// Kept sparsely, an element costs its value and its column: worth it while
// the kept elements take at most half the memory of the whole image. The
// rows are kept until that is passed; then the image is held whole.
bool keep_sparse(const std::vector<float>& pixels, int nx, int ny, TesspaircullHeld* held) {
  const std::size_t most = pixels.size() / 4;
  held->values.clear();
  held->row_begin.reserve(static_cast<std::size_t>(ny) + 1);
  for (int y = 0; y < ny; ++y) {
    held->row_begin.push_back(held->values.size());
    keep_row(pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(nx), nx,
             held);
    if (held->values.size() > most) return false;
  }
  held->row_begin.push_back(held->values.size());
  return true;
}

}  // namespace

void tesspaircull_hold(std::vector<float>* pixels, int nx, int ny, TesspaircullHeld* held) {
  held->negated = 0;
  held->cols.clear();
  held->row_begin.clear();
  held->sparse = keep_sparse(*pixels, nx, ny, held);
  if (held->sparse) return;
  held->cols.clear();
  held->row_begin.clear();
  held->values.swap(*pixels);  // the image itself; the caller gets a spare buffer back
}

// *zeros is all +0.0 between calls (the kept elements put in are taken
// out again by tesspaircull_fold_back), so no image pays for clearing it.
const std::vector<float>& tesspaircull_unfold(const TesspaircullHeld& held, int nx, int ny,
                                              std::vector<float>* zeros) {
  if (!held.sparse) return held.values;
  const std::size_t size = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
  if (zeros->size() != size) zeros->assign(size, 0.0f);
  for (int y = 0; y < ny; ++y) {
    float* row = zeros->data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(nx);
    const std::size_t end = held.row_begin[static_cast<std::size_t>(y) + 1];
    for (std::size_t k = held.row_begin[static_cast<std::size_t>(y)]; k < end; ++k) {
      row[held.cols[k]] = held.values[k];
    }
  }
  return *zeros;
}

void tesspaircull_fold_back(const TesspaircullHeld& held, int nx, std::vector<float>* zeros) {
  if (!held.sparse) return;
  for (std::size_t y = 0; y + 1 < held.row_begin.size(); ++y) {
    float* row = zeros->data() + y * static_cast<std::size_t>(nx);
    for (std::size_t k = held.row_begin[y]; k < held.row_begin[y + 1]; ++k) row[held.cols[k]] = 0;
  }
}
