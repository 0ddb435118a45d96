// tesssum's work step: the run's text outputs, then the tile loop. Each
// tile gathers the frames that overlap it, reads their windows into the
// co-addition kernel and writes its files; the tile table, the tile map and
// the lists are renamed into place after the last tile.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "coadd/tesssum/tesssum_tile.h"
#include "outliers/common/run_text_output.h"
#include "outliers/common/tile_files.h"
#include "outliers/common/tile_overlap.h"
#include "support/module/module_naming.h"
#include "support/output/output_stream.h"

namespace {

// The false result lets a caller set the code and leave in one statement, as in `return
// fail(...)`.
bool fail(ModuleStatus* s, int message) {
  s->code = module_code(kTsFnCompute, message);
  return false;
}

// Whatever stops the reservation is reported as a file-open failure; `||` keeps fail() from
// touching the status on success.
bool reserve(RunTextOutput* t, const std::string& path, const char* what, ModuleStatus* s) {
  return run_text_reserve(t, path, what) || fail(s, kMsgFopenFailed);
}

bool publish(RunTextOutput* t, ModuleStatus* s) {
  return run_text_publish(t) || fail(s, kTsMsgWriteData);
}

// Text gathered in memory while the tiles are built. The two optional lists stay inactive when not
// requested, and stream.active() is the test used for that later.
struct RunOutputs {
  RunTextOutput table, map, unc_list, std_list, tiles_list;
  std::string grf_lines, output_dir;
  std::vector<TileTableRow> rows;
};

// The names the run derives, checked before anything is written: the tiles
// list and the longest tile name (the last tile's, its longest product).
bool names_fit(const TesssumParams* p, ModuleStatus* s) {
  const std::string prefix = p->prefix;
  // _Std_Unc and _Exp_Cov have 8 characters, _Image 6, _Cov and _Unc 4, so one check with the
  // longest suffix in use covers the shorter ones.
  const std::string suffix = p->std_unc ? "_Std_Unc" : p->time_weight ? "_Exp_Cov" : "_Image";
  return module_check_output_name(tesssum_spec(), prefix + "_Tiles_List", s) &&
         module_check_output_name(tesssum_spec(),
                                  tile_file_name(prefix, p->tiles.count(), suffix), s);
}

bool open_outputs(const TesssumParams* p, const TesssumFiles* f, RunOutputs* o, ModuleStatus* s) {
  o->output_dir = module_dir_part(p->prefix);
  if (!reserve(&o->table, f->tile_tbl, "Tile Table", s)) return false;
  if (!tile_grf_lines(f->grf_in, kTsFnCompute, &o->grf_lines, s)) return false;
  if (!reserve(&o->map, f->tile_img, "Tile-Image Association ", s)) return false;
  // The header must be in place before the tile loop, which appends its lines to this same text.
  // The table's text waits for publish_outputs because it is built from the finished rows.
  o->map.text = tile_map_header("Tesssummer", kTesssumVersion, f->grf_in);
  if (f->unc_out[0] != '\0' && !reserve(&o->unc_list, f->unc_out, "Unc Image list", s)) {
    return false;
  }
  if (p->std_unc && !reserve(&o->std_list, f->std_unc_out, "Std Unc Image list", s)) {
    return false;
  }
  return reserve(&o->tiles_list, std::string(p->prefix) + "_Tiles_List", "Tiles list", s);
}

bool publish_outputs(const TesssumParams* p, RunOutputs* o, ModuleStatus* s) {
  // The count is that of the whole grid, while the rows cover just the tiles that were written, so
  // the two can differ.
  o->table.text = tile_table_text(o->grf_lines, o->output_dir, p->tiles.count(), o->rows);
  for (RunTextOutput* t : {&o->table, &o->map, &o->unc_list, &o->std_list, &o->tiles_list}) {
    // The first failure ends the loop, and outputs later in this order stay unpublished.
    if (t->stream.active() && !publish(t, s)) return false;
  }
  return true;
}

// Index k runs from 0 and file numbers from 1, so k = 0 names tile 1. An uncertainty name is left
// empty when its output list was not requested.
void name_tile(const TesssumParams* p, const TesssumFiles* f, int k, TesssumTileNames* n) {
  const std::string prefix = p->prefix;
  n->image = tile_file_name(prefix, k + 1, "_Image");
  n->cov_tile = tile_file_name(prefix, k + 1, "_Cov");
  n->exp_tile = tile_file_name(prefix, k + 1, "_Exp_Cov");
  n->unc_tile = f->unc_out[0] != '\0' ? tile_file_name(prefix, k + 1, "_Unc") : "";
  n->std_tile = p->std_unc ? tile_file_name(prefix, k + 1, "_Std_Unc") : "";
}

CoaddSettings settings_of(const TesssumParams* p, const TesssumFiles* f) {
  CoaddSettings c;
  c.use_unc = p->use_unc != 0;
  c.time_weight = p->time_weight != 0;
  c.std_unc = p->std_unc != 0;
  // This follows the input list, not USE_UNC: with a list but no USE_UNC the kernel still keeps
  // the weight sum that the uncertainty product needs.
  c.unc_given = f->unc_in[0] != '\0';
  return c;
}

// The state of the tile being built.
struct TileWork {
  CoaddTile sums;
  TesssumRowWindows windows;
  std::vector<int> frame_numbers;  // overlapping frames, from 1
  // Samples added to the current tile, summed over its frames; zero means there is nothing to
  // write.
  long used = 0;
  // Index from 0 of the last frame whose window was read. It is not reset between tiles, but
  // write_tile runs after a tile has used samples, so by then it belongs to that tile.
  int last_read = -1;
};

bool add_frame(const TesssumParams* p, const TesssumFrames* fr, int k, int j,
               const TileImageOverlap& o, TesssumTileNames* names, TileWork* w,
               ModuleStatus* s) {
  const GeomFrame& frame = fr->frames[static_cast<std::size_t>(j)];
  // The names are set before the window is requested because window() receives them. An empty list
  // gives an empty name, meaning that the run has no such images.
  names->frame = frame.name;
  names->unc = fr->uncs.empty() ? "" : fr->uncs[static_cast<std::size_t>(j)];
  names->cov = fr->covs.empty() ? "" : fr->covs[static_cast<std::size_t>(j)];
  CoaddWindow cw;
  if (!w->windows.window(p->tiles, k, j, frame, o, names, s, &cw)) return false;
  w->last_read = j;
  // The time multiplies the weights whether or not time weighting is on; the geometry step leaves
  // it at 1 when it is off.
  cw.integ_time = p->integ_time[static_cast<std::size_t>(j)];
  w->used += w->sums.add(cw, o);
  return true;
}

// Every frame that overlaps tile k, in list order, added into w->sums.
bool gather_tile(const TesssumParams* p, const TesssumFiles* f, const TesssumFrames* fr, int k,
                 TesssumTileNames* names, TileWork* w, ModuleStatus* s) {
  const GrfRect tile = tile_rect(p->tiles, k);
  for (int j = 0; j < static_cast<int>(fr->frames.size()); ++j) {
    const GeomFrame& g = fr->frames[static_cast<std::size_t>(j)];
    int flag = 0;
    TileImageOverlap o;
    get_tile_img_pixs(s->verbose, tile, image_rect(g.x_offset, g.y_offset, g.nx, g.ny), &flag, &o);
    if (!flag) continue;
    // An empty list marks the first overlapping frame, so the caller must clear it before each
    // tile. Allocating here spares tiles that no frame overlaps; for those, w->sums still holds an
    // earlier tile.
    if (w->frame_numbers.empty()) {
      try {
        w->sums.reset(p->tiles.width[k], p->tiles.height[k], settings_of(p, f));
      } catch (const std::bad_alloc&) {
        std::printf("Error in allocating memory for Coadded Image for Tile %d\n", k);
        return fail(s, kMsgMallocFailed);
      }
    }
    // The number is recorded before the samples are read, so a frame that overlaps but contributes
    // no usable sample is still listed if another frame does contribute.
    w->frame_numbers.push_back(j + 1);
    if (!add_frame(p, fr, k, j, o, names, w, s)) return false;
  }
  w->windows.end_tile(p->tiles, k, fr->frames);
  return true;
}

// Requires a tile with at least one used sample, which also guarantees that the frame list is not
// empty and last_read is set.
bool write_tile(TesssumParams* p, const TesssumFrames* fr, int k, TesssumTileNames* names,
                TileWork* w, RunOutputs* o, ModuleStatus* s, const WorldCoor* grf) {
  TesssumTileJob job;
  job.tile_index = k;
  // This is the first frame of the run, not of the tile; names->frame is set to match below,
  // replacing the last frame gathered.
  job.first_frame = &fr->frames.front();
  if (!fr->uncs.empty()) job.unc_source = fr->uncs[static_cast<std::size_t>(w->last_read)];
  std::vector<float> scratch;
  job.stats = w->sums.coverage_stats(&scratch);
  names->frame = job.first_frame->name;
  if (!tesssum_output(names, p, s, grf, job, w->sums)) return false;
  // The row and list lines are added after the tile's output succeeds. Each active list gains one
  // line per tile, so line i of the uncertainty lists matches line i of the tiles list.
  o->rows.push_back(TileTableRow{k + 1, p->tiles.width[k], p->tiles.height[k],
                                 p->tiles.x_offset[k], p->tiles.y_offset[k], names->image});
  o->tiles_list.text += names->image + "\n";
  if (o->unc_list.stream.active()) o->unc_list.text += names->unc_tile + "\n";
  if (o->std_list.stream.active()) o->std_list.text += names->std_tile + "\n";
  return true;
}

}  // namespace

void tesssum_compute_results(TesssumParams* params, TesssumFiles* files, TesssumFrames* frames,
                             TesssumTileNames* names, ModuleStatus* status,
                             const WorldCoor* grf) {
  if (module_inherits_failure(status)) return;
  RunOutputs out;
  if (!names_fit(params, status) || !open_outputs(params, files, &out, status)) return;
  // Declared outside the loop so that the windows and the sums' storage carry over from tile to
  // tile.
  TileWork work;
  for (int k = 0; k < params->tiles.count(); ++k) {
    work.frame_numbers.clear();
    work.used = 0;
    if (!gather_tile(params, files, frames, k, names, &work, status)) return;
    // If frames 2 and 5 overlap the tile but hold nothing but NaN there, the list {2, 5} is
    // emptied: the map shows the tile without frames, and no files or table row are made.
    if (work.used == 0) work.frame_numbers.clear();
    out.map.text += tile_map_line(k + 1, work.frame_numbers);
    if (work.frame_numbers.empty()) continue;
    name_tile(params, files, k, names);
    // Leaving here or after a failed gather skips publish_outputs, so an incomplete run does not
    // publish its table, map or lists.
    if (!write_tile(params, frames, k, names, &work, &out, status, grf)) return;
  }
  publish_outputs(params, &out, status);
}
