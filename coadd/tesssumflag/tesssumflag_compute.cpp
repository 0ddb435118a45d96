// tesssumflag's work step: the run's text outputs, then the tile loop.
// Each tile gathers the windows of the masks that overlap it, co-adds them
// and writes its image(s); the tile table, the tile map and the tiles
// lists are renamed into place after the last tile.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "coadd/tesssumflag/tesssumflag_tile.h"
#include "outliers/common/run_text_output.h"
#include "outliers/common/tile_files.h"
#include "outliers/common/tile_overlap.h"
#include "support/common/checked_size.h"
#include "support/module/module_naming.h"
#include "support/output/output_stream.h"

namespace {

// Stores the status code and returns false, so a step can end with "return fail(...)" or chain it
// after "||", where it runs only if the left side was false.
bool fail(ModuleStatus* s, int message) {
  s->code = module_code(kTfFnCompute, message);
  return false;
}

bool reserve(RunTextOutput* t, const std::string& path, const char* what, ModuleStatus* s) {
  return run_text_reserve(t, path, what) || fail(s, kMsgFopenFailed);
}

bool publish(RunTextOutput* t, ModuleStatus* s) {
  return run_text_publish(t) || fail(s, kTfMsgWriteData);
}

// Text for these outputs gathers in memory during the tile loop and is published together at the
// end. The single_list stream is reserved only when single-plane output is on; later steps test
// whether it is active instead of asking the parameters again.
struct RunOutputs {
  RunTextOutput table, map, tiles_list, single_list;
  std::string grf_lines, output_dir;
  std::vector<TileTableRow> rows;
};

// The prefix that names the first output of every tile.
std::string first_prefix(const TesssumflagParams* p) {
  // With both outputs on, the multi-plane prefix wins. open_outputs turns multi-plane on when
  // neither output was chosen, so it has to run first.
  return p->multi_plane ? p->prefix : p->single_plane_prefix;
}

// The names the run derives, checked before anything is written: the
// tiles lists and the last tile's names.
bool names_fit(const TesssumflagParams* p, ModuleStatus* s) {
  const ModuleSpec& spec = tesssumflag_spec();
  // Tiles are numbered from 1, so the count is also the last tile's number, and no other tile's
  // number has more digits.
  const int last = p->tiles.count();
  // The PREFIX list is checked even in a run with single-plane output alone, because open_outputs
  // reserves that list in either mode.
  std::vector<std::string> names = {std::string(p->prefix) + "_Tiles_List",
                                    tile_file_name(first_prefix(p), last, "_Image")};
  if (p->single_plane) {
    names.push_back(std::string(p->single_plane_prefix) + "_Tiles_List");
    names.push_back(tile_file_name(p->single_plane_prefix, last, "_Image"));
  }
  for (const std::string& name : names) {
    if (!module_check_output_name(spec, name, s)) return false;
  }
  return true;
}

// Set-up steps 1 to 7 of the work step.
bool open_outputs(TesssumflagParams* p, const TesssumflagFiles* f, RunOutputs* o,
                  ModuleStatus* s) {
  // This default must be settled before names_fit, which picks the first output's prefix by
  // multi_plane.
  if (!p->single_plane && !p->multi_plane) {
    std::printf("Warning: No output type was specified. Setting to multi plane output image\n");
    p->multi_plane = 1;
  }
  if (s->verbose) {
    std::printf("multi plane flag : %d single plane flag: %d\n", p->multi_plane, p->single_plane);
  }
  if (!names_fit(p, s)) return false;
  o->output_dir = module_dir_part(p->prefix);
  if (!reserve(&o->table, f->tile_tbl, "Tile Table", s)) return false;
  if (!tile_grf_lines(f->grf_in, kTfFnCompute, &o->grf_lines, s)) return false;
  if (!reserve(&o->map, f->tile_img, "Tile-Image Association ", s)) return false;
  // The header has to be in the text before the tile loop appends its map lines.
  o->map.text = tile_map_header("Tesssumflagger", kTesssumflagVersion, f->grf_in);
  if (!reserve(&o->tiles_list, std::string(p->prefix) + "_Tiles_List", "Tiles list", s)) {
    return false;
  }
  if (p->single_plane && !reserve(&o->single_list,
                                  std::string(p->single_plane_prefix) + "_Tiles_List",
                                  "Tiles list", s)) {
    return false;
  }
  return true;
}

bool publish_outputs(const TesssumflagParams* p, RunOutputs* o, ModuleStatus* s) {
  // The table can be composed only now, since its rows are complete after the tile loop. There may
  // be fewer rows than the tile count passed beside them, because a tile without frames adds none.
  o->table.text = tile_table_text(o->grf_lines, o->output_dir, p->tiles.count(), o->rows);
  for (RunTextOutput* t : {&o->table, &o->map, &o->tiles_list, &o->single_list}) {
    // An inactive stream is one that was never reserved, as the single-plane list is when that
    // output is off. The first failure ends the loop, leaving the later files unpublished.
    if (t->stream.active() && !publish(t, s)) return false;
  }
  return true;
}

// plane_bits must already be filled, which tesssumflag_compute_results does before its tile loop.
MaskCoaddSettings settings_of(const TesssumflagParams* p) {
  MaskCoaddSettings c;
  c.bits = p->plane_bits;
  c.multi = p->multi_plane != 0;
  c.single = p->single_plane != 0;
  c.fraction = p->fraction != 0;
  c.min_number = p->min_number;
  c.min_fraction = p->min_fraction;
  return c;
}

// The state of the tile being built: the windows of the overlapping frames.
struct TileWork {
  // One object serves all tiles of the run. Each entry of windows points into the buffer at the
  // same index, so a buffer must not be resized or freed until the tile has been built.
  MaskCoaddTile tile;
  std::vector<std::vector<std::int16_t>> buffers;
  std::vector<MaskWindow> windows;
  std::vector<int> frame_numbers;  // overlapping frames, from 1
};

bool read_window(const GeomFrame& g, const TileImageOverlap& o, std::size_t at, TileWork* w,
                 ModuleStatus* s) {
  // Growing the outer vector moves the inner ones, which keep their storage, so pointers already
  // held in windows stay valid.
  if (w->buffers.size() <= at) w->buffers.resize(at + 1);
  const FrameWindowBounds bounds{o.image_col0, o.image_col1, o.image_row0, o.image_row1};
  // The read comes before data() is taken below, because filling the buffer may reallocate it.
  if (!tesssumflag_read_data(&w->buffers[at], g.name, bounds, s)) return false;
  w->windows.push_back(MaskWindow{o.tile_col0, o.tile_row0, o.tile_col1, o.tile_row1,
                                  w->buffers[at].data(), bounds.width()});
  return true;
}

// Every frame whose overlap flag for tile k is set, in list order.
bool gather_tile(const TesssumflagParams* p, const TesssumflagFrames* fr,
                 const std::vector<char>& overlaps, int k, TileWork* w, ModuleStatus* s) {
  // The buffers are not cleared, so their memory is reused by the next tile. Those beyond
  // windows.size() hold leftovers from an earlier tile and are not referenced.
  w->windows.clear();
  w->frame_numbers.clear();
  const GrfRect tile = tile_rect(p->tiles, k);
  const std::size_t n = fr->frames.size();
  for (std::size_t j = 0; j < n; ++j) {
    // The flags lie tile by tile, n per tile: with 5 frames, k = 2 and j = 3 give index 13, the
    // fourth frame of the third tile, which is recorded below as frame number 4.
    if (!overlaps[static_cast<std::size_t>(k) * n + j]) continue;
    const GeomFrame& g = fr->frames[j];
    int flag = 0;
    TileImageOverlap o;
    // overlap_flags kept only the flag, so the pixel bounds are worked out again here; the flag
    // returned by this call is not used.
    get_tile_img_pixs(s->verbose, tile, image_rect(g.x_offset, g.y_offset, g.nx, g.ny), &flag, &o);
    w->frame_numbers.push_back(static_cast<int>(j) + 1);
    if (!read_window(g, o, w->windows.size(), w, s)) return false;
  }
  return true;
}

// Set-up step 8: the overlap flag of every (tile, frame).
bool overlap_flags(const TesssumflagParams* p, const TesssumflagFrames* fr,
                   std::vector<char>* flags, ModuleStatus* s) {
  const std::size_t n = fr->frames.size();
  try {
    flags->assign(static_cast<std::size_t>(p->tiles.count()) * n, 0);
  } catch (const std::bad_alloc&) {
    std::printf("Error in allocating memory for Img_Tiles \n");
    return fail(s, kMsgMallocFailed);
  }
  for (int k = 0; k < p->tiles.count(); ++k) {
    const GrfRect tile = tile_rect(p->tiles, k);
    for (std::size_t j = 0; j < n; ++j) {
      const GeomFrame& g = fr->frames[j];
      int flag = 0;
      TileImageOverlap o;
      // Passes 0 where gather_tile passes the verbose setting, and keeps the flag alone, dropping
      // the bounds.
      get_tile_img_pixs(0, tile, image_rect(g.x_offset, g.y_offset, g.nx, g.ny), &flag, &o);
      (*flags)[static_cast<std::size_t>(k) * n + j] = static_cast<char>(flag);
    }
  }
  return true;
}

void name_tile(const TesssumflagParams* p, const TesssumflagFrames* fr, int k,
               TesssumflagNames* n) {
  // The source is the first frame of the whole list, whether or not it overlaps this tile. front()
  // needs a non-empty list, which holds because a tile is written only if some frame overlaps it.
  n->source = fr->frames.front().name;
  n->first = tile_file_name(first_prefix(p), k + 1, "_Image");
  n->single = p->single_plane ? tile_file_name(p->single_plane_prefix, k + 1, "_Image") : "";
}

// The tile's planes and single-plane mask; a tile too large for memory is
// refused before anything is allocated.
bool build_tile(const TesssumflagParams* p, int k, TileWork* w, ModuleStatus* s) {
  const MaskCoaddSettings settings = settings_of(p);
  std::size_t pixels = 0;
  const bool sized = skyweave::checked_product({p->tiles.width[k], p->tiles.height[k]}, &pixels);
  // Bytes per pixel: one for each plane, plus two for the 16-bit mask. A 1000 x 1000 tile with 8
  // selected bits is tested at 8 bytes per pixel, then at 10 if the single-plane mask is wanted
  // too.
  const std::size_t cube = settings.multi ? settings.bits.size() : 0;
  const std::size_t single = settings.single ? sizeof(std::int16_t) : 0;
  enum class Refused { kNone, kPlanes, kSingle } refused = Refused::kNone;
  // The planes are tested alone first so that the message can tell which output did not fit. If
  // the pixel count could not be formed, the test stops before using it.
  if (!sized || !skyweave::fits_in_memory(pixels, cube)) {
    refused = Refused::kPlanes;
  } else if (!skyweave::fits_in_memory(pixels, cube + single)) {
    refused = Refused::kSingle;
  } else {
    try {
      w->tile.reset(p->tiles.width[k], p->tiles.height[k], settings);
    } catch (const std::bad_alloc&) {
      refused = Refused::kPlanes;
    }
  }
  if (refused == Refused::kPlanes) {
    std::printf("Error in allocating memory for output Images %d\n", k + 1);
  } else if (refused == Refused::kSingle) {
    std::printf("Error in allocating memory for SP output Image %d\n", k + 1);
  }
  if (refused != Refused::kNone) return fail(s, kMsgMallocFailed);
  w->tile.build(w->windows);
  return true;
}

// Per-tile steps 3 to 13 for a tile that frames overlap.
bool write_tile(const TesssumflagParams* p, const TesssumflagFrames* fr, int k,
                TesssumflagNames* names, TileWork* w, RunOutputs* o, ModuleStatus* s,
                const WorldCoor* grf) {
  if (!build_tile(p, k, w, s)) return false;
  name_tile(p, fr, k, names);
  if (!tesssumflag_output(names, p, s, grf, k, w->tile)) return false;
  // The row and list entries are added only after the image has been written, so they name no tile
  // whose output failed.
  o->rows.push_back(TileTableRow{k + 1, p->tiles.width[k], p->tiles.height[k],
                                 p->tiles.x_offset[k], p->tiles.y_offset[k], names->first});
  o->tiles_list.text += names->first + "\n";
  if (o->single_list.stream.active()) o->single_list.text += names->single + "\n";
  return true;
}

}  // namespace

// Reserves the text outputs, finds which frames touch which tile, then gathers, builds and writes
// tile by tile. Any failing step leaves its code in status and returns at once, so the text
// outputs are published only if every tile succeeded.
void tesssumflag_compute_results(TesssumflagParams* params, TesssumflagFiles* files,
                                 TesssumflagFrames* frames, TesssumflagNames* names,
                                 ModuleStatus* status, const WorldCoor* grf) {
  if (module_inherits_failure(status)) return;
  RunOutputs out;
  if (!open_outputs(params, files, &out, status)) return;
  // Must precede the tile loop, as settings_of copies these bits for each tile.
  params->plane_bits = selected_bits(tesssumflag_pattern(*params));
  std::vector<char> overlaps;
  if (!overlap_flags(params, frames, &overlaps, status)) return;
  std::printf("min %d frac %f\n", params->min_number, static_cast<double>(params->min_fraction));
  TileWork work;
  for (int k = 0; k < params->tiles.count(); ++k) {
    if (!gather_tile(params, frames, overlaps, k, &work, status)) return;
    // The map gets a line for each tile, even one without frames. Such a tile then gets no image,
    // table row or list entry, so if tile 2 of 3 is empty the table holds numbers 1 and 3.
    out.map.text += tile_map_line(k + 1, work.frame_numbers);
    if (work.frame_numbers.empty()) continue;
    if (!write_tile(params, frames, k, names, &work, &out, status, grf)) return;
  }
  // The result can be ignored, since a failure has already set the code in status.
  publish_outputs(params, &out, status);
}
