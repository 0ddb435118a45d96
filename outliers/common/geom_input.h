// The geometry input of the outlier and co-addition modules: the geometry
// table that the regridding module writes (or a tile table of the same
// layout), or a plain list of regridded frames. Every module reads it here;
// where they differ, the reader takes the module's GeomReaderSpec.
//
// GEOM_IN is a table exactly when the text after its last '.' is "tbl".
// Frames are numbered by their position in the input (row or line order,
// from 0 here, from 1 in every file a module writes), whatever the table's
// id column says.
#pragma once

#include <fitsio.h>

#include <functional>
#include <string>
#include <vector>

#include "support/module/module_kit.h"

// One frame (or tile) on the grid: its file and where it lies. It covers
// GRF columns x_offset .. x_offset + nx - 1 and rows y_offset ..
// y_offset + ny - 1 (0-based).
struct GeomFrame {
  std::string name;
  int id = 0;  // the table's id cell (0 for a list)
  int nx = 0, ny = 0;
  int x_offset = 0, y_offset = 0;
};

struct GeomInput {
  std::vector<GeomFrame> frames;
  bool from_table = false;
  std::string first_header;  // the first frame's header cards (keep_first_header)
};

// Where the modules' readers differ.
struct GeomReaderSpec {
  int function = 0x05;  // READ_GEOM
  // Verbose: the line naming GEOM_IN (printf, the path its argument), and
  // the line printed before each frame is opened (the frame's name); null
  // prints nothing.
  const char* input_line = " geom_updat_table: GEOM input filename = %s\n";
  const char* opening_line = nullptr;
  // Frame path: OUTPUT_DIR + "/" + filename, or OUTPUT_DIR + filename.
  bool join_with_slash = false;
  const char* id_column = "image_id";  // "Tile_id" for tile tables
  // Table input: the column and keyword counts and the OUTPUT_DIR line
  // printed always (and a second time with verbose on); false: verbose only.
  bool table_lines_always = false;
  // List input: the offsets are these integer keywords of each file, read
  // in this order.
  const char* offset_keys[2] = {"TWRPOFFX", "TWRPOFFY"};
  bool offset_y_first = false;
  // The first frame's header kept (failure 0x15), and its CD elements read.
  bool keep_first_header = false;
  bool read_first_cd = true;
  // Message code and text of a column description that cannot be read, and
  // message code of a row that cannot be read (text " read_geom_input
  // table error: Read Data\n").
  const char* col_info_text = " read_geom_input table error: Table col info \n";
  int row_message = 0x1E;
  // Message code of missing required columns.
  int missing_column_message = 0x08;
  // A table or list of no frames is refused (0x12); false: the run goes on
  // over none.
  bool refuse_no_frames = false;
  // The frames are opened and checked; false: the table or list alone.
  bool open_frames = true;
  // A frame that will not open: message code and the printer of its line
  // (name, 0-based position, FITS status); null prints nothing.
  int open_message = 0x05;
  void (*report_open_failure)(const char* name, int index, int fits_status) = nullptr;
  // printf formats (the file name their only argument) of a failed NAXIS
  // read and of each missing offset keyword (in offset_keys order); null
  // prints nothing.
  const char* naxis_failure_text = nullptr;
  const char* offset_missing_text[2] = {nullptr, nullptr};
  // Called once the number of frames is known, before any frame is opened.
  std::function<void(int count, ModuleStatus*)> after_listing;
  // Called for each frame while it is open, after its size and offsets are
  // known and checked, before its CD elements are read.
  std::function<void(int index, fitsfile*, const GeomFrame&, ModuleStatus*)> frame_keywords;
};

// read_geom_input: the frames of GEOM_IN.
//   Given:    path       GEOM_IN
//             kit        the module's kit record (list-file policies)
//             spec       the module's differences
//             cd[4]      the GRF's CD matrix; with read_first_cd, each of
//                        CD1_1, CD1_2, CD2_1, CD2_2 that the first frame
//                        holds replaces its element
//             status     verbose: the reader's progress lines
//   Returned: *in
//   Result:   true; false with status->code set (function spec.function):
//     0x11  GEOM_IN cannot be opened, or a table that is no TARN table
//           (" read_geom_input table error: open ifile = %s\n")
//     0x12  a list line longer than 255 characters, or (refuse_no_frames)
//           a table or list that names no frame (" read_geom_input table
//           error: no frames in %s\n")
//     spec.row_message  a column description or row cannot be read
//     spec.missing_column_message  required columns missing (one "Missing
//           Column" line each, all checked)
//     spec.open_message  a frame will not open
//     0x15  the first frame's header cannot be kept
//     0x16  NAXIS1 or NAXIS2 cannot be read
//     0x06  an offset keyword missing (list input)
//     0x1C  a frame's size differs from its table row ("# %d File image
//           size does not match with the data in the input geom file\n")
//     or the code a hook set.
//   Returns at once (false) when status->code is non-zero on entry.
bool read_geom_input(const char* path, const ModuleSpec& kit, const GeomReaderSpec& spec,
                     double cd[4], GeomInput* in, ModuleStatus* status);

// geom_input_is_table: true when the text after the last '.' of path is
// exactly "tbl".
bool geom_input_is_table(const char* path);
