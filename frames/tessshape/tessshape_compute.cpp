// tessshape's work step: the tiles and the tile table, then the footprint
// of every frame into the placement table and the reduced output lists.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "frames/tessshape/tessshape.h"
#include "support/geometry/grf_out.h"
#include "support/module/module_naming.h"
#include "support/module/module_numbers.h"
#include "support/output/output_stream.h"

namespace {

// Turns the finished grid into tables: it splits the grid into tiles, writes a row for each, then
// projects the frames and writes a row and list entries for those that overlap.
// tessshape_compute_results drives this, and a failure in the status stops the stages after it.
// Outputs are streams that get their names on commit, so the tile table is finished before the
// first frame is placed, while the placement table and the lists wait for the last one. The box in
// the options is shared scratch space, refilled for each frame.
constexpr int kComputeFunction = 0x11;
// This is only the message part of a frame's code, its low 16 bits; the function number sits above
// it, as in 0x13001C.
constexpr int kFrameNoOverlap = 0x1C;

using skyweave::OutputStream;

// Prints the reason and records the failure in s, so a caller only has to return on false.
bool open_or_report(OutputStream* f, const std::string& path, const char* what, ModuleStatus* s) {
  std::string reason;
  if (f->open(path, &reason)) return true;
  std::printf("Error in opening Output %s File %s\n", what, path.c_str());
  std::printf("%s\n", reason.c_str());
  s->code = module_code(kComputeFunction, kMsgFopenFailed);
  return false;
}

// Gives a finished output its name; a failed write is reported like a
// failed open, and the output is not left.
bool commit_or_report(OutputStream* f, const char* what, ModuleStatus* s) {
  std::string reason;
  // A stream that was not opened, such as the list of an optional input that was not given, counts
  // as done. This lets commit_outputs pass every stream without testing the options.
  if (!f->active() || f->commit(&reason)) return true;
  std::printf("Error in opening Output %s File %s\n", what, f->target().c_str());
  std::printf("%s\n", reason.c_str());
  s->code = module_code(kComputeFunction, kMsgFopenFailed);
  return false;
}

// The widths 8, 6, 6, 9 and 9 are those of the columns between the bars in write_tbl_hdr, so the
// two must change together.
void write_row(std::FILE* f, int id, int sx, int sy, int ox, int oy) {
  std::fprintf(f, "%8d %6d %6d %9d %9d\n", id, sx, sy, ox, oy);
}

void write_tile_table(const TessshapeOptions* o, const TessshapeFiles* files, ModuleStatus* s,
                      const WorldCoor* grf) {
  OutputStream f;
  if (!open_or_report(&f, files->tile_table, "Tile Table", s)) return;
  const TileSet& t = o->tiles;
  write_tbl_hdr(f.get(), 1, t.count(), grf);
  for (int k = 0; k < t.count(); ++k) {
    write_row(f.get(), k + 1, t.width[k], t.height[k], t.x_offset[k], t.y_offset[k]);
  }
  // Committed here and not with the other outputs: a failure while frames are placed leaves this
  // table standing.
  commit_or_report(&f, "Tile Table", s);
}

// The output lists: one per input list given, named P_ + its base name.
struct OutputLists {
  OutputStream images, uncs, masks1, masks2;
};

// With the prefix "geom", a list named frames.txt gives geom_frames.txt. The input list's own
// directory plays no part in the result.
std::string list_out_name(const TessshapeOptions* o, const char* list) {
  return module_output_name(o->prefix, "_", module_base_name(list));
}

// Stops at the first list that cannot be opened; the caller then returns, and the streams opened
// so far are dropped without a commit.
bool open_output_lists(const TessshapeOptions* o, const TessshapeFiles* f, OutputLists* out,
                       ModuleStatus* s) {
  if (!open_or_report(&out->images, list_out_name(o, f->image_list), "image list", s)) {
    return false;
  }
  if (o->unc_given &&
      !open_or_report(&out->uncs, list_out_name(o, f->unc_list), "image list", s)) {
    return false;
  }
  if (o->mask1_given &&
      !open_or_report(&out->masks1, list_out_name(o, f->mask1_list), "mask1 list", s)) {
    return false;
  }
  return !o->mask2_given ||
         open_or_report(&out->masks2, list_out_name(o, f->mask2_list), "mask2 list", s);
}

// Using i on the companion lists relies on the list step's count checks, which demand as many
// names as there are images. A call adds one line to each open list, so line n means the same
// frame in all of them.
void list_frame(const TessshapeOptions* o, const TessshapeLists* l, int i, OutputLists* out) {
  std::fprintf(out->images.get(), "%-s\n", l->images[i].c_str());
  if (o->unc_given) std::fprintf(out->uncs.get(), "%-s\n", l->uncs[i].c_str());
  if (o->mask1_given) std::fprintf(out->masks1.get(), "%-s\n", l->masks1[i].c_str());
  if (o->mask2_given) std::fprintf(out->masks2.get(), "%-s\n", l->masks2[i].c_str());
}

// Every frame in list order: overlapping ones get a row and their names.
void place_frames(TessshapeOptions* o, const TessshapeLists* l, OutputStream* geom,
                  OutputLists* out, ModuleStatus* s, const WorldCoor* grf) {
  for (int i = 0; i < l->num_images; ++i) {
    const int code = tessshape_geom_trans(l->images[i].c_str(), o, grf, s->verbose);
    // No overlap is a normal result: 0x13001C & 0xFFFF is 0x1C, so the frame is passed over and
    // the status stays as it was. This test must come before the one for non-zero codes, which
    // would end the run.
    if ((code & 0xFFFF) == kFrameNoOverlap) continue;
    if (code != 0) {
      s->code = code;
      return;
    }
    // The id is the frame's place in the input list, not the row number. If the second of three
    // frames misses the grid, the rows carry ids 1 and 3 and the output image list holds two
    // names.
    write_row(geom->get(), i + 1, o->box.image_x, o->box.image_y,
              static_cast<int>(o->box.offset_x), static_cast<int>(o->box.offset_y));
    list_frame(o, l, i, out);
  }
}

// The placement table and the lists take their names only after every
// frame was placed: a run that fails or is ended leaves none of them.
void commit_outputs(OutputStream* geom, OutputLists* out, ModuleStatus* s) {
  const std::pair<OutputStream*, const char*> outputs[] = {
      {geom, "Geometry Table"}, {&out->images, "image list"}, {&out->uncs, "image list"},
      {&out->masks1, "mask1 list"}, {&out->masks2, "mask2 list"}};
  for (const auto& [output, what] : outputs) {
    if (!commit_or_report(output, what, s)) return;
  }
}

}  // namespace

bool write_tbl_hdr(std::FILE* f, int kind, int count, const WorldCoor* grf) {
  std::fprintf(f, "\\char comment = Output from TessShape\n");
  // The format has no line end of its own, so the date text must bring one.
  std::fprintf(f, "\\char Date-Time = %s", grf_date_time_text().c_str());
  std::fprintf(f, "\\char PROJTYPE = '%s'\n", grf->ptype);
  std::fprintf(f, "\\real  CRVAL1 = %f\n", grf->xref);
  std::fprintf(f, "\\real  CRVAL2 = %f\n", grf->yref);
  std::fprintf(f, "\\real  CRPIX1 = %f\n", grf->xrefpix);
  std::fprintf(f, "\\real  CRPIX2 = %f\n", grf->yrefpix);
  std::fprintf(f, "\\real  CROTA2 = %f\n", grf->rot);
  // The tile split uses this same conversion of the axis lengths, which keeps the header and the
  // tiles in agreement on the grid size.
  std::fprintf(f, "\\int   NAXIS1 = %d\n", module_double_to_int(grf->nxpix));
  std::fprintf(f, "\\int   NAXIS2 = %d\n", module_double_to_int(grf->nypix));
  std::fprintf(f, "\\real  CDELT1 = %12.9f\n", grf->xinc);
  std::fprintf(f, "\\real  CDELT2 = %12.9f\n", grf->yinc);
  if (kind == 1) {
    std::fprintf(f, "\\int NumberTiles = %d\n", count);
    std::fprintf(f, "|Tile_id |ImageX|ImageY| OffsetX | OffsetY |\n");
  } else {
    std::fprintf(f, "\\int NumberImages = %d\n", count);
    std::fprintf(f, "|Image_id|ImageX|ImageY| OffsetX | OffsetY |\n");
  }
  return std::fprintf(f, "| int    | int  |  int |   int   |    int  |\n") > 0;
}

// Must follow the list step, which sets the flags that decide which list names exist here. The
// names are built from the same suffixes and the same list_out_name as when the files are opened,
// so the names tested are the names used.
void tessshape_check_outputs(const TessshapeOptions* opts, const TessshapeFiles* files,
                             ModuleStatus* status) {
  if (module_inherits_failure(status)) return;
  std::vector<std::string> names;
  for (const char* suffix :
       {kTessshapeGrfSuffix, kTessshapeTileSuffix, kTessshapePlacementSuffix}) {
    names.push_back(std::string(opts->prefix) + suffix);
  }
  names.push_back(list_out_name(opts, files->image_list));
  if (opts->unc_given) names.push_back(list_out_name(opts, files->unc_list));
  if (opts->mask1_given) names.push_back(list_out_name(opts, files->mask1_list));
  if (opts->mask2_given) names.push_back(list_out_name(opts, files->mask2_list));
  for (const std::string& name : names) {
    if (!module_check_output_name(tessshape_spec(), name, status)) return;
  }
}

void tessshape_tile_geom(TessshapeOptions* opts, ModuleStatus* status, const WorldCoor* grf) {
  if (module_inherits_failure(status)) return;
  grf_tile_geom(module_double_to_int(grf->nxpix), module_double_to_int(grf->nypix),
                opts->tilemax_x, opts->tilemax_y, true, status, &opts->tiles);
}

void tessshape_compute_results(TessshapeOptions* opts, TessshapeFiles* files,
                               TessshapeLists* lists, ModuleStatus* status, WorldCoor* grf) {
  if (module_inherits_failure(status)) return;
  files->tile_table = std::string(opts->prefix) + kTessshapeTileSuffix;
  files->geom_table = std::string(opts->prefix) + kTessshapePlacementSuffix;
  tessshape_tile_geom(opts, status, grf);
  // The tile step returns nothing and reports through the status alone, so it is tested again
  // before opts->tiles is used.
  if (module_inherits_failure(status)) return;
  write_tile_table(opts, files, status, grf);
  if (module_inherits_failure(status)) return;
  OutputStream geom;
  if (!open_or_report(&geom, files->geom_table, "Geometry Table", status)) return;
  // The count is that of the input list, written before any frame is tried, so it can be larger
  // than the number of rows that follow.
  write_tbl_hdr(geom.get(), 2, lists->num_images, grf);
  OutputLists out;
  if (!open_output_lists(opts, files, &out, status)) return;
  place_frames(opts, lists, &geom, &out, status, grf);
  if (!module_inherits_failure(status)) commit_outputs(&geom, &out, status);
}
