// The twins' projected image on disk: the input's header made
// grid-aligned, the GRF's world coordinates shifted to the frame box, each
// twin's own keywords and pixels, written under a temporary name that
// becomes the output's only when complete.
#pragma once

#include <fitsio.h>

#include <cstddef>
#include <functional>
#include <string>

#include "reproject/common/twin_records.h"
#include "support/common/wcstools.h"
#include "support/module/module_kit.h"

// What differs between the twins' outputs.
struct TwinOutputKind {
  const char* version_comment;    // the first COMMENT card, version filled in
  int bitpix;                     // BITPIX written (-32 or 16)
  const char* bitpix_comment;
  int image_type;                 // CFITSIO image type of the created file
  int pixel_datatype;             // CFITSIO datatype of the pixels passed
  const char* const* own_cards;   // keywords the twin appends itself
  std::size_t n_own_cards;
  int write_data_message;         // message of a failed pixel write
};

// Keywords a twin writes between CRPIX2 and TWRPOFFX (tesscast's REFINED
// and moving-object keywords); adds to the CFITSIO status.
using TwinExtraKeywords = std::function<void(fitsfile* out, int* status)>;

// twin_write_output: creates `name` (no leading "!"), copies the open
// input's header without its structural, scaling, CD, PC, CROTA1 and SIP
// cards, writes the two COMMENT cards, NAXIS1/2, BITPIX, CRVAL, CTYPE,
// CROTA2, CDELT (doubles), CRPIX (the GRF's in single precision less the
// offset), the extra keywords, TWRPOFFX and TWRPOFFY, then the `count`
// pixels, and commits the file.
//   status: 0x1F0011 create, 0x1F0015 header copy, 0x1F0007 keyword write,
//           0x1F00<write_data_message> pixel write (nothing left behind)
bool twin_write_output(const std::string& name, fitsfile* in, const TwinOutputKind& kind,
                       const TwinGrid& grid, const WorldCoor* grf, const void* pixels,
                       long long count, const TwinExtraKeywords& extra, ModuleStatus* status);
