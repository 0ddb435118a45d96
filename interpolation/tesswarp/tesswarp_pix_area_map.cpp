#include "interpolation/tesswarp/tesswarp_pix_area_map.h"

#include <fitsio.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <new>
#include <string>

#include "interpolation/methods/relative_pix_area.h"
#include "support/common/fits_file.h"
#include "support/common/local_date.h"
#include "support/output/fits_keywords.h"
#include "support/output/fits_output.h"

namespace {

using skyweave::FitsFile;

int fail(ModuleStatus* status, int code, const char* format, const char* name) {
  std::printf(format, name);
  status->code = code;
  return 0;
}

// Reads the four CD elements. Result: the number of missing ones.
int read_cd_matrix(fitsfile* f, double cd[4]) {
  static const char* const kKeys[4] = {"CD1_1", "CD1_2", "CD2_1", "CD2_2"};
  int missing = 0;
  for (int k = 0; k < 4; ++k) {
    int st = 0;
    if (fits_read_key(f, TDOUBLE, kKeys[k], &cd[k], nullptr, &st) != 0) ++missing;
  }
  return missing;
}

// Header cards that describe the input's own data layout, scaling, units or
// values, and so do not belong in the map's header.
bool card_is_copied(char* card) {
  switch (fits_get_keyclass(card)) {
    case TYP_STRUC_KEY:
    case TYP_CMPRS_KEY:
    case TYP_SCAL_KEY:
    case TYP_NULL_KEY:
    case TYP_UNIT_KEY:
    case TYP_RANG_KEY:
    case TYP_CKSUM_KEY:
      return false;
    default:
      return true;
  }
}

// Copies the input's header cards that fit the map. Result: CFITSIO status.
int copy_header_cards(fitsfile* in, fitsfile* out) {
  int st = 0, nkeys = 0;
  if (fits_get_hdrspace(in, &nkeys, nullptr, &st) != 0) return st;
  for (int k = 1; k <= nkeys; ++k) {
    char card[FLEN_CARD];
    if (fits_read_record(in, k, card, &st) != 0) return st;
    if (card_is_copied(card) && fits_write_record(out, card, &st) != 0) return st;
  }
  return 0;
}

int write_comments(fitsfile* out) {
  char text[FLEN_COMMENT];
  std::snprintf(text, sizeof text, "TESSWARP Module Version %2.1f Pix Area Map image created",
                kTesswarpVersion);
  int st = 0;
  fits_write_comment(out, text, &st);
  fits_write_comment(out, skyweave::local_date_text().c_str(), &st);
  return st;
}

// A failure of the map file: the message naming it, then the reason (the
// library's or the system's error text) on a line of its own.
int write_failed(ModuleStatus* status, int code, const char* format, const char* name,
                 const std::string& reason) {
  fail(status, code, format, name);
  std::printf("%s\n", reason.c_str());
  return code;
}

std::string fits_reason(const char* name, int st) {
  return std::string(name) + ": " + skyweave::fits_status_text(st);
}

// Writes the map file under a temporary name that becomes its own when the
// file is complete, so a failure leaves no map and an older file of that
// name as it was. Result: 0, or a status code (message printed).
int write_map_file(fitsfile* in, const TesswarpOptions* opts, const TesswarpFrameNames* frame,
                   ModuleStatus* status) {
  const char* name = frame->out_image;
  skyweave::FitsOutput out;
  std::string reason;
  if (!out.create(name, &reason)) {
    return write_failed(status, kAreaMapCreateFailed, "Output: Error in creating %s\n", name,
                        reason);
  }
  int st = 0;
  long naxes[2] = {frame->nx, frame->ny};
  if (fits_create_img(out.get(), DOUBLE_IMG, 2, naxes, &st) != 0 ||
      (st = copy_header_cards(in, out.get())) != 0) {
    return write_failed(status, kAreaMapCopyFailed, "Error in copying header for pix area map\n",
                        name, fits_reason(name, st));
  }
  if ((st = write_comments(out.get())) != 0) {
    return write_failed(status, kAreaMapWriteFailed, "Output: Error in writing keyword for  %s\n",
                        name, fits_reason(name, st));
  }
  const char* data_message = "Output: Error in writing data for  %s\n";
  errno = 0;
  if (skyweave::write_fits_pixels(out.get(), TDOUBLE, 1,
                                  static_cast<LONGLONG>(frame->nx) * frame->ny,
                                  opts->area_map.data(), &st) != 0) {
    return write_failed(status, kAreaMapWriteFailed, data_message, name, fits_reason(name, st));
  }
  if (!out.commit(&reason)) {
    return write_failed(status, kAreaMapWriteFailed, data_message, name, reason);
  }
  return 0;
}

// Opens the image and reads its header string and size. Result: false with
// the status set on failure.
bool read_image_header(const char* name, FitsFile* in, std::string* header,
                       TesswarpFrameNames* frame, ModuleStatus* status) {
  int st = 0;
  if (skyweave::open_fits_input(in->out(), name, &st) != 0) {
    fail(status, kAreaMapOpenFailed, "geom_trans:Error in opening FITS File for %s\n", name);
    return false;
  }
  char* text = nullptr;
  int nkeys = 0, bitpix = 0, naxis = 0;
  long naxes[3] = {0, 0, 1};
  if (fits_hdr2str(in->get(), 0, nullptr, 0, &text, &nkeys, &st) == 0) header->assign(text);
  if (text) fits_free_memory(text, &st);
  if (st == 0) fits_get_img_param(in->get(), 3, &bitpix, &naxis, naxes, &st);
  if (st != 0 || naxis < 2 || naxes[0] < 1 || naxes[1] < 1) {
    fail(status, kAreaMapBadHeader, "geom_trans:Error in reading FITS File header for %s\n", name);
    return false;
  }
  frame->nx = static_cast<int>(naxes[0]);
  frame->ny = static_cast<int>(naxes[1]);
  return true;
}

// The warnings after which the run goes on without flux conservation.
// Result: false when flux conservation must be switched off.
bool coefficients_usable(fitsfile* in, const std::string& header, double cd[4], DistCoeff* coeff) {
  if (read_cd_matrix(in, cd) != 0) {
    std::printf(
        "Warning: Need 4 elements of the CD matrix in the header of the input file. Program "
        "continues without Flux Conservation.\n");
    return false;
  }
  const int loaded = initdata_byheader(header.c_str(), coeff);
  if (loaded == 0) {
    std::printf(
        "Warning: The input image header has no distortion coefficients. Program continues "
        "without Flux Conservation.\n");
    return false;
  }
  if (loaded != 1) {
    std::printf(
        "Warning: Couldn't read the distortion coefficients in the input image header. Program "
        "continues without Flux Conservation.\n");
    return false;
  }
  return true;
}

}  // namespace

int compute_relative_pix_area_map(TesswarpOptions* opts, const TesswarpFrameNames* frame,
                                  ModuleStatus* /*status*/, const DistCoeff* coeff,
                                  const double cd[4]) {
  const std::size_t n = static_cast<std::size_t>(frame->nx) * frame->ny;
  if (opts->area_map.size() < n) opts->area_map.resize(n);
  return relative_pix_area_map(frame->nx, frame->ny, coeff, cd, opts->area_map.data());
}

int tesswarp_pix_area_map(TesswarpOptions* opts, TesswarpFrameNames* frame, ModuleStatus* status) {
  if (module_inherits_failure(status)) return 0;
  FitsFile in;
  std::string header;
  if (!read_image_header(frame->image, &in, &header, frame, status)) return 0;
  double cd[4] = {0, 0, 0, 0};
  DistCoeff coeff{};
  if (!coefficients_usable(in.get(), header, cd, &coeff)) return 1;
  try {
    opts->area_map.assign(static_cast<std::size_t>(frame->nx) * frame->ny, 0.0);
  } catch (const std::bad_alloc&) {
    return fail(status, kAreaMapNoMemory, "Error in allocating memory for image %s read\n",
                frame->image);
  }
  if (compute_relative_pix_area_map(opts, frame, status, &coeff, cd) != 0) {
    std::printf("Warning: The pixel area is zero. Program continues without Flux Conservation.\n");
    return 1;
  }
  if (frame->out_image[0] == '\0') return 0;
  write_map_file(in.get(), opts, frame, status);
  return 0;
}
