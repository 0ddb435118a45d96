/*
 * Makes sets of 16-bit masks on a grid, either from given pixels or from a seed. Masks pass
 * through a list of their nonzero pixels on the way to disk, while paths and geometry rows gather
 * in a RegriddedSet, from which the tables are written last. Placements are drawn apart from the
 * pixel values, so the cached form can describe its whole set first and create pixels only if the
 * folder is not complete.
 */
#include "synth/regridded_masks.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "synth/seeded_random.h"
#include "synth/text_files.h"

namespace skyweave::synth {

namespace {

// Lists the nonzero pixels in row order as 0-based column, row and value; an all-zero mask gives
// an empty list. With nx = 3, a value at element 4 becomes column 1, row 1. Negative values, those
// with bit 15 set, keep their sign.
std::vector<MaskBits> mask_bits(const PlacedMask& m) {
  if (m.values.size() != static_cast<std::size_t>(m.nx * m.ny)) {
    throw std::invalid_argument("PlacedMask: " + std::to_string(m.values.size()) +
                                " values for a mask of " + std::to_string(m.nx * m.ny));
  }
  std::vector<MaskBits> bits;
  bits.reserve(m.values.size());
  for (long j = 0; j < m.ny; ++j) {
    for (long i = 0; i < m.nx; ++i) {
      const long v = m.values[static_cast<std::size_t>(j * m.nx + i)];
      if (v != 0) bits.push_back(MaskBits{i, j, v});
    }
  }
  return bits;
}

// The paths and the folder named in the table both come from set->dir, so calling this again with
// another dir rewrites the tables for a folder that has been moved.
void write_tables(RegriddedSet* set) {
  set->geometry = set->dir + "/geom.tbl";
  write_text_file(set->geometry, geometry_table_text(set->dir + "/", set->rows));
  set->mask_list = set->dir + "/masks.lst";
  write_list_file(set->mask_list, set->frames);
}

}  // namespace

FrameDescription regridded_mask(const FrameDescription& grid, int x_offset, int y_offset, long nx,
                                long ny) {
  FrameDescription f = regridded_frame(grid, x_offset, y_offset, nx, ny);
  f.bitpix = 16;
  return f;
}

RegriddedSet write_placed_masks(const std::string& dir, const FrameDescription& grid,
                                const std::vector<PlacedMask>& masks) {
  RegriddedSet set;
  set.dir = dir;
  set.grid = grid;
  set.grf = dir + "/grf.tbl";
  write_grf_table(set.grf, grid);
  for (const PlacedMask& m : masks) {
    FrameDescription frame = regridded_mask(grid, m.x_offset, m.y_offset, m.nx, m.ny);
    for (const std::string& c : m.extra_cards) frame.extra_cards.push_back(c);
    const std::string name = "mask_" + std::to_string(set.frames.size() + 1) + ".fits";
    set.frames.push_back(dir + "/" + name);
    // The pixel list is made before write_mask runs, so a mask of the wrong size throws before its
    // own file is written; the masks before it are already on disk.
    write_mask(set.frames.back(), frame, mask_bits(m), 16, 0);
    set.rows.push_back(
        GeometryRow{static_cast<int>(m.nx), static_cast<int>(m.ny), m.x_offset, m.y_offset, name});
  }
  write_tables(&set);
  return set;
}

namespace {

// The masks' placements, from their own sequence, apart from the pixels'
// (each mask has its own), so a set is described without its pixels.
std::vector<PlacedMask> placements(const MaskSetSpec& spec) {
  // The draw order, x then y for each mask, decides the placements that seeded_masks and
  // cached_mask_set must agree on. Offsets run from 0 to room inclusive, so a mask no larger than
  // the grid stays inside it.
  SeededRandom rng(spec.seed);
  const long room = spec.grid - spec.frame;
  std::vector<PlacedMask> masks(static_cast<std::size_t>(spec.frames));
  for (PlacedMask& m : masks) {
    m.x_offset = static_cast<int>(std::floor(rng.uniform(0.0, room + 1.0)));
    m.y_offset = static_cast<int>(std::floor(rng.uniform(0.0, room + 1.0)));
    m.nx = m.ny = spec.frame;
  }
  return masks;
}

}  // namespace

std::vector<PlacedMask> seeded_masks(const MaskSetSpec& spec) {
  std::vector<PlacedMask> masks = placements(spec);
  std::uint64_t k = 0;
  for (PlacedMask& m : masks) {
    SeededRandom rng(spec.seed * 1000003u + ++k);
    m.values.resize(static_cast<std::size_t>(m.nx * m.ny));
    for (std::int16_t& v : m.values) {
      // A zero pixel uses one draw, any other pixel bits + 2. A change to one rate can therefore
      // alter all later pixels of the same mask, but not other masks, which have their own seeds.
      if (rng.uniform() < spec.zero_rate) {
        v = 0;
        continue;
      }
      // The marker bit above the seeded ones keeps the pixel nonzero even if none of them is set.
      // With bits = 4 the value starts at 16; bits 0 and 2 make it 21, and bit 15 then gives 21 -
      // 32768 = -32747, stored as 0x8015. `bits` can be at most 14 for the marker to stay below
      // bit 15.
      int value = 1 << spec.bits;
      for (int b = 0; b < spec.bits; ++b) {
        if (rng.uniform() < spec.bit_rate) value |= 1 << b;
      }
      if (rng.uniform() < spec.bit15_rate) value -= 0x8000;  // bit 15 of a signed 16-bit value
      v = static_cast<std::int16_t>(value);
    }
  }
  return masks;
}

RegriddedSet cached_mask_set(const MaskSetSpec& spec) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                           "/skyweave-masks-" + std::to_string(spec.grid) + "-" +
                           std::to_string(spec.frame) + "-" + std::to_string(spec.frames) + "-" +
                           std::to_string(spec.bits) + "-" + std::to_string(spec.seed);
  const FrameDescription grid = grf_grid(spec.grid, spec.grid);
  RegriddedSet set;
  set.dir = base;
  set.grid = grid;
  set.grf = base + "/grf.tbl";
  int k = 0;
  // The names and rows repeat what write_placed_masks produces and must be kept in step with it,
  // as a complete folder is returned without being read.
  for (const PlacedMask& m : placements(spec)) {
    const std::string name = "mask_" + std::to_string(++k) + ".fits";
    set.frames.push_back(base + "/" + name);
    set.rows.push_back(
        GeometryRow{static_cast<int>(m.nx), static_cast<int>(m.ny), m.x_offset, m.y_offset, name});
  }
  set.geometry = base + "/geom.tbl";
  set.mask_list = base + "/masks.lst";
  if (std::filesystem::exists(base + "/complete")) return set;
  std::filesystem::remove_all(base);  // left incomplete by an interrupted run
  const std::string building = base + ".building-" + std::to_string(getpid());
  std::filesystem::remove_all(building);
  std::filesystem::create_directories(building);
  // The result is ignored, since its paths point into the building folder; `set` already holds the
  // final ones.
  write_placed_masks(building, grid, seeded_masks(spec));
  std::error_code taken;
  std::filesystem::rename(building, base, taken);
  if (taken) {  // another process was first
    std::filesystem::remove_all(building);
    return set;
  }
  // The table and the list name the folder they are in.
  write_tables(&set);
  // Written after the tables, so that the marker is missing if the process stops before they name
  // the final folder.
  write_text_file(base + "/complete", "");
  return set;
}

}  // namespace skyweave::synth
