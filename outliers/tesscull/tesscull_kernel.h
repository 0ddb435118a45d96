// The pixel work of one tile: for every pixel of the covered range the
// stack of the frames' values there (in list order, with the least
// uncertainty as floor), its centre and spread, and each frame's deviation.
// The covering frames of a row are found once per row, so each pixel tests
// only those, by their column bounds.
#pragma once

#include <cstdint>
#include <vector>

#include "outliers/common/stack_stats.h"
#include "outliers/common/tile_overlap.h"
#include "outliers/tesscull/tesscull.h"

// What the run keeps from tile to tile.
struct TesscullRun {
  StackSettings settings;
  StackContext ctx;
  StackScratch scratch;
  std::vector<double> stack;
  std::vector<int> counts;  // outliers per frame, never reset
  // Box mode: the half-widths of the box, its valid values at the pixel in
  // ascending order, and the keys that move them along a row
  // (tesscull_box.h).
  bool box = false;
  int half_x = 0, half_y = 0;
  std::vector<double> box_values;
  std::vector<std::uint64_t> box_keys, box_entering, box_merged;
  long overlaps = 0;        // tile-frame overlaps over all tiles
};

// The tile being worked: the overlapping frames in list order and their parts.
struct TesscullTile {
  std::vector<int> frames;
  std::vector<TesscullPart> parts;
  std::vector<int> row_parts;  // parts that cover the current row
  int col0 = 1000000, col1 = -1000000, row0 = 1000000, row1 = -1000000;
};

// The element of tile pixel (x, y) in a part's arrays.
inline std::size_t tesscull_part_index(const TesscullPart& part, int x, int y) {
  return static_cast<std::size_t>(y - part.tile_row0) *
             static_cast<std::size_t>(part.frame_window.width()) +
         static_cast<std::size_t>(x - part.tile_col0);
}

// The core's steps that both work steps share: PREFIX split into
// params->prefix_dir and prefix_base; the frames that share pixels with tile
// t (list order) with their parts' bounds; their parts read, and the
// covered range.
void tesscull_set_prefix_parts(TesscullParams* p);
void tesscull_find_overlaps(const TesscullParams* p, const TesscullFrames* fr, int t,
                            TesscullTile* ts, std::vector<TileImageOverlap>* overlaps,
                            ModuleStatus* s);
bool tesscull_read_parts(TesscullParams* p, const TesscullFrames* fr, TesscullWorkNames* names,
                         const std::vector<TileImageOverlap>& overlaps, TesscullTile* ts,
                         ModuleStatus* s);

// tesscull_judge_tile: judges every pixel of ts's covered range into the
// parts' deviations and raises run->counts of the frames with outliers.
//   Result: true; false with the status of a failed statistic.
bool tesscull_judge_tile(TesscullTile* ts, TesscullRun* run, ModuleStatus* s);
