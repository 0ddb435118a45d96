// tesssum's frame windows over one row of tiles.
#include "coadd/tesssum/tesssum_tile.h"

namespace {

// Inclusive, in GRF columns: offset 10 and width 5 give 14.
int last_column(const TileSet& tiles, int k) { return tiles.x_offset[k] + tiles.width[k] - 1; }

}  // namespace

// Pointers into single_ last until the next frame is read there, so the caller must add a window
// before asking for another.
bool TesssumRowWindows::window(const TileSet& tiles, int k, int j, const GeomFrame& frame,
                               const TileImageOverlap& o, const TesssumTileNames* names,
                               ModuleStatus* status, CoaddWindow* out) {
  const int column = k % tiles.columns, row = k / tiles.columns;
  // Tiles count along rows: with 4 columns, k = 6 is row 1, column 2. Kept windows hold the old
  // row's lines and are useless now.
  if (row != row_) {
    kept_.clear();
    row_ = row;
  }
  auto at = kept_.find(j);
  Kept* kept = at != kept_.end() ? &at->second : nullptr;
  if (kept == nullptr) {
    // Whole rows: one contiguous read, and the rows are read off the disk
    // whole in any case.
    const FrameWindowBounds b{0, frame.nx - 1, o.image_row0, o.image_row1};
    const int frame_last = frame.x_offset + frame.nx - 1;
    const bool reaches_on = column + 1 < tiles.columns && frame_last > last_column(tiles, k);
    kept = reaches_on ? &kept_[j] : &single_;
    kept->bounds = b;
    if (!tesssum_read_data(&kept->data, names, frame, b, status)) {
      // Otherwise a later tile would find the half-read entry and use it. For single_ there is no
      // entry and nothing happens.
      kept_.erase(j);
      return false;
    }
  }
  const int stride = kept->bounds.width();
  // Two rows into a window 100 wide, at column 7, gives 2 * 100 + 7 = 207.
  const std::size_t first = static_cast<std::size_t>(o.image_row0 - kept->bounds.row0) * stride +
                            static_cast<std::size_t>(o.image_col0 - kept->bounds.col0);
  out->values = kept->data.values.data() + first;
  out->uncs = kept->data.has_unc ? kept->data.uncs.data() + first : nullptr;
  out->covs = kept->data.has_cov ? kept->data.covs.data() + first : nullptr;
  out->stride = stride;
  return true;
}

// Call it after the tile's last window(), since erasing frees the data behind those pointers. A
// frame ending exactly on the tile's last column goes too.
void TesssumRowWindows::end_tile(const TileSet& tiles, int k, const std::vector<GeomFrame>& frames) {
  const int tile_last = last_column(tiles, k);
  for (auto it = kept_.begin(); it != kept_.end();) {
    const GeomFrame& f = frames[static_cast<std::size_t>(it->first)];
    if (f.x_offset + f.nx - 1 <= tile_last) {
      it = kept_.erase(it);
    } else {
      ++it;
    }
  }
}
