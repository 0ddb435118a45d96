// Shared pieces of the joining modules.
#include "coadd/common/join_tiles.h"

#include <cstdio>

#include "outliers/common/mosaic_codes.h"
#include "support/common/fits_file.h"

namespace {

// Gives the joining modules their code tables and reader settings, and two steps that report
// failure differently. The tile check prints and sets the module status itself, while the output
// start only returns the kind of failure and leaves the code to its caller. That start keeps a
// fixed order, template opened, output created, header copied, so nothing is created when the
// template will not open.
constexpr int kMsgOutOfGrf = 0x1F;

void report_open_failure(const char* name, int index, int) {
  std::printf("Error in opening Fits file [%s] for image %d\n", name, index);
}

}  // namespace

const std::vector<CodeName>& join_function_rows() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid.
  static const std::vector<CodeName> rows =
      code_rows_with_changes(mosaic_functions(), {{0x18, "KEYWORDS"}, {0x1D, "OUTPUT_FLUXES"}});
  return rows;
}

const std::vector<CodeName>& join_message_rows() {
  static const std::vector<CodeName> rows =
      code_rows_with_changes(mosaic_messages(), {
                                                    {0x09, "UNMATCHED NUMBER OF FILES"},
                                                    {0x1A, "TABLE_READ"},
                                                    {0x1D, nullptr},
                                                    {0x1E, "WRITE_DATA"},
                                                    {0x1F, "IMAGE_OUT_OF_GRF"},
                                                });
  return rows;
}

GeomReaderSpec join_tile_reader_spec() {
  GeomReaderSpec spec;
  spec.id_column = "Tile_id";
  spec.input_line = " read_geom_table: GEOM input filename = %s\n";
  spec.opening_line = "reading image header [%s]\n";
  spec.offset_keys[0] = "OFFSET_X";
  spec.offset_keys[1] = "OFFSET_Y";
  spec.offset_missing_text[0] = "Keyword OFFSET_X not found in image header\n";
  spec.offset_missing_text[1] = "Keyword OFFSET_Y not found in image header\n";
  spec.read_first_cd = false;
  spec.col_info_text = " read_geom_input table error: Read Col info\n";
  spec.row_message = 0x1A;
  spec.open_message = 0x05;
  spec.report_open_failure = report_open_failure;
  return spec;
}

bool join_tile_inside_grf(const GeomFrame& t, long nx, long ny, int function,
                          ModuleStatus* status) {
  // The far edges are inclusive: on a GRF 3600 wide, a tile of nx = 100 at offset 3500 passes and
  // one at 3500.5 is refused. The sums are made in double so that a fractional offset counts in
  // full.
  const bool inside = t.x_offset >= 0 && t.y_offset >= 0 && t.nx >= 0 && t.ny >= 0 &&
                      static_cast<double>(t.nx) + t.x_offset <= static_cast<double>(nx) &&
                      static_cast<double>(t.y_offset) + t.ny <= static_cast<double>(ny);
  if (inside) return true;
  std::printf("image [%s] size exceeds the GRF size.\n ", t.name.c_str());
  status->code = module_code(function, kMsgOutOfGrf);
  return false;
}

JoinOutputStart join_output_start(const std::string& template_tile, const std::string& output,
                                  bool verbose, skyweave::FitsFile* source,
                                  skyweave::FitsOutput* out) {
  // Drops the first character whatever it is. The empty case is handled apart because substr(1) on
  // an empty string throws; an empty target is then refused below as kOpenFailed.
  const std::string target = output.substr(output.empty() ? 0 : 1);
  if (verbose) {
    std::printf("in file[%s]\n", template_tile.c_str());
    std::printf("outfile[%s]\n", output.c_str());
  }
  int st = 0;
  if (template_tile.empty() ||
      skyweave::open_fits_input(source->out(), template_tile.c_str(), &st) != 0) {
    std::printf("Output: Error in opening input image [%s]\n", template_tile.c_str());
    return JoinOutputStart::kOpenFailed;
  }
  std::string error;
  if (target.empty() || !out->create(target, &error)) {
    std::printf("Output: Error in creating output image [%s]\n",
                error.empty() ? output.c_str() : error.c_str());
    return JoinOutputStart::kOpenFailed;
  }
  // st is still 0 here, as CFITSIO needs: its routines do nothing when they are entered with an
  // error status.
  if (fits_copy_header(source->get(), out->get(), &st) != 0) {
    return JoinOutputStart::kHeaderCopyFailed;
  }
  return JoinOutputStart::kStarted;
}
