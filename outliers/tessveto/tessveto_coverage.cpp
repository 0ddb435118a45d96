// get_covg_img: coverage values on the current map's grid from the coverage
// tiles. A tile's size and offset are read at its first use and kept; for
// each map only the tiles that overlap it are opened again, and only the
// overlapping rectangle is read.
#include <fitsio.h>

#include <cstdio>
#include <exception>
#include <new>

#include "outliers/common/frame_window.h"
#include "outliers/common/tile_overlap.h"
#include "outliers/tessveto/tessveto.h"
#include "support/common/fits_file.h"

namespace {

constexpr int kFnReadData = 0x14;
// Function and message codes are separate number spaces: 0x09 as a function is READ_COVG in
// tessveto's table, while message 0x09 has no text there.
constexpr int kFnReadCovg = 0x09;
constexpr int kMsgMissingKeyword = 0x06;
constexpr int kMsgBadKeywordRead = 0x16;

// Returns false in every case, so a caller can record the code and leave with one return
// statement.
bool fail(ModuleStatus* s, int function, int message) {
  s->code = module_code(function, message);
  return false;
}

// The tile's size and OFFSET_X / OFFSET_Y.
bool learn_tile(const std::string& path, CoverageTile* tile, ModuleStatus* s) {
  int st = 0;
  skyweave::FitsFile f;
  if (skyweave::open_fits_input(f.out(), path.c_str(), &st) != 0) {
    std::printf("rmask_compute:Error in opening Cov Tile for %s\n", path.c_str());
    return fail(s, kFnReadData, kMsgFopenFailed);
  }
  long axes[2] = {0, 0};
  // Only the first two axes are asked for. Both lengths start at 0, so an axis the call leaves
  // unset fails the size test instead of giving an empty tile.
  if (fits_get_img_size(f.get(), 2, axes, &st) != 0 || axes[0] < 1 || axes[1] < 1) {
    std::printf("rmask_compute:Error in reading FITS File %s\n", path.c_str());
    return fail(s, kFnReadData, kMsgBadKeywordRead);
  }
  if (fits_read_key(f.get(), TINT, "OFFSET_X", &tile->offset_x, nullptr, &st) != 0) {
    std::printf("rmask_compute: Missing Keyword 'OFFSET_X' in FITS file %s\n", path.c_str());
    return fail(s, kFnReadData, kMsgMissingKeyword);
  }
  if (fits_read_key(f.get(), TINT, "OFFSET_Y", &tile->offset_y, nullptr, &st) != 0) {
    std::printf("rmask_compute: Missing Keyword 'OFFSET_Y' in FITS file %s\n", path.c_str());
    return fail(s, kFnReadData, kMsgMissingKeyword);
  }
  tile->nx = static_cast<int>(axes[0]);
  tile->ny = static_cast<int>(axes[1]);
  // Set last, once the size and both offsets are stored, so a tile whose header fails part-way
  // never counts as known.
  tile->known = true;
  return true;
}

// Copies the overlapping rectangle of one tile into the map's values.
bool copy_tile(const std::string& path, const TileImageOverlap& o, const TessvetoWork* w,
               int verbose, std::vector<float>* values, ModuleStatus* s) {
  FrameWindowBounds window;
  window.col0 = o.tile_col0;
  window.col1 = o.tile_col1;
  window.row0 = o.tile_row0;
  window.row1 = o.tile_row1;
  std::vector<float> part;
  // Only the overlap is read, so part is indexed from the rectangle's own corner, not from the
  // tile's.
  const FrameWindowRead read = read_frame_window(path, window, &part);
  if (!read.opened) {
    std::printf("rmask_compute:Error in opening Cov Tile for %s\n", path.c_str());
    return fail(s, kFnReadData, kMsgFopenFailed);
  }
  if (read.fits_status != 0) return fail(s, kFnReadCovg, kMsgCouldNotRead);
  const int width = window.width();
  for (int row = o.image_row0; row <= o.image_row1; ++row) {
    const int tile_row = row - o.image_row0;
    for (int col = o.image_col0; col <= o.image_col1; ++col) {
      // With map_nx 100, an overlap starting at row 5, column 20 and a window 30 wide, map pixel
      // (row 6, column 22) has at = 622 and takes part[1 * 30 + 2] = part[32].
      const int at = row * w->map_nx + col;
      const int from = tile_row * width + (col - o.image_col0);
      if (verbose) std::printf("j %d k %d l %d tx %d\n", row, col, at, from + 1);
      (*values)[static_cast<std::size_t>(at)] = part[static_cast<std::size_t>(from)];
    }
  }
  return true;
}

}  // namespace

void get_covg_img(const TessvetoLists* lists, const TessvetoWork* work,
                  const TessvetoParams* params, ModuleStatus* status, TessvetoCoverage* coverage) {
  (void)params;
  // tile_coverage calls this straight after a read without testing the status, so a failed read
  // stops here, before the map's size is used.
  if (module_inherits_failure(status)) return;
  try {
    // Every value is reset for each map, which gives 0 where no tile reaches and drops the
    // previous frame's coverage.
    coverage->values.assign(static_cast<std::size_t>(work->map_nx) * work->map_ny, 0.0f);
    // After the first call the count is unchanged, so resize keeps the sizes and offsets already
    // learned.
    coverage->tiles.resize(lists->coverages.size());
  } catch (const std::exception&) {
    std::printf("Error in allocating memory for cov image\n");
    status->code = module_code(kFnReadCovg, kMsgMallocFailed);
    return;
  }
  coverage->from_map = false;
  // Map and tile rectangles are compared on the grid reference frame, so both sets of offsets must
  // refer to it.
  const GrfRect map =
      image_rect(work->map_offset_x, work->map_offset_y, work->map_nx, work->map_ny);
  for (std::size_t t = 0; t < lists->coverages.size(); ++t) {
    CoverageTile& tile = coverage->tiles[t];
    if (!tile.known && !learn_tile(lists->coverages[t], &tile, status)) return;
    int overlaps = 0;
    TileImageOverlap o;
    get_tile_img_pixs(status->verbose, image_rect(tile.offset_x, tile.offset_y, tile.nx, tile.ny),
                      map, &overlaps, &o);
    // A tile that misses the map leaves the values alone and is not opened again; o is used only
    // when overlaps is nonzero.
    if (overlaps &&
        !copy_tile(lists->coverages[t], o, work, status->verbose, &coverage->values, status)) {
      return;
    }
  }
}
