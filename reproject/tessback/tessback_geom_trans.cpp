// tessback's per-frame geometry: how the regridded frame was made (its
// method keywords) and the mapping from the input frame onto it.
#include <fitsio.h>

#include <cstdio>
#include <string>

#include "reproject/tessback/tessback_frame.h"
#include "support/common/fits_file.h"
#include "support/geometry/frame_header.h"
#include "support/header/redefine_pointing.h"

namespace {

// The function code is a parameter because a regridded frame that does not open is reported under
// kTbFnReadData (0x140011), while the other failures set in this file go through geom_fail as
// 0x13xxxx.
bool fail(ModuleStatus* s, int function, int message) {
  s->code = module_code(function, message);
  return false;
}

bool geom_fail(ModuleStatus* s, int message) { return fail(s, kTbFnGeomTrans, message); }

// An optional keyword: 1 present, 0 absent, -1 another read failure.
int read_optional(fitsfile* f, int type, const char* key, void* value) {
  // Each read starts from its own zero status, since CFITSIO calls do nothing when handed a status
  // already in error. An absent keyword therefore cannot spoil the reads after it.
  int st = 0;
  fits_read_key(f, type, key, value, nullptr, &st);
  if (st == 0) return 1;
  // Only KEY_NO_EXIST means absent. A value that cannot be converted to the requested type, for
  // instance, gives -1, and callers decide whether that matters.
  return st == KEY_NO_EXIST ? 0 : -1;
}

// CFITSIO writes through the untyped pointer, so the type code must match the C type of the
// target: TINT for an int, TFLOAT for a float, TDOUBLE for a double.
bool read_required(fitsfile* f, int type, const char* key, void* value, const char* path,
                   ModuleStatus* s) {
  int st = 0;
  // Any read failure ends up as the missing-keyword code, including a keyword that is there but
  // unreadable.
  if (fits_read_key(f, type, key, value, nullptr, &st) == 0) return true;
  std::printf("geom_trans: Missing Keyword '%s' in FITS file %s\n", key, path);
  return geom_fail(s, kTbMsgMissingKeyword);
}

bool refuse(const char* text, ModuleStatus* s) {
  std::printf("%s", text);
  return geom_fail(s, kTbMsgNotImplemented);
}

constexpr const char* kMethodText =
    "The interpolation method found in interpolated images is not implemented in tessback\n";

// Methods 1 (area overlap), 2 (drizzle, DRIZ_FAC required) and 4 (cubic
// convolution, ALPHA and MAXBADPX required) are repaired; grid sampling,
// free-form sampling and unknown methods are refused.
bool read_method(fitsfile* f, const char* path, TessbackOptions* o, ModuleStatus* s) {
  if (!read_required(f, TINT, "INT_MTHD", &o->method, path, s)) return false;
  // What passes is exactly 1, 2 and 4, and process_frame's switch relies on this when it sends its
  // default case to the area-overlap repair.
  if (o->method < 1 || o->method > 5 || o->method == 3 || o->method == 5) {
    return refuse(kMethodText, s);
  }
  if (o->method == 2 && !read_required(f, TFLOAT, "DRIZ_FAC", &o->drizzle_factor, path, s)) {
    return false;
  }
  // The parameters of the other methods are not reset, so opts may still hold values from an
  // earlier frame; they have meaning only together with the method just read.
  if (o->method == 4 && (!read_required(f, TDOUBLE, "ALPHA", &o->alpha, path, s) ||
                         !read_required(f, TINT, "MAXBADPX", &o->max_bad, path, s))) {
    return false;
  }
  return true;
}

// The has_ fields hold read_optional's answer, 1, 0 or -1. Once read_keywords has succeeded only 1
// or 0 is left, and input_header acts only when both are 1.
struct RestPointing {
  int has_ra = 0, has_dec = 0;
  double ra = 0.0, dec = 0.0;
};

bool read_keywords(fitsfile* f, const char* path, TessbackOptions* o, RestPointing* rest,
                   ModuleStatus* s) {
  int flux = 0;
  const int fluxcons = read_optional(f, TINT, "FLUXCONS", &flux);
  if (fluxcons < 0) {
    std::printf("geom_trans: BAD Keyword READ for  'FLUXCONS' in FITS file %s\n", path);
    return geom_fail(s, kTbMsgKeywordRead);
  }
  // Presence alone decides: FLUXCONS = 0 is refused just like FLUXCONS = 1.
  if (fluxcons > 0) {
    return refuse(
        "geom_trans: Interpolated images were made with flux conservation which is "
        "not implemented in tessback\n",
        s);
  }
  if (!read_method(f, path, o, s)) return false;
  int fine = 0;
  // Here the value counts as well: FINERES = 0 passes and FINERES = 2 is refused.
  if (read_optional(f, TINT, "FINERES", &fine) > 0 && fine > 0) {
    return refuse(
        "geom_trans: Interpolated images were made with FINERES refinement which is "
        "not implemented in tessback\n",
        s);
  }
  // REFINED is read from the regridded frame but applied to the input frame: a nonzero value makes
  // input_header redo the pointing, so that the mapping matches the one used for regridding.
  if (!read_required(f, TINT, "REFINED", &o->refined, path, s)) return false;
  rest->has_ra = read_optional(f, TDOUBLE, "REST_RA", &rest->ra);
  rest->has_dec = read_optional(f, TDOUBLE, "REST_DEC", &rest->dec);
  if (rest->has_ra < 0 || rest->has_dec < 0) {
    // When both reads fail, only REST_RA is named.
    std::printf("geom_trans: Bad Keyword Read '%s' in FITS file %s\n",
                rest->has_ra < 0 ? "REST_RA" : "REST_DEC", path);
    return geom_fail(s, kTbMsgKeywordRead);
  }
  return true;
}

// The regridded frame's keywords and header, from one open of the file.
bool read_regridded(const char* path, TessbackOptions* o, RestPointing* rest, std::string* header,
                    ModuleStatus* s) {
  skyweave::FitsFile f;
  int st = 0;
  if (skyweave::open_fits_input(f.out(), path, &st) != 0) {
    std::printf("geom_trans:Error in opening FITS File for %s\n", path);
    return fail(s, kTbFnReadData, kTbMsgFopen);
  }
  if (!read_keywords(f.get(), path, o, rest, s)) return false;
  int gaincorr = 0;
  // GAINCORR counts by its presence, not its value, and is compared with whether a gain image was
  // named. A mismatch in either direction only warns, and the frame is still processed.
  const bool corrected = read_optional(f.get(), TINT, "GAINCORR", &gaincorr) > 0;
  if (corrected != (o->gain_given != 0)) {
    std::printf(corrected ? "Warning: %s was regridded with gain correction but no gain image "
                            "is named\n"
                          : "Warning: %s was regridded without gain correction but a gain "
                            "image is named\n",
                path);
  }
  // Uses the handle that is already open, so keywords and header text come from the same file
  // state.
  return geom_read_open_header(f.get(), path, header, s);
}

// The input frame's header with its refined or moving-object pointing.
bool input_header(const char* path, const TessbackOptions* o, const RestPointing& rest,
                  std::string* header, ModuleStatus* s) {
  // A result of 1 means the file did not open and any other nonzero result a header that could not
  // be read; these become 0x130011 and 0x130015.
  const int r = geom_header_text(path, header);
  if (r != 0) {
    std::printf(r == 1 ? "geom_trans:Error in opening FITS File for %s\n"
                       : "geom_trans:Error in reading FITS File header for %s\n",
                path);
    return geom_fail(s, r == 1 ? kTbMsgFopen : kTbMsgBadHeader);
  }
  if (s->verbose) std::printf("refine  %d mv %d %d\n", o->refined, rest.has_ra, rest.has_dec);
  // The refined pointing goes in first, so the moving-object replacement works on the already
  // refined header.
  if (o->refined != 0 && !geom_redefine_pointing(header, path, s)) return false;
  if (rest.has_ra > 0 && rest.has_dec > 0) {
    if (s->verbose) std::printf("mv ra dec %f %f\n", rest.ra, rest.dec);
    // The callee gets the string's own buffer, so it can change header text in place but cannot
    // lengthen the string.
    if (moving_object_pointing_replacement(header->data(), rest.ra, rest.dec, s->verbose) != 0) {
      std::printf("geom_trans: Error in moving_object__pointing for image %s\n", path);
      return geom_fail(s, kTbMsgWcsRegridded);
    }
  }
  return true;
}

}  // namespace

void tessback_geom_trans(const TessbackFrame* frame, TessbackOptions* opts, TwoPlaneRecord* rec,
                         int verbose, ModuleStatus* status) {
  if (module_inherits_failure(status)) return;
  if (verbose) std::printf(" geo_trans: Transforming image  [%s]\n", frame->regridded);
  RestPointing rest;
  std::string regridded_header;
  // The regridded frame has to be read before the input frame, because its REFINED, REST_RA and
  // REST_DEC decide how the input header is altered.
  if (!read_regridded(frame->regridded, opts, &rest, &regridded_header, status)) return;
  const skyweave::WcsPtr regridded = geom_frame_mapping_wcs(regridded_header);
  if (!regridded) {
    std::printf("geom_trans: Error initializing WCS structure for image %s\n", frame->regridded);
    geom_fail(status, kTbMsgWcsRegridded);
    return;
  }
  std::string header;
  // From here on header holds the altered pointing. Both the WCS built below and the two-plane
  // set-up take this text, so they describe the same sky position.
  if (!input_header(frame->image, opts, rest, &header, status)) return;
  // One WCS of the input header serves the check and the two-plane set-up
  // (wcsinit of a SIP header is the costliest step of a frame's set-up).
  const skyweave::WcsPtr input = geom_frame_mapping_wcs(header);
  if (!input) {
    std::printf("geom_trans: Error initializing WCS structure for image %s\n", frame->image);
    geom_fail(status, kTbMsgWcsInput);
    return;
  }
  // Success needs both a zero return and the initialised flag. On failure the record is left as it
  // is, since the caller's TwoPlaneOwner releases it on every path.
  if (Initialize_TwoPlane_FirstDistortWcs(rec, header.c_str(), input.get(), regridded.get()) != 0 ||
      rec->initialised != 1) {
    std::printf("geom_trans: Error initializing Two Plane  structure for image %s\n", frame->image);
    geom_fail(status, kTbMsgTwoPlane);
    return;
  }
  // Set only after everything above has succeeded. allocate_work sizes the footprint from these
  // two numbers, so they must be those of the current regridded frame.
  opts->regridded_nx = static_cast<int>(regridded->nxpix);
  opts->regridded_ny = static_cast<int>(regridded->nypix);
  if (verbose) {
    std::printf("cdelt %f %f %f %f naxis %d %d\n", rec->inc1[0], rec->inc1[1], rec->inc2[0],
                rec->inc2[1], opts->regridded_nx, opts->regridded_ny);
    std::printf(" Image projected successfully\n");
  }
}
