// The mask co-addition of one tile: for every tile pixel the stack of the
// mask values of the frames that cover it, and for each selected bit
// Q = the covering values above 0 (multi-plane), Q0 = those of 0 and above
// (single-plane) and M = the values of 0 and above that carry the bit. A
// frame that does not cover a pixel (the stack's -1) and a value with bit
// 15 set (negative) count in none of them.
//
// The stack is built from the windows of the frames that overlap the tile
// only, row by row and frame by frame, so the cost per pixel grows with the
// depth and not with the length of the frame list; the result is that of
// a stack over every frame of the list.
#pragma once

#include <cstdint>
#include <vector>

// selected_bits: the bits 0..14 set in `pattern`, ascending (bit 15 is
// never selected).
std::vector<int> selected_bits(std::int16_t pattern);

// count_byte: count encoding: M, or 255 above 255.
std::uint8_t count_byte(int marked);

// fraction_byte: fraction encoding: W = 100 * M / Q in single precision;
// 0 when W is 0 or Q is 0 (no positive value: nothing to take a fraction
// of), W + 1 truncated below 100, 101 otherwise.
std::uint8_t fraction_byte(int marked, int covered);

// single_bit_set: the single-plane criterion, M >= min_number and
// M / Q0 >= min_fraction (single precision); never when Q0 is 0.
bool single_bit_set(int marked, int covered0, int min_number, float min_fraction);

struct MaskCoaddSettings {
  std::vector<int> bits;  // selected bits, ascending (the planes)
  bool multi = true, single = false, fraction = false;
  int min_number = 1;
  float min_fraction = 0.0f;
};

// One frame's window over the tile: tile-relative closed bounds and its
// values, row by row (stride values a row, the first at (col0, row0)).
struct MaskWindow {
  int col0 = 0, row0 = 0, col1 = -1, row1 = -1;
  const std::int16_t* values = nullptr;
  int stride = 0;
};

class MaskCoaddTile {
 public:
  // reset: an nx x ny tile, every byte and value 0.
  void reset(int nx, int ny, const MaskCoaddSettings& settings);
  // build: the tile's planes and single-plane mask from the windows of the
  // frames that overlap it (any order: the counts do not depend on it).
  void build(const std::vector<MaskWindow>& windows);

  int nx() const { return nx_; }
  int ny() const { return ny_; }
  // planes: plane k (0-based) of the k-th selected bit, nx * ny bytes
  // each, laid end to end (empty without multi-plane output).
  const std::vector<std::uint8_t>& planes() const { return planes_; }
  // single: the single-plane mask, nx * ny values (empty without it).
  const std::vector<std::int16_t>& single() const { return single_; }

 private:
  void count_row(const std::vector<MaskWindow>& windows, int y);
  void encode_row(int y);

  int nx_ = 0, ny_ = 0;
  MaskCoaddSettings settings_;
  std::vector<std::uint8_t> planes_;
  std::vector<std::int16_t> single_;
  // One row's counts: Q, Q0 and M per selected bit (bit-major).
  std::vector<std::int32_t> covered_, covered0_, marked_;
};
