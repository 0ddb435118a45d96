// The mask co-addition of one tile.
#include "coadd/tesssumflag/tesssumflag_kernel.h"

#include <algorithm>

// Counts flag bits over stacked masks and encodes the counts as bytes and bits. Reset must come
// first, as it sizes the buffers and stores the settings both row steps read. Build then walks the
// rows the windows span; for each row count_row fills the column counters and encode_row reads
// them at once, so one row of counts serves the whole tile. The free functions state the rules for
// one pixel; encode_row calls fraction_byte and spells the other two out in its loops.
std::vector<int> selected_bits(std::int16_t pattern) {
  std::vector<int> bits;
  const unsigned value = static_cast<std::uint16_t>(pattern);
  for (int b = 0; b < 15; ++b) {
    if ((value >> b) & 1u) bits.push_back(b);
  }
  return bits;
}

std::uint8_t count_byte(int marked) {
  return static_cast<std::uint8_t>(std::min(marked, 255));
}

std::uint8_t fraction_byte(int marked, int covered) {
  if (covered == 0) return 0;
  const float f = static_cast<float>(marked) / static_cast<float>(covered);
  // 1 of 3 gives 33.33, and adding 1 before the cut gives 34. The added 1 keeps a tiny share from
  // being cut to 0, the byte for no marks.
  const float w = 100.0f * f;
  if (w == 0.0f) return 0;
  if (w < 100.0f) return static_cast<std::uint8_t>(static_cast<int>(w + 1.0f));
  return 101;
}

bool single_bit_set(int marked, int covered0, int min_number, float min_fraction) {
  if (covered0 == 0) return false;
  // Both sides of the comparison are single precision, so 3 of 10 meets a minimum of 0.3f; a
  // double quotient would fall just below it.
  const float f = static_cast<float>(marked) / static_cast<float>(covered0);
  return marked >= min_number && f >= min_fraction;
}

namespace {

void add_coverage(const std::int16_t* __restrict row, int n, std::int32_t* __restrict q,
                  std::int32_t* __restrict q0) {
  for (int x = 0; x < n; ++x) {
    q[x] += row[x] > 0;
    q0[x] += row[x] >= 0;
  }
}

// A value marks the bit when it holds the bit and not bit 15 (the sign).
void add_marks(const std::int16_t* __restrict row, int n, int bit, std::int32_t* __restrict m) {
  // For bit 2, test is 0x8004 and want is 4: a value of 5 leaves 4 and counts, while 0x8005 leaves
  // 0x8004 and does not.
  const int test = (1 << bit) | 0x8000, want = 1 << bit;
  for (int x = 0; x < n; ++x) m[x] += (row[x] & test) == want;
}

}  // namespace

void MaskCoaddTile::reset(int nx, int ny, const MaskCoaddSettings& settings) {
  nx_ = nx;
  ny_ = ny;
  settings_ = settings;
  const std::size_t n = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
  const std::size_t p = settings.bits.size();
  planes_.assign(settings.multi ? n * p : 0, 0);
  single_.assign(settings.single ? n : 0, 0);
  covered_.assign(static_cast<std::size_t>(nx), 0);
  covered0_.assign(static_cast<std::size_t>(nx), 0);
  marked_.assign(static_cast<std::size_t>(nx) * p, 0);
}

// The counts of row y over every window that holds it; a negative value
// (-1 or bit 15) adds nothing, 0 adds to Q0 only. The loops are branch-free
// so that the compiler vectorises them.
void MaskCoaddTile::count_row(const std::vector<MaskWindow>& windows, int y) {
  std::fill(covered_.begin(), covered_.end(), 0);
  std::fill(covered0_.begin(), covered0_.end(), 0);
  std::fill(marked_.begin(), marked_.end(), 0);
  const std::size_t planes = settings_.bits.size();
  for (const MaskWindow& w : windows) {
    if (y < w.row0 || y > w.row1) continue;
    const std::int16_t* row = w.values + static_cast<std::size_t>(y - w.row0) * w.stride;
    // The bounds are closed, so columns 2 to 6 are 5 values. Columns, unlike rows, are not
    // clipped: a window must come with col0 at least 0 and col1 below nx_.
    const int n = w.col1 - w.col0 + 1;
    std::int32_t* q = covered_.data() + w.col0;
    std::int32_t* q0 = covered0_.data() + w.col0;
    add_coverage(row, n, q, q0);
    for (std::size_t k = 0; k < planes; ++k) {
      std::int32_t* m = marked_.data() + k * static_cast<std::size_t>(nx_) + w.col0;
      add_marks(row, n, settings_.bits[k], m);
    }
  }
}

void MaskCoaddTile::encode_row(int y) {
  const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(nx_);
  const std::size_t plane_size = static_cast<std::size_t>(nx_) * static_cast<std::size_t>(ny_);
  const int min_number = settings_.min_number;
  const float min_fraction = settings_.min_fraction;
  for (std::size_t k = 0; k < settings_.bits.size(); ++k) {
    const std::int32_t* m = marked_.data() + k * static_cast<std::size_t>(nx_);
    if (settings_.multi) {
      // In a 7 x 5 tile, row 2 of plane 1 starts at 1 * 35 + 14 = 49.
      std::uint8_t* out = planes_.data() + k * plane_size + row;
      if (settings_.fraction) {
        for (int x = 0; x < nx_; ++x) out[x] = fraction_byte(m[x], covered_[x]);
      } else {
        for (int x = 0; x < nx_; ++x) out[x] = static_cast<std::uint8_t>(std::min(m[x], 255));
      }
    }
    if (settings_.single) {
      std::int16_t* out = single_.data() + row;
      const int bit = 1 << settings_.bits[k];
      const std::int32_t* q0 = covered0_.data();
      for (int x = 0; x < nx_; ++x) {
        // single_bit_set, written without branches.
        const float f = static_cast<float>(m[x]) / static_cast<float>(std::max(q0[x], 1));
        const bool set = (q0[x] > 0) & (m[x] >= min_number) & (f >= min_fraction);
        out[x] = static_cast<std::int16_t>(out[x] | (set ? bit : 0));
      }
    }
  }
}

// Call reset before building again: single-plane bits are ORed into what is there, and rows the
// new windows miss would keep their old bytes.
void MaskCoaddTile::build(const std::vector<MaskWindow>& windows) {
  // With no windows, first stays ny_ and last stays -1, so the row loop does not run.
  int first = ny_, last = -1;
  for (const MaskWindow& w : windows) {
    first = std::min(first, w.row0);
    last = std::max(last, w.row1);
  }
  // Rows no window holds stay 0, as every encoding gives for an empty stack.
  for (int y = std::max(first, 0); y <= std::min(last, ny_ - 1); ++y) {
    count_row(windows, y);
    encode_row(y);
  }
}
