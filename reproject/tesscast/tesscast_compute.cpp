// tesscast's work step: every detection map of the list through geometry,
// reading, projection and output, and the geometry table of the frames
// that touch the grid.
#include <algorithm>
#include <cstdio>
#include <limits>
#include <new>
#include <string>

#include "reproject/common/twin_front.h"
#include "reproject/tesscast/tesscast.h"
#include "support/common/checked_size.h"
#include "support/geometry/geom_table.h"
#include "support/module/module_naming.h"
#include "support/output/output_file.h"
#include "support/output/output_stream.h"

namespace {

// Every output name, checked before the first is written: a name cut to
// its slot would put two frames' outputs into one file.
bool names_fit(const TesscastOptions* o, const TwinLists* l, std::size_t* longest,
               ModuleStatus* s) {
  for (const std::string& image : l->images) {
    const std::string name = tesscast_output_name(o, image.c_str());
    // One character of the slot is kept for the terminating null, so a name may have at most
    // kTwinName - 1 characters, the leading "!" included.
    if (name.size() > kTwinName - 1) {
      std::printf("Output: Error in creating %s\n", name.c_str());
      s->code = module_code(kTcFnOutput, kTcMsgFopen);
      return false;
    }
    *longest = std::max(*longest, module_file_part(name.substr(1)).size());
  }
  return true;
}

// The geometry table takes its name after the frames: it never names a
// file that was not written whole. After a failure it still lists the
// frames finished before it; a run that finished none leaves no table.
bool open_table(const TesscastOptions* o, const TwinFiles* f, std::size_t longest,
                skyweave::OutputStream* table, ModuleStatus* s) {
  // With no table asked for, the stream stays inactive; project_frame and close_table test for
  // that and skip their table work.
  if (f->geomtbl[0] == '\0') return true;
  if (!table->open(f->geomtbl)) {
    std::printf("Error in opening Output Geometry Table File %s\n", f->geomtbl);
    s->code = module_code(kTcFnCompute, kTcMsgFopen);
    return false;
  }
  const std::string dir = module_dir_part(o->prefix);
  if (s->verbose) std::printf("dir [%s]\n", dir.c_str());
  // The header needs the longest name before any row exists, which is why names_fit has to run
  // first.
  std::fputs(geometry_table_header(dir, longest).c_str(), table->get());
  return true;
}

bool close_table(const TwinFiles* f, skyweave::OutputStream* table, ModuleStatus* s) {
  std::string reason;
  // An inactive stream has nothing to commit and counts as success.
  if (!table->active() || table->commit(&reason)) return true;
  std::printf("Error in opening Output Geometry Table File %s\n", f->geomtbl);
  std::printf("%s\n", reason.c_str());
  s->code = module_code(kTcFnCompute, kTcMsgFopen);
  return false;
}

bool allocate(int w, int h, std::vector<double>* image, ModuleStatus* s) {
  try {
    std::size_t n = 0;
    // A size that fails the check is thrown as bad_alloc, so it ends in the same message and
    // status 0x110071 as a real allocation failure.
    if (!skyweave::checked_array_size({w, h}, sizeof(double), &n)) throw std::bad_alloc();
    image->assign(n, 0.0);
  } catch (const std::bad_alloc&) {
    std::printf("Error in allocating memory for output image \n");
    s->code = module_code(kTcFnCompute, kTcMsgMalloc);
    return false;
  }
  return true;
}

// One frame; false ends the run. *rows counts the geometry rows written.
bool project_frame(int i, TesscastOptions* o, TwinFrame* frame, const WorldCoor* grf,
                   skyweave::OutputStream* table, int* rows, ModuleStatus* s) {
  TwoPlaneRecord rec{};
  const int frame_status = tesscast_geom_trans(frame->input, o, &rec, grf, s->verbose);
  const bool overlap = frame_status == 0;
  // Only the low 16 bits tell a missing overlap from an error: 0x110005 would mask to 0x0005 and
  // the frame goes on, while any other non-zero status ends the run.
  if (!overlap && (frame_status & 0xFFFF) != kTcNoOverlap) {
    Release_TwoPlane(&rec);
    s->code = frame_status;
    return false;
  }
  std::vector<double> pixels, image;
  // The input is read even without overlap, because its axes then give the size of the output.
  tesscast_read_data(&pixels, frame, o, s);
  TwinGrid& g = o->grid;
  if (!overlap && s->code == 0) {
    // A frame off the grid still gets an output: an image of the input's size, filled with NaN, at
    // offset 0. This overwrites the box in the shared option record.
    g.image_x = frame->naxes[0];
    g.image_y = frame->naxes[1];
    g.offset_x = g.offset_y = 0.0;
  }
  if (s->code == 0 && s->verbose) std::printf("imx %d imy %d\n", g.image_x, g.image_y);
  if (s->code == 0 && allocate(g.image_x, g.image_y, &image, s)) {
    if (overlap) {
      do_interp(&g, s, frame, &rec, pixels.data(), image.data());
    } else {
      image.assign(image.size(), std::numeric_limits<double>::quiet_NaN());
    }
  }
  Release_TwoPlane(&rec);
  tesscast_output(frame, o, s, grf, image);
  // Reading, allocation, projection and output all report through s->code, so this one check
  // covers the four.
  if (s->code != 0) return false;
  // Only overlapping frames get a row, numbered by their place in the list: if the second of three
  // misses the grid, the table holds 1 and 3. The + 1 on the output name skips its "!".
  if (overlap && table->active()) {
    const std::string row =
        geometry_table_row(i + 1, g.image_x, g.image_y, static_cast<int>(g.offset_x),
                           static_cast<int>(g.offset_y), module_file_part(frame->output + 1));
    std::fputs(row.c_str(), table->get());
    ++*rows;
  }
  return true;
}

}  // namespace

void tesscast_compute_results(TesscastOptions* o, TwinFiles* f, TwinLists* l, TwinFrame* frame,
                              ModuleStatus* s, const WorldCoor* grf) {
  if (module_inherits_failure(s)) return;
  skyweave::record_input_file(f->grf_in);
  std::size_t longest = 0;
  // All names are checked before the table is opened or a frame is processed, so a name that is
  // too long stops the run with nothing written.
  if (!names_fit(o, l, &longest, s)) return;
  skyweave::OutputStream table;
  if (!open_table(o, f, longest, &table, s)) return;
  int rows = 0;
  for (std::size_t i = 0; i < l->images.size(); ++i) {
    o->grid.frame_index = static_cast<int>(i);
    std::snprintf(frame->input, kTwinName, "%s", l->images[i].c_str());
    std::printf("Processing image  [%s]\n", frame->input);
    std::fflush(stdout);
    // On failure the loop stops before the clear below, so the failed frame and those after it
    // keep their list entries.
    if (!project_frame(static_cast<int>(i), o, frame, grf, &table, &rows, s)) break;
    l->images[i].clear();
  }
  // After a clean run, a table that cannot be committed becomes the run's own failure.
  if (s->code == 0) {
    close_table(f, &table, s);
  } else if (rows > 0) {
    // The commit gets a fresh status so that its own failure cannot replace the code that ended
    // the run. If the third frame fails after two rows, the table keeps those two and s->code
    // still names the third frame's error.
    ModuleStatus after_failure{0, s->verbose};
    close_table(f, &table, &after_failure);
  }
}

int tesscast_geom_trans(const char* path, TesscastOptions* opts, TwoPlaneRecord* rec,
                        const WorldCoor* grf, int verbose) {
  // The box is returned through opts->grid, where project_frame reads its size and offsets. The
  // status goes back unchanged, so the caller must sort out the no-overlap case.
  TwinGeomInput in;
  in.image = path;
  in.moves.redefine = opts->redefine_pointing;
  in.moves.ra_given = opts->ra_given;
  in.moves.dec_given = opts->dec_given;
  in.moves.ra = opts->ra_rest;
  in.moves.dec = opts->dec_rest;
  return twin_geom_trans(Twin::kTesscast, in, &opts->grid, rec, grf, verbose);
}
