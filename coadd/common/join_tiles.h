// What the two joining modules (image tiles and mask tiles) share: their
// decode tables, the tile-input reader's settings, the check that a tile
// lies on the GRF and the start of the mosaic's output.
#pragma once

#include <string>
#include <vector>

#include "outliers/common/geom_input.h"
#include "support/common/fits_file.h"
#include "support/module/module_codes.h"
#include "support/output/fits_output.h"

// The joining modules' function and message rows (the base tables with
// their differences).
const std::vector<CodeName>& join_function_rows();
const std::vector<CodeName>& join_message_rows();

// join_tile_reader_spec: the tile-input reader of the joining modules
// (Tile_id column, OFFSET_X/OFFSET_Y keywords of listed tiles, no CD read,
// a frame that will not open: "Error in opening Fits file [%s] for image
// %d\n" and 0x05). The module adds its frame_keywords hook.
GeomReaderSpec join_tile_reader_spec();

// join_tile_inside_grf: true when tile t lies wholly inside an nx x ny
// GRF; a tile that starts before it is refused too rather than clipped, so
// no pixel is dropped unnoticed. Otherwise prints "image [%s] size exceeds
// the GRF size.\n " and sets status->code = (function << 16) | 0x1F.
bool join_tile_inside_grf(const GeomFrame& t, long nx, long ny, int function, ModuleStatus* status);

// How the start of a mosaic's output failed.
enum class JoinOutputStart { kStarted, kOpenFailed, kHeaderCopyFailed };

// join_output_start: opens the template tile and creates the mosaic's
// output (`output` with its leading "!") through the writer, with the
// template's header copied. The open and create failures print "Output:
// Error in opening input image [%s]" or "Output: Error in creating output
// image [%s]"; the caller stores its codes.
JoinOutputStart join_output_start(const std::string& template_tile, const std::string& output,
                                  bool verbose, skyweave::FitsFile* source,
                                  skyweave::FitsOutput* out);
