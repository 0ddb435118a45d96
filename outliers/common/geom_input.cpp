// Geometry input: table or list, then every frame's header.
#include "outliers/common/geom_input.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "outliers/common/tile_overlap.h"
#include "support/common/fits_file.h"
#include "support/common/image_extent.h"
#include "support/common/plain_file.h"
#include "support/module/module_lists.h"
#include "support/module/module_numbers.h"
#include "support/output/output_file.h"
#include "support/table/tarn.h"
#include "support/table/tbl_handle.h"

namespace {

constexpr int kMsgOffsetMissing = 0x06;
constexpr int kMsgNothingRead = 0x12;
constexpr int kMsgHeaderKept = 0x15;
constexpr int kMsgNaxis = 0x16;
constexpr int kMsgSizeDiffers = 0x1C;

enum Column { kId, kImageX, kImageY, kOffsetX, kOffsetY, kFilename, kColumnCount };

// Passed to the reading steps so that a failure can be written as return r->fail(...): it stores
// the code built from the caller's function number and hands back false. The spec is held by
// reference and must outlive the Reader.
struct Reader {
  const GeomReaderSpec& spec;
  ModuleStatus* status;
  bool fail(int message) {
    status->code = module_code(spec.function, message);
    return false;
  }
};

// Records the failure without stopping, so find_columns can name every missing column before it
// gives up.
void geom_printerr(Reader* r, const char* message) {
  std::printf("%s\n", message);
  r->fail(r->spec.missing_column_message);
}

// Matches columns by exact name, in whatever order the table has them; at[k] is the table's column
// number, or -1 while not found. If a name occurs twice the first column wins, and columns with
// other names are ignored.
bool find_columns(Reader* r, int h, int ncols, int at[kColumnCount]) {
  const char* const names[kColumnCount] = {r->spec.id_column, "ImageX",  "ImageY",
                                           "OffsetX",         "OffsetY", "filename"};
  for (int c = 0; c < kColumnCount; ++c) at[c] = -1;
  for (int c = 0; c < ncols; ++c) {
    TblColInfo info{};
    if (tbl_colinfo(h, c, &info) != TBL_OK) {
      std::printf("%s", r->spec.col_info_text);
      return r->fail(r->spec.row_message);
    }
    if (r->status->verbose) std::printf("pind %d name [%s] type [%s]\n", c, info.name, info.type);
    for (int k = 0; k < kColumnCount; ++k) {
      if (at[k] < 0 && std::strcmp(info.name, names[k]) == 0) at[k] = c;
    }
  }
  bool complete = true;
  for (int k = 0; k < kColumnCount; ++k) {
    if (at[k] >= 0) continue;
    char message[160];
    if (k == kId) {
      std::snprintf(message, sizeof message, "Missing Column  '%s' in  input GEOM file", names[k]);
    } else {
      std::snprintf(message, sizeof message, "Missing Column '%s' in input GEOM file", names[k]);
    }
    geom_printerr(r, message);
    complete = false;
  }
  return complete;
}

// How often the table's count and directory lines are printed.
int table_line_times(const Reader* r) {
  // The two settings add up: with table_lines_always and verbose both set, the lines come out
  // twice.
  return (r->spec.table_lines_always ? 1 : 0) + (r->status->verbose ? 1 : 0);
}

// Reads the folder that goes before the frame names. No keywords, a missing keyword, an empty
// value and a single blank all give "", which leaves the names as they stand.
std::string output_dir(Reader* r, int h, int nkeys) {
  if (nkeys <= 0) return "";
  char value[kTblKeyTextSize] = "";
  int index = -1;
  tbl_keyval(h, "OUTPUT_DIR", value, &index);
  for (int n = table_line_times(r); n > 0; --n) std::printf("indx %d dir [%s]\n", index, value);
  if (index < 0 || value[0] == '\0' || std::strcmp(value, " ") == 0) return "";
  return value;
}

// Row k's six cells; false at the end of the table (*end set) or on failure.
bool read_row(Reader* r, int h, int k, const int at[kColumnCount], std::string cells[], bool* end) {
  for (int c = 0; c < kColumnCount; ++c) {
    int st = 0;
    const char* text = tbl_colstr(h, k, at[c], &st);
    if (st == TBL_EOF) {
      *end = true;
      return false;
    }
    if (st != TBL_OK) {
      std::printf(" read_geom_input table error: Read Data\n");
      return r->fail(r->spec.row_message);
    }
    cells[c] = text;
  }
  return true;
}

bool read_table_rows(Reader* r, int h, const int at[kColumnCount], const std::string& dir,
                     GeomInput* in) {
  for (int k = 0;; ++k) {
    std::string cells[kColumnCount];
    bool end = false;
    // Returning end tells the two stops apart: true at the end of the table, false after a
    // failure, whose code read_row has already set.
    if (!read_row(r, h, k, at, cells, &end)) return end;
    GeomFrame f;
    f.id = module_atoi(cells[kId].c_str());
    f.nx = module_atoi(cells[kImageX].c_str());
    f.ny = module_atoi(cells[kImageY].c_str());
    f.x_offset = module_atoi(cells[kOffsetX].c_str());
    f.y_offset = module_atoi(cells[kOffsetY].c_str());
    // With the folder "out" and the file "a.fits" this gives "out/a.fits" when join_with_slash is
    // set, and "outa.fits" otherwise, where the keyword has to bring its own slash.
    const char* joint = r->spec.join_with_slash && !dir.empty() ? "/" : "";
    f.name = dir + joint + cells[kFilename];
    if (r->status->verbose) {
      std::printf("%8d %6d %6d %9d %9d  [%s] \n", f.id, f.nx, f.ny, f.x_offset, f.y_offset,
                  cells[kFilename].c_str());
    }
    in->frames.push_back(f);
  }
}

bool read_table(Reader* r, const char* path, GeomInput* in) {
  TblFileInfo* info = nullptr;
  TblHandle table(tbl_open(path, &info));
  if (table.get() < 0) {
    std::printf(" read_geom_input table error: open ifile = %s\n", path);
    return r->fail(kMsgFopenFailed);
  }
  for (int n = table_line_times(r); n > 0; --n) {
    std::printf(" Number of params in table file = %d\n", info->ncols);
    std::printf(" Number of keywords = %d\n", info->nkeys);
  }
  const std::string dir = output_dir(r, table.get(), info->nkeys);
  int at[kColumnCount];
  if (!find_columns(r, table.get(), info->ncols, at)) return false;
  // frame_size relies on this flag to decide whether sizes are compared with the header or taken
  // from it.
  in->from_table = true;
  return read_table_rows(r, table.get(), at, dir, in);
}

bool read_list(Reader* r, const ModuleSpec& kit, const char* path, GeomInput* in) {
  // Works on a copy, so the list reader gets this spec's function number while the caller's kit
  // stays unchanged.
  ModuleSpec list_kit = kit;
  list_kit.list_function = r->spec.function;
  std::vector<std::string> names;
  if (!module_read_list(list_kit, path, ListNames::kInputs, &names, r->status)) return false;
  // Only the name is known here; size and offsets come from the header in frame_size.
  for (const std::string& n : names) in->frames.push_back(GeomFrame{n});
  return true;
}

// A local status keeps a missing keyword from blocking later CFITSIO calls on the same file.
bool read_int_key(fitsfile* f, const char* key, int* value) {
  int st = 0;
  return fits_read_key(f, TINT, key, value, nullptr, &st) == 0;
}

// Both offsets are required. The order matters only when both are missing, since the first failure
// is the one reported. A text that is set serves as a printf format with the frame name as its one
// argument.
bool take_offsets(Reader* r, fitsfile* f, GeomFrame* frame) {
  int* targets[2] = {&frame->x_offset, &frame->y_offset};
  const int order[2][2] = {{0, 1}, {1, 0}};
  for (int i : order[r->spec.offset_y_first ? 1 : 0]) {
    if (read_int_key(f, r->spec.offset_keys[i], targets[i])) continue;
    if (r->spec.offset_missing_text[i] != nullptr) {
      std::printf(r->spec.offset_missing_text[i], frame->name.c_str());
    }
    return r->fail(kMsgOffsetMissing);
  }
  return true;
}

bool keep_header(Reader* r, fitsfile* f, GeomInput* in) {
  char* text = nullptr;
  int nkeys = 0, st = 0;
  if (fits_hdr2str(f, 0, nullptr, 0, &text, &nkeys, &st) != 0) return r->fail(kMsgHeaderKept);
  // CFITSIO allocated this text, so it is copied and then given back through the library's own
  // free call.
  in->first_header = text;
  int free_status = 0;
  fits_free_memory(text, &free_status);
  return true;
}

// Absent keywords leave the caller's value in place, so cd must hold its defaults beforehand.
void take_cd(fitsfile* f, double cd[4]) {
  const char* const keys[4] = {"CD1_1", "CD1_2", "CD2_1", "CD2_2"};
  for (int i = 0; i < 4; ++i) {
    double v = 0.0;
    int st = 0;
    if (fits_read_key(f, TDOUBLE, keys[i], &v, nullptr, &st) == 0) cd[i] = v;
  }
}

// A frame whose pixels no reader can hold (its plane, with its uncertainty
// and deviation planes, is read as floats indexed by int) is refused here,
// before any window of it is placed, read or written.
bool frame_extent_fits(Reader* r, fitsfile* f, const GeomFrame& frame) {
  skyweave::ImageExtent extent;
  if (skyweave::image_extent_fits(f, sizeof(float), INT_MAX, &extent)) return true;
  std::printf("READ_GEOM: Error - %s\n",
              skyweave::image_extent_refusal(frame.name.c_str(), extent).c_str());
  return r->fail(kMsgNaxis);
}

// For a table the header only confirms the listed size, and the offsets stay those of the table.
// For a list the header supplies both, and the offsets must then keep the frame inside the GRF
// pixel range. The extent check comes first in either case, before NAXIS1 and NAXIS2 are read into
// int.
bool frame_size(Reader* r, fitsfile* f, int k, bool from_table, GeomFrame* frame) {
  if (!frame_extent_fits(r, f, *frame)) return false;
  int nx = 0, ny = 0;
  if (!read_int_key(f, "NAXIS1", &nx) || !read_int_key(f, "NAXIS2", &ny)) {
    if (r->spec.naxis_failure_text != nullptr) {
      std::printf(r->spec.naxis_failure_text, frame->name.c_str());
    }
    return r->fail(kMsgNaxis);
  }
  if (from_table) {
    if (nx == frame->nx && ny == frame->ny) return true;
    std::printf("# %d File image size does not match with the data in the input geom file\n",
                k + 1);
    return r->fail(kMsgSizeDiffers);
  }
  frame->nx = nx;
  frame->ny = ny;
  if (!take_offsets(r, f, frame)) return false;
  if (!grf_span_fits(frame->x_offset, nx) || !grf_span_fits(frame->y_offset, ny)) {
    std::printf("# %d File offsets %d %d place the image outside the GRF pixel range\n", k + 1,
                frame->x_offset, frame->y_offset);
    return r->fail(kMsgNaxis);
  }
  if (r->status->verbose) {
    std::printf("im %d size %d %d off %d %d\n", k, nx, ny, frame->x_offset, frame->y_offset);
  }
  return true;
}

bool read_frame(Reader* r, int k, double cd[4], GeomInput* in) {
  // The reference points into the vector, so no frames may be added while one is being read.
  GeomFrame& frame = in->frames[static_cast<std::size_t>(k)];
  if (r->status->verbose && r->spec.opening_line != nullptr) {
    std::printf(r->spec.opening_line, frame.name.c_str());
  }
  skyweave::FitsFile f;
  int st = 0;
  if (skyweave::open_fits_input(f.out(), frame.name.c_str(), &st) != 0) {
    if (r->spec.report_open_failure != nullptr) {
      r->spec.report_open_failure(frame.name.c_str(), k, st);
    }
    return r->fail(r->spec.open_message);
  }
  if (k == 0 && r->spec.keep_first_header && !keep_header(r, f.get(), in)) return false;
  if (!frame_size(r, f.get(), k, in->from_table, &frame)) return false;
  if (r->spec.frame_keywords) {
    // The callback reports failure through the status rather than a result, which is why the
    // status is tested next.
    r->spec.frame_keywords(k, f.get(), frame, r->status);
    if (module_inherits_failure(r->status)) return false;
  }
  if (k == 0 && r->spec.read_first_cd) take_cd(f.get(), cd);
  return true;
}

// A table must be a plain file (opening a pipe would wait for a writer); a
// list that is a folder or pipe goes on to the list reader, which refuses it
// without opening it.
bool input_opens(const char* path) {
  struct stat st {};
  // A list path that does not exist fails stat and falls through to the readable-file test below.
  if (!geom_input_is_table(path) && stat(path, &st) == 0 && !S_ISREG(st.st_mode)) return true;
  return skyweave::readable_plain_file(path);
}

}  // namespace

// Only the text after the last dot counts, in lower case: "a.b.tbl" is a table, "a.TBL" and
// "x.tbl/names" are lists.
bool geom_input_is_table(const char* path) {
  const char* dot = std::strrchr(path, '.');
  return dot != nullptr && std::strcmp(dot + 1, "tbl") == 0;
}

// Lists the frames first, then opens them in order, stopping at the first failure. A status that
// already carries a failure returns at once and leaves *in alone; otherwise *in is cleared, and
// after a later failure it may be partly filled.
bool read_geom_input(const char* path, const ModuleSpec& kit, const GeomReaderSpec& spec,
                     double cd[4], GeomInput* in, ModuleStatus* status) {
  if (module_inherits_failure(status)) return false;
  *in = GeomInput{};
  Reader r{spec, status};
  if (status->verbose && spec.input_line != nullptr) std::printf(spec.input_line, path);
  if (!input_opens(path)) {
    std::printf(" read_geom_input table error: open ifile = %s\n", path);
    return r.fail(kMsgFopenFailed);
  }
  const bool listed =
      geom_input_is_table(path) ? read_table(&r, path, in) : read_list(&r, kit, path, in);
  if (!listed) return false;
  if (in->frames.empty() && spec.refuse_no_frames) {
    // A run over no frame would report success with nothing done.
    std::printf(" read_geom_input table error: no frames in %s\n", path);
    return r.fail(kMsgNothingRead);
  }
  // The input and the frames it names: no output of the run may replace them.
  skyweave::record_input_file(path);
  for (const GeomFrame& f : in->frames) skyweave::record_input_file(f.name);
  // Runs when the count is known but before the loop below opens the frames, so the caller can
  // still refuse the run.
  if (spec.after_listing) {
    spec.after_listing(static_cast<int>(in->frames.size()), status);
    if (module_inherits_failure(status)) return false;
  }
  // Without open_frames the sizes and offsets stay as listed, and cd is not touched.
  if (!spec.open_frames) return true;
  for (int k = 0; k < static_cast<int>(in->frames.size()); ++k) {
    if (!read_frame(&r, k, cd, in)) return false;
  }
  return true;
}
