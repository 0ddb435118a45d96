// Output headers: the filtered copy of the input header and the
// regridded-frame keywords.
#include "interpolation/tesswarp/tesswarp_header.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "support/common/local_date.h"
#include "support/geometry/grf_spectral.h"
#include "support/geometry/header_copy.h"
#include "support/output/fits_keywords.h"

namespace {

// Keywords written by tesswarp itself with "append": a copied card of the
// same name would leave two of them.
const char* const kOwnAppended[] = {"TWRPOFFX", "TWRPOFFY", "INT_MTHD", "DRIZ_FAC", "GRID_RAT",
                                    "ALPHA",    "MAXBADPX", "REFINED",  "FINERES"};

// The GRF axis type without the "-SIP" ending of a frame's own grid.
std::string plain_ctype(const char* ctype) {
  // The output header takes the projection alone: "RA---TAN-SIP" becomes "RA---TAN", and a type
  // without "-SIP" is returned unchanged.
  std::string t = ctype;
  const std::size_t at = t.find("-SIP");
  if (at != std::string::npos) t.erase(at);
  return t;
}

bool equatorial(const WorldCoor* grf) {
  return grf->syswcs == WCS_J2000 || grf->syswcs == WCS_B1950 || grf->syswcs == WCS_ICRS;
}

// RADESYS and EQUINOX of the grid: outside readers take another frame when
// RADESYS is missing, and a copied EQUINOX of another value is stale.
void reference_system(skyweave::FitsKeywords* w, const TesswarpOptions* opts,
                      const WorldCoor* grf) {
  // Spectral grids, grids in other systems such as galactic, and grids without a system name keep
  // whatever the copied header says.
  if (opts->sed || !equatorial(grf) || grf->radecsys[0] == '\0') return;
  double equinox = 0.0;
  // The read uses a status of its own, so a missing EQUINOX counts as not stale and does not
  // become an error of the writer.
  int s = 0;
  // A copied 1950 against a grid of 2000 differs by 50, far above the tolerance, so both keywords
  // are rewritten. With equal values RADESYS is added only if it is missing.
  const bool stale = fits_read_key(w->file(), TDOUBLE, "EQUINOX", &equinox, nullptr, &s) == 0 &&
                     std::fabs(equinox - grf->equinox) > 1e-9;
  if (stale) w->update_double("EQUINOX", grf->equinox, "Equinox of the coordinates");
  if (stale || !w->has("RADESYS")) {
    w->update_text("RADESYS", grf->radecsys, "Reference frame of the coordinates");
  }
}

// Spectral mode: the frame's own reference value along the slit (its row of
// the spectral GRF table); otherwise the GRF's.
double reference_value_1(const TesswarpOptions* o, const WorldCoor* grf) {
  // The same test as in place_on_slit(), so the value written here is the one the frame was placed
  // with. An index outside the table falls back to the grid's value.
  if (!o->sed || o->frame_index < 0 ||
      static_cast<std::size_t>(o->frame_index) >= o->crval1_per_frame.size()) {
    return grf->xref;
  }
  return o->crval1_per_frame[o->frame_index];
}

void axis_types(skyweave::FitsKeywords* w, const TesswarpOptions* o, const WorldCoor* grf) {
  if (o->sed) {
    w->update_text("CTYPE1", kGrfSpectralCtype1, "");
    w->update_text("CTYPE2", kGrfSpectralCtype2, "");
    return;
  }
  w->update_text("CTYPE1", plain_ctype(grf->ctype[0]), "RA projection type");
  w->update_text("CTYPE2", plain_ctype(grf->ctype[1]), "DEC projection type");
}

void world_coordinates(skyweave::FitsKeywords* w, const TesswarpOptions* o, const WorldCoor* grf) {
  // The size is that of the sub-image, not of the whole GRF, and replaces the input frame's size
  // copied with the header.
  w->update_int("NAXIS1", o->image_x, " Axis Length");
  w->update_int("NAXIS2", o->image_y, " Axis Length");
  w->update_int("BITPIX", -32, "Bits per pixel- floating point");
  w->update_double("CRVAL1", reference_value_1(o, grf), "[deg] RA at CRPIX1,CRPIX2");
  w->update_double("CRVAL2", grf->yref, "[deg] DEC at CRPIX1,CRPIX2");
  axis_types(w, o, grf);
  w->update_double("CROTA2", grf->rot, "[deg] Orientation of axis 2 (W of N, +=CW)");
  w->update_double("CDELT1", grf->xinc, "[deg/pix] Scale for axis 1");
  w->update_double("CDELT2", grf->yinc, "[deg/pix] Scale for axis 2");
  // The sub-image starts offset_x pixels into the GRF, so its reference pixel moves back by as
  // much: 500.5 with an offset of 120 gives 380.5. The grid's value is rounded to float before the
  // subtraction, so dropping the cast can change the digits written.
  w->update_double("CRPIX1", static_cast<float>(grf->xrefpix) - o->offset_x,
                   "Reference pixel along axis 1");
  w->update_double("CRPIX2", static_cast<float>(grf->yrefpix) - o->offset_y,
                   "Reference pixel along axis 2");
  reference_system(w, o, grf);
}

// The flag decides and not the value, because 0 is a valid RA.
void rest_ra(skyweave::FitsKeywords* w, const TesswarpOptions* o) {
  if (o->ra_rest_given) w->update_double("REST_RA", o->ra_rest, "Moving object RA in n-th frame");
}
void rest_dec(skyweave::FitsKeywords* w, const TesswarpOptions* o) {
  if (o->dec_rest_given) {
    w->update_double("REST_DEC", o->dec_rest, "Moving object DEC in n-th frame");
  }
}
void slit(skyweave::FitsKeywords* w, const TesswarpOptions* o) {
  if (!o->sed) return;
  w->update_double("RA_SLT", o->ra_slt, "");
  w->update_double("DEC_SLT", o->dec_slt, "");
  w->update_double("ROT_SLT", o->rot_slt, "");
}
void offsets(skyweave::FitsKeywords* w, const TesswarpOptions* o) {
  // The cast drops any fraction towards zero, so 12.7 would be written as 12, while CRPIX1 uses
  // the offset as it stands.
  w->append_int("TWRPOFFX", static_cast<int>(o->offset_x), "X offset relative to GRF");
  w->append_int("TWRPOFFY", static_cast<int>(o->offset_y), "Y offset relative to GRF");
}

// Each parameter is recorded only for the method that uses it. The two bicubic ones go into the
// interpolated image alone, the only kind for which the caller sets cubic_keywords.
void method_keywords(skyweave::FitsKeywords* w, const TesswarpOptions* o, bool cubic_keywords) {
  w->append_int("INT_MTHD", o->interp_method,
                "Interp Scheme:1 default,2 drizzl,3 numeric,4 bicubic");
  if (o->interp_method == 2) w->append_float("DRIZ_FAC", o->driz_fac, "Drizzle factor used");
  if (o->interp_method == 3) w->append_int("GRID_RAT", o->grid_ratio, "Grid Ratio used");
  if (cubic_keywords && o->interp_method == 4) {
    w->append_float("ALPHA", static_cast<float>(o->alpha),
                    "free parameter used for bicubical interpolation");
    w->append_int("MAXBADPX", o->max_bad_pixels, "max bad pixels used for bicubical interpolation");
  }
  w->append_int("REFINED", o->redefine_pointing, "redefine_pointing applied. 1 is yes");
  if (o->interp_method == 1 && o->fineres > 0) {
    w->append_int("FINERES", o->fineres, "Fine resolution used");
  }
}

// Each text is a printf format that must hold exactly one floating-point conversion, for the
// version. The plain image takes the default branch.
const char* comment_of(TwOutputKind kind) {
  switch (kind) {
    case TwOutputKind::kCoverage:
      return "TESSWARP Module Version %2.1f Coverage image created";
    case TwOutputKind::kUncertainty:
      return "TESSWARP Module Version %2.1f Uncertainty image created";
    default:
      return "TESSWARP Module Version %2.1f image created";
  }
}

}  // namespace

// Must run before tw_write_keywords(), which updates the copied cards and appends its own. A
// keyword newly written with an append call also has to join kOwnAppended, or a copied card of
// that name would stay beside it.
int tw_copy_header(fitsfile* in, fitsfile* out) {
  return copy_header_filtered(in, out, kOwnAppended, sizeof kOwnAppended / sizeof kOwnAppended[0]);
}

int tw_write_keywords(fitsfile* out, TwOutputKind kind, const TesswarpOptions* o,
                      const WorldCoor* grf) {
  skyweave::FitsKeywords w(out);
  char text[FLEN_COMMENT];
  std::snprintf(text, sizeof text, comment_of(kind), kTesswarpVersion);
  w.comment(text);
  w.comment(skyweave::local_date_text().c_str());
  if (kind == TwOutputKind::kCoverage) w.update_text("BUNIT", "", "Pixel Area ");
  world_coordinates(&w, o, grf);
  if (kind == TwOutputKind::kImage) {
    if (o->conserve_flux) w.update_int("FLUXCONS", o->conserve_flux, "flux is conserved");
    if (o->gain_given) w.update_int("GAINCORR", 1, "Gain Correction applied");
    offsets(&w, o);
    rest_ra(&w, o);
    rest_dec(&w, o);
    slit(&w, o);
  } else if (kind == TwOutputKind::kCoverage) {
    offsets(&w, o);
    rest_ra(&w, o);
    rest_dec(&w, o);
    slit(&w, o);
  } else {
    // The uncertainty image gets the same groups as the other kinds but in another order, with the
    // offsets after the slit. New cards land in the order of these calls, so merging the branches
    // would reorder the header.
    rest_ra(&w, o);
    slit(&w, o);
    offsets(&w, o);
    rest_dec(&w, o);
  }
  method_keywords(&w, o, kind == TwOutputKind::kImage);
  // No step above tests for failure; the writer's status, returned here, is the caller's only sign
  // of one.
  return w.status();
}
