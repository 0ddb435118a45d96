// The set-up shared by the two source-table conversion modules, planetosky
// (pixel to sky) and skyflatten (sky to pixel): their records, the
// namelist and option steps, the reference frame's world-coordinate record
// (from a GRF table or a FITS header), the input table's column check, the
// output table linked to the input, row reading and the final write.
//
// Each program describes itself once in a SourceConvertSpec and calls these
// steps from its own named steps (planetosky_rf_read, ...).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "support/common/wcstools.h"
#include "support/geometry/source_covariance.h"
#include "support/module/module_kit.h"

constexpr std::size_t kSrcConvName = 256;  // file-name buffers: 255 characters + NUL

// Function codes, the same in both modules.
constexpr int kSrcConvFnReadTable = 0x05;
constexpr int kSrcConvFnWriteTable = 0x06;
constexpr int kSrcConvFnRefFrame = 0x07;
constexpr int kSrcConvFnNamelist = 0x11;
constexpr int kSrcConvFnArgs = 0x13;
constexpr int kSrcConvFnReadFits = 0x14;

// Message codes both modules share (names in each module's table).
constexpr int kSrcConvMsgDataWrite = 0x05;
constexpr int kSrcConvMsgMissingKeyword = 0x06;
constexpr int kSrcConvMsgMissingColumn = 0x19;
constexpr int kSrcConvMsgIncorrectParams = 0x17;

// Where the two modules differ, beyond their names and message tables.
struct SourceConvertSpec {
  ModuleSpec module;
  int fits_open_message = 0;  // 0x09 planetosky, 0x08 skyflatten
  int colinfo_message = 0;    // 0x04 planetosky, 0x20 skyflatten (function 0x05)
  int link_message = 0;       // 0x08 planetosky, 0x04 skyflatten (function 0x06)
  int read_data_message = 0;  // 0x04 planetosky, 0x20 skyflatten (function 0x06)
  bool require_two_columns = false;   // skyflatten: fewer than two columns is an error
  bool list_grf_keywords = false;     // skyflatten: "kindex %d kname [%s]\n" when verbose
  bool print_cd_read_status = false;  // planetosky: "Fits read status CD11 ..." when verbose
  bool print_nparms = false;          // planetosky: "nparms %d\n" when verbose
  bool print_column_index = false;    // planetosky: "indx %d name[%s] type [%s]\n"
  bool print_cell_values = false;     // planetosky: "type %c\n", " rval %f dval %f\n"
  // Columns the module reads: the two required ones, then the three
  // uncertainty columns (names compared without regard to case).
  const char* position_columns[2] = {"", ""};
  const char* uncertainty_columns[3] = {"", "", ""};
};

// source_convert_module_spec: the kit's description of one conversion
// module: its prefix ("planetosky"), banner name, version, namelist
// section, the shared function table, the module's message table and the
// shared parameter rows (-n, -r, -i, -o, -v); the set-up codes of functions
// 0x11 and 0x13, and the error handler keeps the 0x1000 FITS-library mark
// in the message it decodes.
ModuleSpec source_convert_module_spec(const char* prefix, const char* banner, double version,
                                      const char* section, CodeTable messages);

// The four file names, all empty at start.
struct SourceConvertFiles {
  char namelist[kSrcConvName];
  char ref_frame[kSrcConvName];  // REF_FRM_IN, -r
  char table_in[kSrcConvName];   // TBL_FILE_IN, -i
  char table_out[kSrcConvName];  // TBL_FILE_OUT, -o
};

// One column of the input table.
struct SourceConvertColumn {
  std::string name;
  int index = 0;
  char type = 'r';  // first character of the type text; a blank text counts as 'r'
};

// The input table record, cleared at start. The column indices of the
// module's columns are -1 when the table has none of that name (the first
// column of a name is the one read).
struct SourceConvertTable {
  int has_uncertainties = 0;  // 1 when all three uncertainty columns exist
  int handle = -1;            // TARN reader handle of the input
  int output = -1;            // TARN writer handle of the output, linked to the input
  int ncols = 0;
  int nrows = 0;              // data rows, counted when the output is linked
  std::vector<SourceConvertColumn> columns;
  int position[2] = {-1, -1};
  int uncertainty[3] = {-1, -1, -1};
  int srcid = -1;             // optional source-number column (skyflatten)
};

// What one run holds: owned by the program's main, passed to every step.
struct SourceConvertRun {
  SourceConvertFiles files{};
  SourceConvertTable table;
  skyweave::WcsPtr wcs;  // reference frame's record (wcskinit), released by the exit step
};

// ------------------------------------------------------------ set-up steps

// source_convert_init: clears the run and the status record to {0, 0}.
void source_convert_init(SourceConvertRun* run, ModuleStatus* status);

// source_convert_parse_namelist: the "&PLANETOSKYIN" / "&SKYFLATTENIN"
// section: REF_FRM_IN, TBL_FILE_IN, TBL_FILE_OUT, verbose, Comment.
//   Result codes (function 0x11): 0x13 no argument at all; 0x11 file cannot
//   be opened; 0x12 file unreadable or empty, section missing, value too long.
void source_convert_parse_namelist(const SourceConvertSpec& spec, int argc, char** argv,
                                   SourceConvertFiles* files, ModuleStatus* status);

// source_convert_parse_args: options -n -r -i -o -v (second character).
//   Result codes (function 0x13): 0x15 syntax error (a bare word, a value
//   option without its value, a name longer than 255 characters); 0x14
//   required input incomplete (no -n and one of -r, -i, -o missing), which
//   replaces an earlier code.
void source_convert_parse_args(const SourceConvertSpec& spec, int argc, char** argv,
                               SourceConvertFiles* files, ModuleStatus* status);

// source_convert_is_fits_frame: true when the text after the last '.' of
// name is "fits" in any case ("frame.FITS" yes, "frame.fits.gz" no).
bool source_convert_is_fits_frame(const char* name);

// source_convert_rf_printerr / source_convert_tbl_printerr: print `message`
// and a newline and set 0x070006 (reference frame keyword missing) or
// 0x050019 (input table column missing).
void source_convert_rf_printerr(const char* message, ModuleStatus* status);
void source_convert_tbl_printerr(const char* message, ModuleStatus* status);

// --------------------------------------------------------- reference frame

// The values a reference frame is built from.
struct RefFrameValues {
  char projtype[kSrcConvName] = "TAN";
  char ctype1[kSrcConvName + 8] = "";  // room for "RA--" + PROJTYPE
  char ctype2[kSrcConvName + 8] = "";
  double crval1 = 0, crval2 = 0, crpix1 = 0, crpix2 = 0;
  double crota2 = 0, cdelt1 = 0, cdelt2 = 0;
  int naxis1 = 0, naxis2 = 0;
  bool has_cd = false;
  double cd[4] = {0, 0, 0, 0};  // CD1_1, CD1_2, CD2_1, CD2_2 [deg/px]
};

// source_convert_rf_read: the reference frame from a GRF table. Every
// keyword line is matched by exact name (last one wins); CTYPE1 and CTYPE2
// are "RA--" and "DEC-" followed by PROJTYPE (default "TAN").
//   Result codes (function 0x07): 0x11 the file cannot be opened as a
//   table; 0x06 one or more required keywords missing (each reported);
//   0x17 the WCS library makes no usable record of the values.
//   Returned: run->wcs.
void source_convert_rf_read(const SourceConvertSpec& spec, SourceConvertRun* run,
                            ModuleStatus* status);

// source_convert_fits_read: the reference frame from the primary header of
// a FITS file: NAXIS1/2, CRVAL1/2, CRPIX1/2, the CD matrix when all four of
// its elements are present, else CROTA2, CDELT1, CDELT2; CTYPE1/2.
//   Result codes (function 0x14): the module's open message; 0x07 NAXISn
//   cannot be read; 0x06 a keyword missing; 0x17 no usable record.
void source_convert_fits_read(const SourceConvertSpec& spec, SourceConvertRun* run,
                              ModuleStatus* status);

// source_convert_make_wcs: the world-coordinate record of `v` (wcskinit
// with equinox 2000 and epoch 2000.0), or null when the WCS library gives
// none, the projection is not a sky projection or the linear matrix is
// singular or not finite; also (with a message naming the keyword) when a
// size is below 1 or the reference latitude lies outside -90..90.
skyweave::WcsPtr source_convert_make_wcs(const RefFrameValues& v);

// source_convert_jacobian (support/geometry/source_covariance.h): the
// record's linear Jacobian, shared with starfit's point-source table.

// ------------------------------------------------------------------- tables

// source_convert_open_tables: opens and checks the input table (columns,
// types, the module's columns), opens the output and links it to the
// input, counts the data rows. An output naming the input's own file is
// written through the writer's in-place update, so the input is read
// whole before it is replaced; an output naming another input of the run
// (the reference frame, the namelist) is refused as an output that cannot
// be created.
//   Result codes: function 0x05: 0x11 input cannot be opened, 0x09 fewer
//   than two columns (when the module asks), the module's colinfo message,
//   0x19 a required column missing, 0x71 memory; function 0x06: 0x11 the
//   output cannot be created (an empty name included), the module's link
//   message.
void source_convert_open_tables(const SourceConvertSpec& spec, SourceConvertRun* run,
                                ModuleStatus* status);

// One column a module appends to the output.
struct OutputColumnSpec {
  const char* name;
  const char* type;  // "d" or "r"
  int width;
  int prec;
};

// source_convert_add_columns: deletes the input's columns that carry the
// names of `cols` (without regard to case), so the new values replace them
// instead of standing beside them, and appends `cols` in their order.
//   Returned: indices[i] the own-column index of cols[i].
//   Result: true; false with 0x060005 set when the writer refuses a column.
bool source_convert_add_columns(const SourceConvertSpec& spec, SourceConvertRun* run,
                                const std::vector<OutputColumnSpec>& cols,
                                std::vector<int>* indices, ModuleStatus* status);

// The values of the module's columns in one data row.
struct SourceRow {
  double position[2] = {0, 0};
  double uncertainty[3] = {0, 0, 0};
  int srcid = 0;
};

// source_convert_read_row: converts the module's cells of data row `row`
// by their column's type letter ("d" double; "r" and "f" narrowed to
// single precision; "i" an integer). Verbose lines per cell.
//   Result: 1 row read; 0 end of the table; -1 with the module's read-data
//   code set when a cell cannot be read or is not a number.
int source_convert_read_row(const SourceConvertSpec& spec, const SourceConvertRun* run, int row,
                            SourceRow* out, ModuleStatus* status);

// source_convert_set_double / _float: stores the values of own column `col`.
//   Result: true; false with 0x060005 set when the writer refuses them.
bool source_convert_set_double(const SourceConvertRun* run, int col,
                               const std::vector<double>& values, ModuleStatus* status);
bool source_convert_set_float(const SourceConvertRun* run, int col,
                              const std::vector<float>& values, ModuleStatus* status);

// source_convert_finish: writes the output table (status still 0) and
// closes both tables. The table takes its name only when written whole: a
// run that failed leaves no output table, and an older one as it was.
//   Result code: 0x060005 the writer cannot write the table.
void source_convert_finish(SourceConvertRun* run, ModuleStatus* status);

// source_convert_exit: frees the record, closes any table left open, and
// ends as the kit's exit step (non-zero status becomes 64).
void source_convert_exit(const SourceConvertSpec& spec, SourceConvertRun* run,
                         ModuleStatus* status);

// The named steps of one module, in calling order.
struct SourceConvertSteps {
  void (*init_const)(SourceConvertRun*, ModuleStatus*);
  void (*parse_namelist)(int, char**, SourceConvertFiles*, ModuleStatus*);
  void (*parse_args)(int, char**, SourceConvertFiles*, ModuleStatus*);
  void (*rf_read)(SourceConvertRun*, ModuleStatus*);
  void (*fits_read)(SourceConvertRun*, ModuleStatus*);
  void (*compute_results)(SourceConvertRun*, ModuleStatus*);
  void (*error_handler)(ModuleStatus*);
  void (*exit)(SourceConvertRun*, ModuleStatus*);
};

// source_convert_main: the run sequence: banner, init_const,
// parse_namelist, parse_args; then fits_read when the reference frame's
// name ends in "fits" (any case), else rf_read; compute_results;
// error_handler; exit; "exit code %d\n".
//   Result: the exit code (0 or 64).
int source_convert_main(const ModuleSpec& spec, const SourceConvertSteps& steps, int argc,
                        char** argv);
