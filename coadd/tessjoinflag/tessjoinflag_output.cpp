// tessjoinflag's mask writer: the template tile's whole header, in its
// card order, less the tile offsets, corrected to the GRF (size, reference
// point, projection, rotation and scale), with the joined pixels. The file
// is written under a temporary name and takes its name only when complete.
#include <cstdio>
#include <ctime>
#include <new>
#include <string>

#include "coadd/common/join_tiles.h"
#include "coadd/tessjoinflag/tessjoinflag.h"
#include "outliers/common/mosaic_grf.h"
#include "support/common/fits_file.h"
#include "support/common/local_date.h"
#include "support/output/fits_keywords.h"
#include "support/output/fits_output.h"

namespace {

// Always returns false, so a helper can record the code and hand back its own failure in one
// return statement.
bool fail(ModuleStatus* s, int message) {
  s->code = module_code(kTjfFnOutput, message);
  return false;
}

// Edits the header already copied from the template. cfitsio calls return at once when st is
// already nonzero, so the calls after the loop need only the one test at the end. NAXIS and NAXIS3
// are not touched here, so a cube keeps the plane count of its template.
bool correct_header(fitsfile* f, const MaskMosaic& m, const WorldCoor* grf) {
  int st = 0;
  for (const char* key : {"OFFSET_X", "OFFSET_Y"}) {
    fits_delete_key(f, key, &st);
    // A template without offsets is no error. The status must go back to 0, or each later cfitsio
    // call would do nothing and the header would stay uncorrected.
    if (st == KEY_NO_EXIST) st = 0;
    if (st != 0) return false;
  }
  char text[FLEN_COMMENT];
  std::snprintf(text, sizeof text, "TESSJOINFLAG Module Version %2.1f image created",
                kTessjoinflagVersion);
  fits_write_comment(f, text, &st);
  fits_write_comment(f, skyweave::local_date_text().c_str(), &st);
  // TINT makes cfitsio read an int through the pointer, hence the int copies.
  int nx = static_cast<int>(m.nx), ny = static_cast<int>(m.ny), bitpix = m.bitpix;
  fits_update_key(f, TINT, "NAXIS1", &nx, " Axis Length", &st);
  fits_update_key(f, TINT, "NAXIS2", &ny, " Axis Length", &st);
  fits_update_key(f, TINT, "BITPIX", &bitpix, "Bits per pixel- BYTE", &st);
  mosaic_write_grf_wcs(f, grf, 0, 0, &st);
  // The data unit follows the corrected size and BITPIX.
  fits_set_hdustruc(f, &st);
  return st == 0;
}

// The planes laid end to end (plane 0 first) and written as bytes.
bool write_bytes(fitsfile* f, const MaskMosaic& m, std::size_t plane, int* st, ModuleStatus* s) {
  std::vector<std::uint8_t> bytes;
  try {
    // Reserving the whole size first puts the large allocation inside the try block, and the
    // inserts below then fill memory already held.
    bytes.reserve(plane * m.byte_planes.size());
  } catch (const std::bad_alloc&) {
    std::printf("Error in allocating memory for 8 bits output  \n");
    return fail(s, kMsgMallocFailed);
  }
  for (const auto& p : m.byte_planes) bytes.insert(bytes.end(), p.begin(), p.end());
  fits_write_img(f, TBYTE, 1, static_cast<LONGLONG>(bytes.size()), bytes.data(), st);
  return true;
}

// A BITPIX of 16 writes one plane from values, and the other case writes the byte planes.
bool write_pixels(fitsfile* f, const MaskMosaic& m, ModuleStatus* s) {
  const std::size_t plane = static_cast<std::size_t>(m.nx) * static_cast<std::size_t>(m.ny);
  // The count covers all planes: 10 x 8 pixels in 15 planes print 1200.
  std::printf("num pixs %d\n", static_cast<int>(plane * static_cast<std::size_t>(m.planes)));
  int st = 0;
  if (m.bitpix == 16) {
    skyweave::write_fits_pixels(f, TSHORT, 1, static_cast<LONGLONG>(plane), m.values.data(), &st);
  } else {
    // A false return means that write_bytes has already set the allocation code. A cfitsio failure
    // comes back through st instead and is reported below.
    if (!write_bytes(f, m, plane, &st, s)) return false;
  }
  if (st == 0) return true;
  std::printf("Error in writing output image\n");
  return fail(s, kTjfMsgWriteData);
}
}  // namespace

void tessjoinflag_output(const TessjoinflagNames* names, ModuleStatus* status, const WorldCoor* grf,
                         const MaskMosaic& mosaic) {
  if (module_inherits_failure(status)) return;
  skyweave::FitsFile source;
  skyweave::FitsOutput out;
  switch (
      join_output_start(names->template_tile, names->output, status->verbose != 0, &source, &out)) {
    case JoinOutputStart::kOpenFailed:
      fail(status, kTjfMsgOpen);
      return;
    case JoinOutputStart::kHeaderCopyFailed:
      fail(status, kTjfMsgHeaderCopy);
      return;
    case JoinOutputStart::kStarted:
      break;
  }
  std::string error;
  // The header goes first because the size and BITPIX in it fix where and how the pixels are
  // stored.
  if (!correct_header(out.get(), mosaic, grf)) {
    fail(status, kTjfMsgKeyword);
    return;
  }
  // write_pixels has set its own code by now, and returning before the commit keeps the unfinished
  // mask from taking the output name.
  if (!write_pixels(out.get(), mosaic, status)) return;
  if (!out.commit(&error)) {
    std::printf("Error in writing output image\n");
    if (!error.empty()) std::printf("%s\n", error.c_str());
    fail(status, kTjfMsgWriteData);
  }
}
