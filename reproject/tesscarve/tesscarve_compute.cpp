// tesscarve's frame loop: every row of the multi-frame table is cut from
// the large image (or written as a template of zeros) and listed in the
// geometry table.
#include <fitsio.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <new>
#include <string>

#include "reproject/tesscarve/tesscarve.h"
#include "support/common/checked_size.h"
#include "support/common/fits_file.h"
#include "support/geometry/geom_table.h"
#include "support/header/redefine_pointing.h"
#include "support/module/module_naming.h"
#include "support/output/output_file.h"
#include "support/output/output_stream.h"

namespace {

// The suffix pads the row to at least four digits and counts from 0: prefix "split" gives
// "split_0000" for the first row and "split_12345" for row 12345.
std::string row_prefix(const TesscarveOptions* o, int i) {
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "_%4.4d", i);
  return std::string(o->prefix) + suffix;
}

// Every output name, checked before the first is written: a name cut to
// its slot would put two frames into one file.
// The geometry table among them: one name for two outputs would leave
// only the later.
bool names_fit(const TesscarveOptions* o, const TesscarveFiles* f, const TesscarveImage* image,
               int frames, std::size_t* longest, ModuleStatus* s) {
  // The geometry table's name goes in bare, so the frame names lose their '!' below; with it left
  // on, a frame and the table sharing one name would compare as different.
  std::vector<std::string> names{f->geomtbl};
  for (int i = 0; i < frames; ++i) {
    const std::string name = tesscarve_output_name(o, image, row_prefix(o, i));
    // The name is measured with its leading '!', and one byte of the slot's 256 goes to the
    // closing NUL, so 255 characters is the longest that passes.
    if (name.size() > kTcvName - 1) {
      std::printf("Output: Error in creating %s\n", name.c_str());
      s->code = module_code(kTcvFnOutput, kTcvMsgFopen);
      return false;
    }
    *longest = std::max(*longest, module_file_part(name.substr(1)).size());
    names.push_back(name.substr(1));  // without the create name's '!'
  }
  std::string repeated;
  if (skyweave::distinct_output_names(names, &repeated)) return true;
  std::printf("Output: %s\n", repeated.c_str());
  s->code = module_code(kTcvFnOutput, kTcvMsgFopen);
  return false;
}

// The geometry table takes its name after the frames, so it never names a
// file that was not written whole; after a failure it still lists the
// frames finished before it.
bool open_table(const TesscarveOptions* o, const TesscarveFiles* f, std::size_t longest,
                skyweave::OutputStream* table, ModuleStatus* s) {
  // Without a table name the stream stays inactive and this still counts as success; cut_frame and
  // close_table ask active() before they use it.
  if (f->geomtbl[0] == '\0') return true;
  if (!table->open(f->geomtbl)) {
    std::printf("Error in opening Output Geometry Table File %s\n", f->geomtbl);
    s->code = module_code(kTcvFnCompute, kTcvMsgFopen);
    return false;
  }
  // The directory goes into the header, as the rows hold only file parts. The header also needs
  // the longest file part, so names_fit has to measure the names before this point.
  const std::string dir = module_dir_part(o->prefix);
  if (s->verbose) std::printf("dir [%s]\n", dir.c_str());
  std::fputs(geometry_table_header(dir, longest).c_str(), table->get());
  return true;
}

void close_table(const TesscarveFiles* f, skyweave::OutputStream* table, ModuleStatus* s) {
  std::string reason;
  if (!table->active() || table->commit(&reason)) return;
  std::printf("Error in opening Output Geometry Table File %s\n", f->geomtbl);
  std::printf("%s\n", reason.c_str());
  s->code = module_code(kTcvFnCompute, kTcvMsgFopen);
}

// The large image's header as one text, with the refined pointing applied
// when asked for.
bool read_header(const TesscarveOptions* o, const TesscarveImage* image, std::string* header,
                 ModuleStatus* s) {
  skyweave::FitsFile f;
  int st = 0, nkeys = 0;
  char* text = nullptr;
  if (skyweave::open_fits_input(f.out(), image->input, &st) != 0) {
    std::printf("geom_trans:Error in opening FITS File for %s\n", image->input);
    s->code = module_code(kTcvFnReadData, kTcvMsgFopen);
    return false;
  }
  // No card is excluded, so comments and history come along, all in one string. CFITSIO allocates
  // that string, hence the copy into header and the release by fits_free_memory.
  if (fits_hdr2str(f.get(), 0, nullptr, 0, &text, &nkeys, &st) != 0) {
    std::printf("geom_trans:Error in reading FITS File header for %s\n", image->input);
    s->code = module_code(kTcvFnReadData, kTcvMsgBadHeader);
    return false;
  }
  *header = text;
  fits_free_memory(text, &st);
  // The pointing step gets a pointer to the string's own buffer, so what it changes there is what
  // the frame loop later reads. Only a negative result is a failure.
  if (o->redefine_pointing && redefine_pointing(&(*header)[0], s->verbose) < 0) {
    std::printf("compute_results: Error in redefine_pointing for image %s\n", image->input);
    s->code = module_code(kTcvFnCompute, kTcvMsgRedefine);
    return false;
  }
  return true;
}

bool allocate(int w, int h, double fill, std::vector<double>* frame, ModuleStatus* s) {
  try {
    std::size_t n = 0;
    if (!skyweave::checked_array_size({w, h}, sizeof(double), &n)) throw std::bad_alloc();
    frame->assign(n, fill);
  } catch (const std::bad_alloc&) {
    std::printf("Error in allocating memory for output image \n");
    s->code = module_code(kTcvFnCompute, kTcvMsgMalloc);
    return false;
  }
  return true;
}

// What the loop holds for every row.
struct Large {
  std::vector<double> pixels;  // first plane (image mode)
  std::string header;
};

// One row; false ends the run.
bool cut_frame(int i, TesscarveOptions* o, const TesscarveColumns* c, const TesscarveKeywords* keys,
               const TesscarveColumnList* columns, TesscarveImage* image, const Large& large,
               skyweave::OutputStream* table, ModuleStatus* s) {
  o->row = i;
  skyweave::WcsPtr wcs = get_grf_wcs(i, o, c, columns, s);
  if (!wcs) {
    std::printf("geom_trans: Error initializing WCS structure for image %s\n", image->input);
    s->code = module_code(kTcvFnGeomTrans, kTcvMsgWcsImg);
    return false;
  }
  // Zeroed because Release_TwoPlane below also runs in template mode, where tesscarve_geom_trans
  // never fills the record.
  TwoPlaneRecord rec{};
  if (o->image_mode) {
    const int code = tesscarve_geom_trans(large.header.c_str(), o, &rec, wcs.get(), s->verbose);
    if (code != 0) {
      Release_TwoPlane(&rec);
      s->code = code;
      std::printf("geom_trans: Error initializing WCS structure for image %s\n", image->input);
      return false;
    }
  } else {
    // In image mode tesscarve_geom_trans sets the size and offsets; a template skips that call and
    // takes them straight from the row's WCS.
    o->image_x = static_cast<int>(wcs->nxpix);
    o->image_y = static_cast<int>(wcs->nypix);
    o->offset_x = o->offset_y = 0.0;
  }
  if (s->verbose) std::printf("imx %d imy %d\n", o->image_x, o->image_y);
  std::vector<double> frame;
  const double fill = o->image_mode ? std::numeric_limits<double>::quiet_NaN() : 0.0;
  // A failed allocation only sets the status and skips the fill, so the record is still released
  // before the code is tested.
  if (allocate(o->image_x, o->image_y, fill, &frame, s) && o->image_mode) {
    do_interp(o, s, image, rec, large.pixels.data(), frame.data());
  }
  Release_TwoPlane(&rec);
  if (s->code != 0) return false;
  tesscarve_output(i, image, o, keys, columns, s, wcs.get(), frame);
  if (s->code != 0) return false;
  if (table->active()) {
    // The table counts frames from 1 while row_prefix counts from 0, so the frame of suffix
    // "_0000" is listed as 1. The name skips the leading '!', and the row is added only after
    // tesscarve_output has left the status at 0.
    const std::string row = geometry_table_row(i + 1, o->image_x, o->image_y, 0, 0,
                                               module_file_part(image->output + 1));
    std::fputs(row.c_str(), table->get());
  }
  o->edge_x.clear();
  o->edge_y.clear();
  return true;
}

}  // namespace

void tesscarve_compute_results(TesscarveOptions* o, const TesscarveFiles* f,
                               const TesscarveColumns* c, const TesscarveKeywords* keys,
                               const TesscarveColumnList* columns, TesscarveImage* image,
                               ModuleStatus* s) {
  if (module_inherits_failure(s)) return;
  skyweave::record_input_file(f->grf_in);
  if (o->image_mode) skyweave::record_input_file(image->input);
  std::size_t longest = 0;
  // Names are checked and the table is opened before the large image is read, so a bad name or
  // table ends the run before that work is done.
  if (!names_fit(o, f, image, c->n_frames, &longest, s)) return;
  skyweave::OutputStream table;
  if (!open_table(o, f, longest, &table, s)) return;
  Large large;
  if (o->image_mode) {
    tesscarve_read_data(&large.pixels, image, o, s);
    if (s->code != 0 || !read_header(o, image, &large.header, s)) return;
  }
  int rows = 0;
  for (int i = 0; i < c->n_frames; ++i) {
    if (!cut_frame(i, o, c, keys, columns, image, large, &table, s)) break;
    ++rows;
  }
  if (s->code == 0) {
    close_table(f, &table, s);
  } else if (rows > 0) {
    // A commit failure here must not replace the code that stopped the loop, so it goes into a
    // throwaway status. If row index 3 fails, rows is 3 and the table is committed with the three
    // frames before it; if index 0 fails, nothing is committed.
    ModuleStatus after_failure{0, s->verbose};
    close_table(f, &table, &after_failure);
  }
}
