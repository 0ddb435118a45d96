// offsetpeel and offsetpile: subtract or add one background offset per
// image, read from an offset table, to the images of a list. One source
// set builds both programs; the twins differ only by their OffsetTwin row.
// Records and the named steps of their run chain (the offsetpeel_ names;
// offsetpile runs the same steps with its own row and prints its prefix).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "support/common/fits_file.h"
#include "support/module/module_kit.h"
#include "support/module/run_frame_codes.h"
#include "support/output/output_batch.h"

constexpr int kOffsetName = 256;  // name slots: 255 characters + NUL

// Function and message codes of the work steps.
constexpr int kOfFnReadTable = 0x05;
constexpr int kOfFnCompute = 0x11;
constexpr int kOfFnReadData = 0x14;
constexpr int kOfFnOutput = 0x1F;
constexpr int kOfMsgMissingColumn = 0x08;
constexpr int kOfMsgDataRead = 0x09;
constexpr int kOfMsgColInfo = 0x10;
constexpr int kOfMsgFitsHdr = 0x15;
constexpr int kOfMsgKeywordRead = 0x16;
constexpr int kOfMsgKeywordWrite = 0x1B;
constexpr int kOfMsgUnmatchedList = 0x1D;
constexpr int kOfMsgCouldNotRead = 0x12;

// What tells the twins apart.
struct OffsetTwin {
  FrameModule module;
  const char* section;          // "&OFFSETPEEL"
  double sign;                  // -1 subtracts the offset, +1 adds it
  const char* created_comment;  // "OFFSETPEEL Module Version %2.1f image created"
  const char* size_name;        // "OPL_FITS": the verbose size lines
};
const OffsetTwin& offsetpeel_twin();
const OffsetTwin& offsetpile_twin();

// The kit record of a twin (names, version, section, code tables, rows).
const ModuleSpec& offsets_spec(const OffsetTwin& twin);

// Option record.
struct OffsetOptions {
  char prefix[kOffsetName];  // PREFIX, -o
  int prefix_flag = 0;       // PREFIX or -o given, even empty
  int pixel_count = 0;       // NX * NY * NZ of the image in work
  double offset = 0.0;       // offset of the image in work
};

// File-name record.
struct OffsetFiles {
  char namelist[kOffsetName];
  char table[kOffsetName];     // TBL_IN, -t
  char images[kOffsetName];    // IMAGE_FNAMES_IN, -i
  char out_list[kOffsetName];  // made from the prefix
};

struct OffsetLists {
  int count = 0;
  std::vector<std::string> names;
};

// The image in work.
struct OffsetImage {
  std::string input, output;
  int nx = 0, ny = 0, nz = 0;
};

struct OffsetColumn {
  char name[80];
  int number = 0;
  char type = 'r';
};

// The offset table: its handle, columns and, once read and checked whole,
// its rows (offset and 0-based image of each, in table order).
struct OffsetTableRecord {
  int handle = -1;
  int ncols = 0;
  std::vector<OffsetColumn> columns;
  int offset_col = -1, id_col = -1;
  std::vector<double> offsets;
  std::vector<int> images;
};

// Runs the whole chain of `twin`; returns the process exit status (0 or 64).
int offsets_main(const OffsetTwin& twin, int argc, char** argv);

void offsetpeel_init_const(const OffsetTwin& twin, OffsetFiles* files, OffsetLists* lists,
                           OffsetOptions* options, ModuleStatus* status);
void offsetpeel_parse_namelist(const OffsetTwin& twin, int argc, char** argv,
                               OffsetOptions* options, OffsetFiles* files, ModuleStatus* status);
void offsetpeel_parse_args(const OffsetTwin& twin, int argc, char** argv, OffsetOptions* options,
                           OffsetFiles* files, ModuleStatus* status);
void offsetpeel_get_flist(const OffsetTwin& twin, OffsetOptions* options, OffsetFiles* files,
                          OffsetLists* lists, ModuleStatus* status);
void offsetpeel_compute_results(const OffsetTwin& twin, OffsetOptions* options, OffsetFiles* files,
                                OffsetLists* lists, OffsetImage* image, OffsetTableRecord* table,
                                ModuleStatus* status);
void offsetpeel_exit(const OffsetTwin& twin, OffsetLists* lists, OffsetTableRecord* table,
                     ModuleStatus* status);

// offsetpeel_read_tblhdr: opens the table and finds its Offset and
// Image_id columns (any case; the last of a name wins).
void offsetpeel_read_tblhdr(const char* name, OffsetTableRecord* table, ModuleStatus* status);

// offsetpeel_read_offsets: reads every row and checks them against the
// `count` images: each Image_id in 1..count, none repeated, one row per
// image; 0x11001D otherwise, before any image is touched.
void offsetpeel_read_offsets(int count, OffsetTableRecord* table, ModuleStatus* status);

// tbl_printerr: prints the message and sets 0x50008.
void tbl_printerr(ModuleStatus* status, const char* message);

// offsetpeel_read_fits: all NX x NY x NZ pixels of image->input as doubles;
// the file is left open in *in for the output's header copy.
bool offsetpeel_read_fits(const OffsetTwin& twin, std::vector<double>* pixels, OffsetImage* image,
                          OffsetOptions* options, ModuleStatus* status, skyweave::FitsFile* in);

// offsetpeel_output: the corrected image under image->output (prefix) or
// over its input (in place), both written under a temporary name first and
// handed to the run's batch, which puts them under their names.
bool offsetpeel_output(const OffsetTwin& twin, const OffsetImage& image,
                       const OffsetOptions& options, ModuleStatus* status,
                       const std::vector<double>& pixels, fitsfile* in,
                       skyweave::OutputBatch* batch);

// The twins' named kit steps (decode, error handler, usage).
void offsetpeel_decode_fcnname(int code, char* text, std::size_t size = kOffsetName);
void offsetpeel_decode_message(int code, char* text, std::size_t size = kOffsetName);
void offsetpeel_error_handler(ModuleStatus* status);
void offsetpeel_usage();
void offsetpile_decode_fcnname(int code, char* text, std::size_t size = kOffsetName);
void offsetpile_decode_message(int code, char* text, std::size_t size = kOffsetName);
void offsetpile_error_handler(ModuleStatus* status);
void offsetpile_usage();
