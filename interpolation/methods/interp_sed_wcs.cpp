// The spectral method's second-pass grids: the auxiliary frame's WCS (the
// window of the grid that pass 1 filled) and the grid resampled along axis 1.
#include <cstdio>
#include <cstring>
#include <string>

#include "interpolation/methods/interp_sed.h"
#include "support/geometry/grf_spectral.h"
#include "support/header/header_strings.h"
#include "support/twoplane/header_wcs.h"

namespace {

// The grid as read, with NAXIS and the equinox truncated to integers.
struct SedGrid {
  double crval1, crval2, cdelt1, cdelt2, rot, crpix1, crpix2, epoch;
  int naxis1, naxis2, equinox;
};

SedGrid grid_of(const WorldCoor* w) {
  return {w->xref,
          w->yref,
          w->xinc,
          w->yinc,
          w->rot,
          w->xrefpix,
          w->yrefpix,
          w->epoch,
          static_cast<int>(w->nxpix),
          static_cast<int>(w->nypix),
          static_cast<int>(w->equinox)};
}

bool fail_keyword(const char* key, ModuleStatus* status) {
  // NAXISn has its own wording (two blanks before "keyword").
  if (std::strncmp(key, "NAXIS", 5) == 0)
    std::printf("geom_trans: couldn't replace  keyword %s\n", key);
  else
    std::printf("geom_trans: couldn't replace keyword %s\n", key);
  status->code = kSedWcsImage;
  return false;
}

// The auxiliary frame's header: the grid's window at the pass-1 offsets.
// Its CRVAL1 is the grid's: pass 1 has already placed the frame along the
// slit by its own reference value, and a reference point off the grid's
// makes the two-plane set-up turn the window (by 180 degrees for a negative
// offset, where the spectral systems' conversion wraps the angle).
bool edit_header(const RegridOptions* o, const SedGrid& g, char* header, ModuleStatus* status) {
  const struct {
    const char* key;
    double value;
  } reals[] = {{"CRVAL1", g.crval1},
               {"CRVAL2", g.crval2},
               {"CROTA2", 0.0},
               {"CDELT1", g.cdelt1},
               {"CDELT2", g.cdelt2},
               {"CRPIX1", g.crpix1 - o->offset_x},
               {"CRPIX2", g.crpix2 - o->offset_y}};
  for (const auto& r : reals)
    if (replace_keyword(header, r.value, r.key) != kReplaceDone) return fail_keyword(r.key, status);
  if (replace_keyword_i(header, o->image_x, "NAXIS1") != kReplaceDone)
    return fail_keyword("NAXIS1", status);
  if (replace_keyword_i(header, o->image_y, "NAXIS2") != kReplaceDone)
    return fail_keyword("NAXIS2", status);
  return true;
}

void print_header(const char* header) {
  const std::size_t len = std::strlen(header), cards = len / 80;
  std::printf("len j %d %d\n", static_cast<int>(len), static_cast<int>(cards));
  for (std::size_t j = 0; j < cards; ++j)
    std::printf("%80s\n", std::string(header + 80 * j, 80).c_str());
}

}  // namespace

skyweave::WcsPtr SED_wcs(const RegridOptions* opts, WorldCoor** grf, char* header, int verbose,
                         ModuleStatus* status) {
  if (module_inherits_failure(status)) return nullptr;
  if (grf == nullptr || *grf == nullptr || header == nullptr) {
    status->code = kSedWcsImage;
    return nullptr;
  }
  const SedGrid g = grid_of(*grf);
  if (!edit_header(opts, g, header, status)) return nullptr;
  if (verbose) print_header(header);
  skyweave::WcsPtr aux(skyweave::wcs_from_header(header, true));
  if (!aux) {
    std::printf("geom_trans: Error initializing WCS structure for auxiliary image \n");
    status->code = kSedWcsImage;
    return nullptr;
  }
  if (verbose) {
    std::printf("img in nx ny %f %f \n", aux->nxpix, aux->nypix);
    std::printf("img in nx ny %f %f \n", aux->xinc, aux->yinc);
  }
  // The grid resampled along the slit; a scale of the opposite sign to
  // CDELT1 gives a size below 1, as unusable as a size of 0.
  const GrfGrid pass2 = grf_sed_second_pass(*grf, opts->psize_1, opts->ratio_1);
  if (!grf_grid_usable(pass2)) {
    status->code = kSedWrongSize;
    return nullptr;
  }
  const int nnx = pass2.naxis[0], nny = pass2.naxis[1];
  const double crpix1 = pass2.crpix[0];
  if (verbose) {
    for (int k = 0; k < 2; ++k)
      std::printf("nnx %d nny %d cdelt1 %f crpix1 %f\n", nnx, nny, g.cdelt1, crpix1);
    std::printf("ref in nx ny %f %f \n", (*grf)->nxpix, (*grf)->nypix);
    std::printf("ref in cdelt 1 2  %f %f \n", (*grf)->xinc, (*grf)->yinc);
  }
  skyweave::WcsPtr rescaled =
      grf_sed_wcs(g.crval1, g.crval2, pass2.cdelt[0], pass2.cdelt[1], crpix1, pass2.crpix[1], nnx,
                  nny, g.rot, g.equinox, g.epoch);
  if (!rescaled) {
    status->code = kSedWcsImage;
    return nullptr;
  }
  if (verbose) {
    std::printf("ref out nx ny %f %f \n", rescaled->nxpix, rescaled->nypix);
    std::printf("ref out cdelt 1 2 %f %f \n", rescaled->xinc, rescaled->yinc);
  }
  // The record as read stays the caller's; the caller frees this one when
  // it restores the slot after the frame.
  *grf = rescaled.release();
  return aux;
}
