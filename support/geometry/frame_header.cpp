// Frame headers, refined pointing and the frame's own WCS record.
#include "support/geometry/frame_header.h"

#include <fitsio.h>

#include <climits>
#include <cstdio>

#include "libsrc/distort/distort.h"
#include "support/common/fits_file.h"
#include "support/header/redefine_pointing.h"
#include "support/twoplane/header_wcs.h"

namespace {

// Every axis of the image is 1 .. INT_MAX pixels long: pixel indices and
// image sizes are ints further on, and a longer axis would wrap there.
bool axes_in_range(fitsfile* file, const char* path, int size_message, ModuleStatus* status) {
  int fits_status = 0, naxis = 0;
  if (fits_get_img_dim(file, &naxis, &fits_status) != 0) return true;  // left to the header read
  LONGLONG axes[3] = {1, 1, 1};
  // An image with no axes skips the loop and passes, and a fourth or later axis is not looked at.
  const int checked = naxis < 3 ? naxis : 3;
  if (checked > 0 && fits_get_img_sizell(file, checked, axes, &fits_status) != 0) return true;
  for (int k = 0; k < checked; ++k) {
    // A length of 0 is refused as well as one too long for an int: 2147483647 passes, 2147483648
    // does not.
    if (axes[k] >= 1 && axes[k] <= INT_MAX) continue;
    std::printf("geom_trans:Error - NAXIS%d = %lld of %s is outside 1 to %d\n", k + 1,
                static_cast<long long>(axes[k]), path, INT_MAX);
    status->code = module_code(kReadDataFunction, size_message);
    return false;
  }
  return true;
}

// The open file's primary header as one string; false when it cannot be read.
bool header_string(fitsfile* file, std::string* header) {
  int fits_status = 0;
  char* text = nullptr;
  int nkeys = 0;
  // CFITSIO allocates text on success, so it has to be copied and then given back with
  // fits_free_memory. On failure *header keeps what it held.
  if (fits_hdr2str(file, 0, nullptr, 0, &text, &nkeys, &fits_status) != 0) return false;
  header->assign(text);
  int free_status = 0;
  fits_free_memory(text, &free_status);
  return true;
}

}  // namespace

// Sets no ModuleStatus and skips the axis check, so a caller that goes on to use the image sizes
// as ints has to test their range itself.
int geom_header_text(const char* path, std::string* header) {
  int fits_status = 0;
  skyweave::FitsFile file;
  if (skyweave::open_fits_input(file.out(), path, &fits_status) != 0) return 1;
  return header_string(file.get(), header) ? 0 : 2;
}

bool geom_read_header(const char* path, std::string* header, ModuleStatus* status,
                      int size_message) {
  int fits_status = 0;
  skyweave::FitsFile file;
  if (skyweave::open_fits_input(file.out(), path, &fits_status) != 0) {
    std::printf("geom_trans:Error in opening FITS File for %s\n", path);
    status->code = module_code(kReadDataFunction, kReadMsgFopenFailed);
    return false;
  }
  return geom_read_open_header(file.get(), path, header, status, size_message);
}

bool geom_read_open_header(fitsfile* file, const char* path, std::string* header,
                           ModuleStatus* status, int size_message) {
  // The axes are tested before the header is copied, so a file refused for its size leaves *header
  // unchanged.
  if (!axes_in_range(file, path, size_message, status)) return false;
  if (!header_string(file, header)) {
    std::printf("geom_trans:Error in reading FITS File header for %s\n", path);
    status->code = module_code(kReadDataFunction, kReadMsgBadHeader);
    return false;
  }
  return true;
}

bool geom_redefine_pointing(std::string* header, const char* path, ModuleStatus* status) {
  // redefine_pointing gets only a pointer to the string's own characters, so it edits the cards in
  // place and the string's length stays the same. A negative result is the failure; zero and
  // positive results both count as success.
  if (redefine_pointing(header->data(), status->verbose) >= 0) return true;
  std::printf("geom_trans: Error in redefine_pointing for image %s\n", path);
  status->code = module_code(kGeomFunction, kGeomMsgWcs);
  return false;
}

// The record is built from the header text as it stands, so refined pointing has to be applied
// with geom_redefine_pointing first. A null record sets no status code; the caller must test for
// it.
skyweave::WcsPtr geom_frame_wcs(const std::string& header) {
  return skyweave::wcs_from_header(header.c_str());
}

skyweave::WcsPtr geom_frame_mapping_wcs(const std::string& header) {
  return skyweave::wcs_for_mapping(header.c_str());
}
