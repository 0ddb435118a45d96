// tesscull's work step: the tile loop. Each tile reads the parts of the
// frames that overlap it, judges every pixel of the covered range against
// the stack of the frames there and writes each frame's window of its
// deviation image. Outlier counts run over all tiles.
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "outliers/common/tile_overlap.h"
#include "outliers/tesscull/tesscull_kernel.h"
#include "support/module/module_naming.h"

namespace {

bool fail(ModuleStatus* s, int message) {
  s->code = module_code(kTcFnCompute, message);
  return false;
}

}  // namespace

// Both the co-addition path and the deviation path call this before they build or check any output
// name.
void tesscull_set_prefix_parts(TesscullParams* p) {
  p->prefix_dir = module_dir_part(p->prefix);
  p->prefix_base = module_file_part(p->prefix);
}

namespace {

// Checks the names of all frames before a tile is read, so an unusable name late in the list ends
// the run before any work is done.
bool names_fit(const TesscullParams* p, const TesscullFrames* fr, ModuleStatus* s) {
  for (int k = 0; k < static_cast<int>(fr->frames.size()); ++k) {
    if (!module_check_output_name(tesscull_spec(), tesscull_output_name(p, fr, k), s)) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Fills two parallel lists: overlaps[i] belongs to frame number ts->frames[i]. Both are cleared
// first, so one TesscullTile can serve tile after tile. Only the frame list of ts changes here;
// its parts and covered range still describe the previous tile until tesscull_read_parts runs.
void tesscull_find_overlaps(const TesscullParams* p, const TesscullFrames* fr, int t,
                            TesscullTile* ts, std::vector<TileImageOverlap>* overlaps,
                            ModuleStatus* s) {
  ts->frames.clear();
  overlaps->clear();
  const GrfRect tile = tile_rect(p->tiles, t);
  for (int k = 0; k < static_cast<int>(fr->frames.size()); ++k) {
    const GeomFrame& g = fr->frames[static_cast<std::size_t>(k)];
    int flag = 0;
    TileImageOverlap o;
    get_tile_img_pixs_zeroed(s->verbose, tile, image_rect(g.x_offset, g.y_offset, g.nx, g.ny),
                             &flag, &o);
    if (!flag) continue;
    ts->frames.push_back(k);
    overlaps->push_back(o);
  }
}

// Needs the overlaps from the tesscull_find_overlaps call that filled ts->frames, as the two are
// matched by position. Afterwards parts[i] holds the pixels of frame ts->frames[i].
bool tesscull_read_parts(TesscullParams* p, const TesscullFrames* fr, TesscullWorkNames* names,
                         const std::vector<TileImageOverlap>& overlaps, TesscullTile* ts,
                         ModuleStatus* s) {
  ts->parts.resize(ts->frames.size());
  // The range starts inside out, so the first part sets all four limits. With no frames it would
  // stay that way, which is why both callers skip an empty tile before coming here.
  ts->col0 = ts->row0 = 1000000;
  ts->col1 = ts->row1 = -1000000;
  for (std::size_t i = 0; i < ts->frames.size(); ++i) {
    const int k = ts->frames[i];
    const TileImageOverlap& o = overlaps[i];
    // The window in the frame's own pixels reaches tesscull_read_data through params, so it has to
    // be set anew for each frame before the call. The tile_ limits stored afterwards are the same
    // overlap in tile pixels.
    p->overlap = FrameWindowBounds{o.image_col0, o.image_col1, o.image_row0, o.image_row1};
    names->frame = fr->frames[static_cast<std::size_t>(k)].name;
    names->unc = fr->uncs.empty() ? "" : fr->uncs[static_cast<std::size_t>(k)];
    TesscullPart& part = ts->parts[i];
    if (!tesscull_read_data(&part, names, p, s, k)) return false;
    part.tile_col0 = o.tile_col0;
    part.tile_col1 = o.tile_col1;
    part.tile_row0 = o.tile_row0;
    part.tile_row1 = o.tile_row1;
    // Grows the range to the bounding box of all parts: columns 0 to 40 and 30 to 99 give 0 to 99.
    ts->col0 = std::min(ts->col0, o.tile_col0);
    ts->col1 = std::max(ts->col1, o.tile_col1);
    ts->row0 = std::min(ts->row0, o.tile_row0);
    ts->row1 = std::max(ts->row1, o.tile_row1);
  }
  return true;
}

namespace {

// The deviation images while the tiles are worked: each stays under its
// temporary name until the last tile its frame overlaps, so a run that
// fails on the way leaves no image with only some of its tiles under a
// final name.
struct DeviationImages {
  std::vector<int> last_tile;  // per frame, -1: no tile overlaps it
  skyweave::OutputBatch batch;
};

// Runs the overlap search over all tiles ahead of the real loop. Tiles are visited in rising
// order, so the last assignment for a frame is its highest tile. A separate status with verbose
// off keeps the search from printing its messages twice.
void find_last_tiles(const TesscullParams* p, const TesscullFrames* fr, DeviationImages* images) {
  images->last_tile.assign(fr->frames.size(), -1);
  TesscullTile ts;
  std::vector<TileImageOverlap> overlaps;
  ModuleStatus quiet{0, 0};
  for (int t = 0; t < p->tiles.count(); ++t) {
    tesscull_find_overlaps(p, fr, t, &ts, &overlaps, &quiet);
    for (int k : ts.frames) images->last_tile[static_cast<std::size_t>(k)] = t;
  }
}

// Puts the finished images under their names, also after a failure (which
// keeps its own code).
bool publish_images(DeviationImages* images, ModuleStatus* s) {
  std::string error;
  if (images->batch.publish(&error)) return true;
  std::printf("Error in writing out the output file %s\n", error.c_str());
  // An earlier failure keeps its code; the write error is recorded only if nothing had failed
  // before.
  if (s->code == 0) fail(s, kTcMsgWriteData);
  return false;
}

// Writes one window per overlapping frame, including for tiles that were not judged.
bool write_outputs(TesscullParams* p, const TesscullFrames* fr, TesscullWorkNames* names, int t,
                   TesscullTile* ts, TesscullRun* run, DeviationImages* images, ModuleStatus* s) {
  for (std::size_t i = 0; i < ts->frames.size(); ++i) {
    const int k = ts->frames[i];
    const GeomFrame& g = fr->frames[static_cast<std::size_t>(k)];
    names->frame = g.name;
    names->output = tesscull_output_name(p, fr, k);
    // Counts are not reset between tiles, so this is the frame's running total up to this tile.
    const int count = run->counts[static_cast<std::size_t>(k)];
    if (s->verbose) {
      std::printf("total masks = %d\n", count);
      std::printf("in [%s] out [%s]\n", names->frame.c_str(), names->output.c_str());
    }
    if (!tesscull_output(count, k, p, names, s, ts->parts[i], g)) {
      std::printf("Error in writing out the output file [%s]\n", names->output.c_str());
      return false;
    }
    p->written[static_cast<std::size_t>(k)] = 1;
    // After its last tile a frame's image is complete and can be finished into the batch. It gets
    // its final name only when the batch is published after the tile loop.
    const bool last = images->last_tile[static_cast<std::size_t>(k)] == t;
    if (last && !tesscull_finish_output(k, p, &images->batch, s)) return false;
  }
  return true;
}

bool work_tile(TesscullParams* p, const TesscullFrames* fr, TesscullWorkNames* names, int t,
               TesscullTile* ts, TesscullRun* run, DeviationImages* images, ModuleStatus* s) {
  std::vector<TileImageOverlap> overlaps;
  tesscull_find_overlaps(p, fr, t, ts, &overlaps, s);
  const int L = static_cast<int>(ts->frames.size());
  // Counts pairs of frame and tile, the divisor for the average in write_qa. A frame that overlaps
  // three tiles adds three.
  run->overlaps += L;
  if (s->verbose) std::printf("nt %d nimgs %d\n", t, L);
  if (L == 0) return true;
  if (!tesscull_read_parts(p, fr, names, overlaps, ts, s)) return false;
  // Fewer than three frames are never judged. From three on, the tile needs min_pix_num frames
  // unless uncertainties are in use: with min_pix_num 5, four frames are judged only when there is
  // an uncertainty list.
  const bool worked = L >= 3 && (L >= p->min_pix_num || run->ctx.use_unc);
  if (worked && !tesscull_judge_tile(ts, run, s)) return false;
  if (!write_outputs(p, fr, names, t, ts, run, images, s)) return false;
  const long pixels = static_cast<long>(ts->col1 - ts->col0 + 1) * (ts->row1 - ts->row0 + 1);
  std::printf("End tile = %d %ld \n", t + 1, pixels);
  std::fflush(stdout);
  return true;
}

bool write_qa(const TesscullFiles* f, const TesscullRun& run, ModuleStatus* s) {
  int max_count = 0;
  long sum = 0;
  for (int c : run.counts) {
    max_count = std::max(max_count, c);
    sum += c;
  }
  // The average is per overlap, not per frame, and is cut to a whole number: counts {10, 5} over 4
  // overlaps give 15 / 4 = 3. The test avoids a division by zero when no frame met a tile.
  const long average = run.overlaps == 0 ? sum : sum / run.overlaps;
  return tesscull_write_qa(f->qa_file, max_count, static_cast<int>(average), s);
}

}  // namespace

// Runs either a co-addition mode or the outlier search, never both. In the search, names are
// checked and buffers set up first, then the last tile of each frame is found, the tiles are
// worked, the images published and the QA file written.
void tesscull_compute_results(TesscullParams* params, TesscullFiles* files, TesscullFrames* frames,
                              TesscullWorkNames* names, ModuleStatus* status,
                              const WorldCoor* grf) {
  if (module_inherits_failure(status)) return;
  if (params->median_coadd > 0 || params->abs_min_coadd > 0) {
    tesscull_coadd_results(params, files, frames, names, status, grf);
    return;
  }
  tesscull_set_prefix_parts(params);
  if (!names_fit(params, frames, status)) return;
  const std::size_t count = frames->frames.size();
  TesscullRun run;
  run.settings = StackSettings{params->thresh_option, params->top_threshold,
                               params->bottom_threshold, params->min_pix_num};
  run.ctx.use_unc = files->unc_in[0] != '\0';
  run.box = params->box_outlier != 0;
  if (run.box) {
    // Half widths in whole pixels: a box_x of 5 gives 2, so the box runs from x - 2 to x + 2, five
    // columns.
    run.half_x = params->box_x / 2;
    run.half_y = params->box_y / 2;
    run.ctx.median_bias = params->box_median_bias;
  }
  try {
    if (run.box) {
      // The largest box, and what enters or leaves it in one step.
      const std::size_t box =
          count * static_cast<std::size_t>(params->box_x) * static_cast<std::size_t>(params->box_y);
      run.box_values.reserve(box);
      for (std::vector<std::uint64_t>* v : {&run.box_keys, &run.box_merged, &run.box_entering}) {
        v->reserve(box);
      }
    }
    // One slot per frame is enough for a pixel's stack, since a frame has one part in a tile.
    run.stack.assign(count, 0.0);
    run.counts.assign(count, 0);
    params->written.assign(count, 0);
    // Clearing before the resize makes every entry new, so nothing is carried over from outputs
    // already held in params.
    params->outputs.clear();
    params->outputs.resize(count);
  } catch (const std::bad_alloc&) {
    std::printf("Error in allocating memory for PixArr\n");
    fail(status, kMsgMallocFailed);
    return;
  }
  DeviationImages images;
  // Must be done before the tile loop, because write_outputs compares each tile with last_tile to
  // decide when an image is complete.
  find_last_tiles(params, frames, &images);
  TesscullTile tile;
  for (int t = 0; t < params->tiles.count(); ++t) {
    if (status->verbose) {
      std::printf("tile # %d xoff yoff %d %d xsize ysize %d %d \n", t, params->tiles.x_offset[t],
                  params->tiles.y_offset[t], params->tiles.width[t], params->tiles.height[t]);
    }
    // A failure leaves the loop instead of the function, so that images finished by earlier tiles
    // are still published below.
    if (!work_tile(params, frames, names, t, &tile, &run, &images, status)) break;
  }
  // publish_images is called first in either case; the status test after it then keeps a failed
  // run from writing the QA file.
  if (!publish_images(&images, status) || status->code != 0) return;
  if (params->qa != 0 && files->qa_file[0] != '\0') write_qa(files, run, status);
}
