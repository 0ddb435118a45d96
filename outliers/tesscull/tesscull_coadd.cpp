// tesscull's co-addition modes: per tile the stack of the overlapping
// frames' values at every pixel reduced to its median (uncertainty the
// scaled MAD) or to its value of least absolute size, written as image and
// uncertainty tiles under the first frame's header; for the run the lists
// of tile images and uncertainty tiles, the tile table and the tile map,
// renamed into place after the last tile.
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "outliers/common/run_text_output.h"
#include "outliers/common/tile_files.h"
#include "outliers/tesscull/tesscull_kernel.h"
#include "support/common/fits_file.h"
#include "support/module/module_naming.h"
#include "support/output/fits_output.h"
#include "support/output/output_stream.h"

namespace {

constexpr int kMsgOpen = 0x11;

// The result is false in every case, so a caller can set the code and give up in one expression,
// as in `return fail(...)` or `ok || fail(...)`.
bool fail(ModuleStatus* s, int function, int message) {
  s->code = module_code(function, message);
  return false;
}

// The `||` runs fail() only when the reservation itself fails, and the whole expression is then
// false. The printed name `what` plays no part in the code that is set.
bool reserve(RunTextOutput* t, const std::string& path, const char* what, ModuleStatus* s) {
  return run_text_reserve(t, path, what) || fail(s, kTcFnCompute, kMsgOpen);
}

bool publish(RunTextOutput* t, ModuleStatus* s) {
  return run_text_publish(t) || fail(s, kTcFnCompute, kTcMsgWriteData);
}

// The names of the mode: PREFIX "outlier" stands for no prefix at all.
struct CoaddNames {
  std::string kind, stem, img_list, unc_list;
  std::string image(int n) const { return tile_file_name(stem, n, "_Image"); }
  std::string unc(int n) const { return tile_file_name(stem, n, "_Unc"); }
};

// Median wins when both modes are switched on. With prefix "x" the stem is "x_median_coadd" and
// the image list "x_median_coadd_Tiles_Img_List"; with "outlier" both lose the "x_". The
// uncertainty list is built from prefix_base, so tesscull_set_prefix_parts must have run first.
CoaddNames coadd_names(const TesscullParams* p) {
  CoaddNames n;
  n.kind = p->median_coadd > 0 ? "median_coadd" : "abs_min_coadd";
  const std::string prefix = p->prefix;
  const bool bare = prefix == "outlier";
  n.stem = bare ? n.kind : prefix + "_" + n.kind;
  n.img_list = (bare ? n.kind : prefix + "_" + n.kind) + "_Tiles_Img_List";
  n.unc_list = (bare ? p->prefix_base : prefix + "_" + p->prefix_base) + "_Tiles_Unc_List";
  return n;
}

// Text gathers here in memory during the tile loop and is published only after it, so a run that
// stops midway publishes none of these four files.
struct CoaddOutputs {
  RunTextOutput img_list, table, map, unc_list;
  std::string grf_lines;
  std::vector<TileTableRow> rows;
};

// Both list names are checked before the first reservation. The first step that fails decides the
// status code, and the steps after it are not tried.
bool open_outputs(const TesscullFiles* f, const CoaddNames& n, CoaddOutputs* o, ModuleStatus* s) {
  for (const std::string* name : {&n.img_list, &n.unc_list}) {
    if (!module_check_output_name(tesscull_spec(), *name, s)) return false;
  }
  if (!reserve(&o->img_list, n.img_list, "Tiles list", s)) return false;
  if (!reserve(&o->table, f->tile_tbl, "Tile Table", s)) return false;
  if (!tile_grf_lines(f->grf_in, kTcFnCompute, &o->grf_lines, s)) return false;
  if (!reserve(&o->map, f->tile_img, "Tile-Image Association ", s)) return false;
  o->map.text = tile_map_header("Tesscull", kTesscullVersion, f->grf_in);
  return reserve(&o->unc_list, n.unc_list, "Unc list", s);
}

// The co-added value and uncertainty of one stack (n values, with their
// uncertainties in `uncs` in absolute-minimum mode with an uncertainty list).
void reduce_stack(bool median, double* stack, const double* uncs, int n, StackScratch* scratch,
                  float* value, float* unc) {
  // With no valid value the outputs are left untouched, so the pixel keeps the NaN the caller
  // filled in.
  if (n == 0) return;
  if (median) {
    double m = 0, mad = 0;
    GetMedianMAD(stack, n, 0, &m, &mad, scratch);
    *value = static_cast<float>(m);
    *unc = static_cast<float>(mad);
    return;
  }
  // The comparison is strict, so of equal sizes the earliest frame wins, and the sign is kept: the
  // stack {3, -1, 1} gives best = 1 and the value -1.
  int best = 0;
  for (int i = 1; i < n; ++i) {
    if (std::fabs(stack[i]) < std::fabs(stack[best])) best = i;
  }
  *value = static_cast<float>(stack[best]);
  // uncs[best] belongs to stack[best] only because both were filled slot by slot and nothing has
  // reordered the stack on this path. Without uncertainties *unc stays NaN.
  if (uncs != nullptr) *unc = static_cast<float>(uncs[best]);
}

// Every pixel of the covered range of tile t into image and unc.
void coadd_tile(const TesscullTile& ts, bool median, bool use_unc, int tile_nx,
                std::vector<double>* stack, std::vector<double>* uncs, StackScratch* scratch,
                std::vector<float>* image, std::vector<float>* unc) {
  for (int y = ts.row0; y <= ts.row1; ++y) {
    for (int x = ts.col0; x <= ts.col1; ++x) {
      // Each part adds at most one value, so n can't pass the number of frames, which is the size
      // the caller gave both buffers.
      int n = 0;
      for (const TesscullPart& part : ts.parts) {
        // The covered range is the bounding box of all parts, so a pixel in it may lie outside
        // some parts, or even outside all of them. Without this test the index below would leave
        // the part's array.
        if (x < part.tile_col0 || x > part.tile_col1 || y < part.tile_row0 || y > part.tile_row1) {
          continue;
        }
        // Parts are stored row by row from their own corner. For a part at columns 10 to 19 that
        // starts at row 5, pixel (12, 7) is at 2 * 10 + 2 = 22.
        const int width = part.tile_col1 - part.tile_col0 + 1;
        const std::size_t i = static_cast<std::size_t>(y - part.tile_row0) * width +
                              static_cast<std::size_t>(x - part.tile_col0);
        const float v = part.values[i];
        if (std::isnan(v)) continue;
        // A value whose uncertainty is NaN is dropped in median mode too, although only the
        // absolute-minimum mode uses the uncertainty itself. The uncertainty goes into slot n
        // before n moves on with the value, which keeps the pair in step.
        if (use_unc) {
          const float u = part.uncs[i];
          if (std::isnan(u)) continue;
          (*uncs)[static_cast<std::size_t>(n)] = u;
        }
        (*stack)[static_cast<std::size_t>(n++)] = v;
      }
      // The output arrays span the whole tile, not just the covered range, so the row stride here
      // is the tile width.
      const std::size_t at = static_cast<std::size_t>(y) * tile_nx + x;
      reduce_stack(median, stack->data(), !median && use_unc ? uncs->data() : nullptr, n, scratch,
                   &(*image)[at], &(*unc)[at]);
    }
  }
}

}  // namespace

// Works tile by tile: find the overlapping frames, read their parts, reduce each pixel, write the
// tile, then note it in the lists. Failures are reported through status alone, and each ends the
// run at once; tiles written before that have already been committed.
void tesscull_coadd_results(TesscullParams* params, TesscullFiles* files, TesscullFrames* frames,
                            TesscullWorkNames* names, ModuleStatus* status, const WorldCoor* grf) {
  // Must come before coadd_names, which reads prefix_base.
  tesscull_set_prefix_parts(params);
  const CoaddNames cn = coadd_names(params);
  if (!module_check_output_name(tesscull_spec(), cn.unc(params->tiles.count()), status)) return;
  CoaddOutputs out;
  if (!open_outputs(files, cn, &out, status)) return;
  const bool median = params->median_coadd > 0, use_unc = files->unc_in[0] != '\0';
  // The median always yields an uncertainty, its scaled MAD. The absolute minimum can only pass
  // one on from the input list, so without that list no uncertainty tile is written.
  const bool write_unc = median || use_unc;
  std::vector<double> stack, uncs;
  StackScratch scratch;
  try {
    stack.assign(frames->frames.size(), 0.0);
    uncs.assign(frames->frames.size(), 0.0);
  } catch (const std::bad_alloc&) {
    std::printf("Error in allocating memory for PixArr\n");
    fail(status, kTcFnCompute, kMsgMallocFailed);
    return;
  }
  TesscullTile ts;
  std::vector<TileImageOverlap> overlaps;
  for (int t = 0; t < params->tiles.count(); ++t) {
    tesscull_find_overlaps(params, frames, t, &ts, &overlaps, status);
    std::vector<int> numbers;
    // The tile map counts frames and tiles from 1, while the code counts from 0.
    for (int k : ts.frames) numbers.push_back(k + 1);
    out.map.text += tile_map_line(t + 1, numbers);
    // A tile without frames still has its line in the map, but gets no image, no list entry and no
    // table row. Skipping it here also spares tesscull_read_parts an empty frame list.
    if (ts.frames.empty()) continue;
    if (!tesscull_read_parts(params, frames, names, overlaps, &ts, status)) return;
    const int nx = params->tiles.width[t], ny = params->tiles.height[t];
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Everything starts as NaN, so pixels outside the covered range or without a valid value need
    // no further handling.
    std::vector<float> image(static_cast<std::size_t>(nx) * ny, nan), unc(image.size(), nan);
    coadd_tile(ts, median, use_unc, nx, &stack, &uncs, &scratch, &image, &unc);
    const long pixels = static_cast<long>(ts.col1 - ts.col0 + 1) * (ts.row1 - ts.row0 + 1);
    std::printf("End tile = %d %ld \n", t + 1, pixels);
    std::fflush(stdout);
    // tesscull_read_parts has left the last frame it read in names->frame. It is set back to the
    // first frame of the whole list, whose header each tile takes, even where that frame doesn't
    // overlap the tile.
    names->frame = frames->frames.front().name;
    if (!tesscull_coadd_output(params, names, status, grf, t, write_unc, image, unc,
                               cn.image(t + 1), cn.unc(t + 1))) {
      std::printf("Error in writing out the output median coadded file [%s]\n",
                  cn.image(t + 1).c_str());
      return;
    }
    // List entries and table rows are added only after the tile has been written, so they never
    // name a tile that failed.
    out.img_list.text += cn.image(t + 1) + "\n";
    if (write_unc) out.unc_list.text += cn.unc(t + 1) + "\n";
    out.rows.push_back(TileTableRow{t + 1, nx, ny, params->tiles.x_offset[t],
                                    params->tiles.y_offset[t], cn.image(t + 1)});
  }
  out.table.text = tile_table_text(out.grf_lines, params->prefix_dir, params->tiles.count(),
                                   out.rows);
  // Publishing stops at the first failure; the files before it in this order are then already
  // published.
  for (RunTextOutput* t : {&out.img_list, &out.table, &out.map, &out.unc_list}) {
    if (!publish(t, status)) return;
  }
}
