// tessdepth's work step: the tile table and tiles list reserved beside
// their names, then per tile the count of valid frame values over each
// overlapping frame's window; the tile table and list are renamed into
// place after the last tile.
#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "coadd/tessdepth/tessdepth.h"
#include "outliers/common/run_text_output.h"
#include "outliers/common/frame_window.h"
#include "outliers/common/tile_files.h"
#include "outliers/common/tile_overlap.h"
#include "support/module/module_naming.h"
#include "support/output/output_stream.h"
#include "support/polygon/nanvalue.h"

namespace {

// Counts, for each tile pixel, how many overlapping frames hold a valid value there, and writes
// the tile images, the tile table and the tile list. open_outputs checks the names and reserves
// the two text files before the loop; gather_tile then reads each overlapping frame's window and
// adds it through count_window. A tile with at least one valid value gets statistics, an image and
// a table row. The table and list text stays in RunOutputs until the loop ends, so an early return
// publishes neither.
constexpr int kMsgRead = 0x12;

// Returns false so that a caller can record the code and return the failure in one expression; in
// reserve and publish it runs only when the operation before the || has failed.
bool fail(ModuleStatus* s, int function, int message) {
  s->code = module_code(function, message);
  return false;
}

bool reserve(RunTextOutput* t, const std::string& path, const char* what, ModuleStatus* s) {
  return run_text_reserve(t, path, what) || fail(s, kTdFnCompute, kMsgFopenFailed);
}

bool publish(RunTextOutput* t, ModuleStatus* s) {
  return run_text_publish(t) || fail(s, kTdFnCompute, kTdMsgWriteData);
}

struct RunOutputs {
  RunTextOutput table, tiles_list;
  std::string grf_lines;
  std::vector<TileTableRow> rows;
};

bool open_outputs(const TessdepthParams* p, const TessdepthFiles* f, RunOutputs* o,
                  ModuleStatus* s) {
  const std::string list = std::string(p->prefix) + "_Tiles_List";
  // The second name carries the tile count as its number, the highest that k + 1 reaches in the
  // tile loop, so the longest tile name is checked before anything is reserved.
  if (!module_check_output_name(tessdepth_spec(), list, s) ||
      !module_check_output_name(tessdepth_spec(),
                                tile_file_name(p->prefix, p->tiles.count(), ""), s)) {
    return false;
  }
  if (!reserve(&o->table, f->tile_tbl, "Tile Table", s)) return false;
  if (!tile_grf_lines(f->grf_in, kTdFnCompute, &o->grf_lines, s)) return false;
  return reserve(&o->tiles_list, list, "Tiles list", s);
}

// Adds 1 to every tile pixel whose frame value is valid; returns the
// number of valid values.
long count_window(const std::vector<float>& values, const TileImageOverlap& o, int tile_nx,
                  std::vector<float>* coverage) {
  // Both ends of the window are inclusive: columns 0 to 5 give a width of 6. The values are packed
  // with this width, while coverage has the stride of the whole tile.
  const int width = o.image_col1 - o.image_col0 + 1;
  long valid = 0;
  for (int r = 0; r <= o.image_row1 - o.image_row0; ++r) {
    const float* in = values.data() + static_cast<std::size_t>(r) * width;
    // For a window placed at column 2, row 2 of a tile 10 wide, r = 1 starts at (2 + 1) * 10 + 2 =
    // 32.
    float* out = coverage->data() + static_cast<std::size_t>(o.tile_row0 + r) * tile_nx +
                 o.tile_col0;
    for (int c = 0; c < width; ++c) {
      if (!iznanf(in[c])) {
        out[c] += 1.0f;
        ++valid;
      }
    }
  }
  return valid;
}

bool read_window(const GeomFrame& g, const TileImageOverlap& o, std::vector<float>* values,
                 ModuleStatus* s) {
  if (s->verbose) std::printf("read_data: Reading input data from FITS file %s\n", g.name.c_str());
  const FrameWindowBounds b{o.image_col0, o.image_col1, o.image_row0, o.image_row1};
  try {
    // A nonzero FITS status falls through to the read error below; running out of memory is caught
    // apart because it has its own message code.
    if (read_frame_window(g.name, b, values).fits_status == 0) return true;
  } catch (const std::bad_alloc&) {
    std::printf("Error in allocating memory for image %s read\n", g.name.c_str());
    return fail(s, kTdFnReadData, kMsgMallocFailed);
  }
  std::printf("Error reading input data from FITS file %s\n", g.name.c_str());
  return fail(s, kTdFnReadData, kMsgRead);
}

// The coverage of tile k over every overlapping frame, in list order; the
// header source is the last of them. Returns the number of valid values.
bool gather_tile(const TessdepthParams* p, const TessdepthFrames* fr, int k, DepthTile* t,
                 long* valid, ModuleStatus* s) {
  const GrfRect tile = tile_rect(p->tiles, k);
  const int nx = p->tiles.width[k], ny = p->tiles.height[k];
  std::vector<float> values;
  *valid = 0;
  // Null means that no frame has overlapped yet. The reset is needed because the caller reuses one
  // DepthTile, which would otherwise keep the source of an earlier tile.
  t->header_source = nullptr;
  for (const GeomFrame& g : fr->frames) {
    int flag = 0;
    TileImageOverlap o;
    get_tile_img_pixs(s->verbose, tile, image_rect(g.x_offset, g.y_offset, g.nx, g.ny), &flag, &o);
    if (!flag) continue;
    if (t->header_source == nullptr) {
      try {
        // Runs at the first overlap and zeroes counts left by an earlier tile. With no overlap
        // those old counts remain, so header_source must be tested before coverage is read.
        t->coverage.assign(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny), 0.0f);
      } catch (const std::bad_alloc&) {
        std::printf("Error in allocating memory for Coverage Image  for Tile %d\n", k);
        return fail(s, kTdFnCompute, kMsgMallocFailed);
      }
    }
    // Points into the frames vector, which must not change while the tile is in use.
    t->header_source = &g;
    if (!read_window(g, o, &values, s)) return false;
    *valid += count_window(values, o, nx, &t->coverage);
  }
  return true;
}

}  // namespace

// Zeros are dropped before sorting, so the minimum is the lowest count among covered pixels. With
// nothing left, found stays false. The input must hold no NaN, which would pass the zero test and
// upset the sort order.
DepthStats tessdepth_coverage_stats(const std::vector<float>& coverage) {
  std::vector<float> sorted;
  for (float c : coverage) {
    if (c != 0.0f) sorted.push_back(c);
  }
  DepthStats st;
  if (sorted.empty()) return st;
  std::sort(sorted.begin(), sorted.end());
  const std::size_t n = sorted.size();
  st.found = true;
  st.min = sorted.front();
  st.max = sorted.back();
  // An even count averages the two middle values: 1, 1, 2, 3 gives (1 + 2) / 2 = 1.5.
  st.median = n % 2 ? sorted[n / 2]
                    : static_cast<float>(0.5 * (double(sorted[n / 2 - 1]) + sorted[n / 2]));
  return st;
}

void tessdepth_compute_results(TessdepthParams* params, TessdepthFiles* files,
                               TessdepthFrames* frames, ModuleStatus* status,
                               const WorldCoor* grf) {
  if (module_inherits_failure(status)) return;
  RunOutputs out;
  if (!open_outputs(params, files, &out, status)) return;
  DepthTile tile;
  for (int k = 0; k < params->tiles.count(); ++k) {
    long valid = 0;
    tile.index = k;
    if (!gather_tile(params, frames, k, &tile, &valid, status)) return;
    // This test comes before any use of coverage, which is stale when no frame overlapped. Tiles
    // covered by NaN alone are left out too, and their numbers stay unused.
    if (tile.header_source == nullptr || valid == 0) continue;
    tile.stats = tessdepth_coverage_stats(tile.coverage);
    const std::string name = tile_file_name(params->prefix, k + 1, "");
    if (!tessdepth_output(name, params, status, grf, tile)) return;
    out.rows.push_back(TileTableRow{k + 1, params->tiles.width[k], params->tiles.height[k],
                                    params->tiles.x_offset[k], params->tiles.y_offset[k], name});
    out.tiles_list.text += name + "\n";
  }
  // Takes the tile count of the whole grid, which can exceed the number of rows when tiles were
  // skipped.
  out.table.text = tile_table_text(out.grf_lines, module_dir_part(params->prefix),
                                   params->tiles.count(), out.rows);
  if (publish(&out.table, status)) publish(&out.tiles_list, status);
}
