// Margin, rescaling, checks, dump and world-coordinate record of a GRF.
#include "support/geometry/grf_grid.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "support/common/pixel_convention.h"
#include "support/module/module_numbers.h"
#include "support/twoplane/twoplane.h"

namespace {

namespace px = skyweave::pixel;

// The sum is formed in long long because doubling the margin or adding it could overflow an int. A
// size of 100 with a margin of 5 gives 110.
int widened(int naxis, int margin) {
  const long long n = static_cast<long long>(naxis) + 2LL * margin;
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return static_cast<int>(n);
}

// Works out one axis of the new grid. With 100 pixels, CRPIX 50.5, CDELT -0.001 and ratio 2, the
// increment becomes -0.0005, the factor 2, the size 200 and CRPIX 50 x 2 + 0.5 = 100.5. Nothing is
// validated here; odd requests are left for grf_grid_usable to refuse.
void rescale_axis(int naxis, double crpix, double cdelt, double psize, double ratio, int* naxis_out,
                  double* crpix_out, double* cdelt_out) {
  *naxis_out = naxis;
  *crpix_out = crpix;
  *cdelt_out = cdelt;
  // Returning early keeps the table's values exact, with no rounding from the arithmetic below,
  // and avoids dividing by a zero CDELT when no change is asked for.
  if (psize == 0.0 && ratio == 1.0) return;
  double new_cdelt = cdelt;
  if (psize != 0.0) new_cdelt = psize;
  if (ratio != 1.0) new_cdelt = cdelt / ratio;
  // The factor is old over new increment, so a psize whose sign differs from CDELT's makes it
  // negative, and the size with it.
  const double factor = cdelt / new_cdelt;
  *cdelt_out = new_cdelt;
  *naxis_out = module_double_to_int(naxis * factor + 0.5);
  // The grid keeps its lower edge: CRPIX scales from the edge, not from 0.
  *crpix_out = px::continuous_to_fits(px::fits_to_continuous(crpix) * factor);
}

}  // namespace

void grf_add_margin(int margin, int verbose, GrfKeywords* kw) {
  if (margin == 0) return;
  kw->naxis1 = widened(kw->naxis1, margin);
  kw->naxis2 = widened(kw->naxis2, margin);
  if (verbose) std::printf("margin added nx ny %d %d \n", kw->naxis1, kw->naxis2);
}

GrfGrid grf_rescale(const GrfKeywords& kw, const GrfRescale& r) {
  GrfGrid g;
  rescale_axis(kw.naxis1, kw.crpix1, kw.cdelt1, r.psize[0], r.ratio[0], &g.naxis[0], &g.crpix[0],
               &g.cdelt[0]);
  rescale_axis(kw.naxis2, kw.crpix2, kw.cdelt2, r.psize[1], r.ratio[1], &g.naxis[1], &g.crpix[1],
               &g.cdelt[1]);
  return g;
}

// Belongs after grf_rescale, which can yield a size below 1 (a sign change or a very large psize)
// or a non-finite value (a zero CDELT with a ratio).
bool grf_grid_usable(const GrfGrid& g) {
  for (int a = 0; a < 2; ++a) {
    if (g.naxis[a] < 1) return false;
    if (!std::isfinite(g.cdelt[a]) || g.cdelt[a] == 0.0) return false;
    if (!std::isfinite(g.crpix[a])) return false;
  }
  return true;
}

void grf_print_table_dump(const GrfKeywords& kw) {
  std::printf("GRF input header: \n");
  std::printf("CTYPE  = [%s] \n", kw.projtype.c_str());
  std::printf("CRVAL1 = %f \n", kw.crval1);
  std::printf("CRVAL2 = %f \n", kw.crval2);
  std::printf("CRPIX1 = %f \n", kw.crpix1);
  std::printf("CRPIX2 = %f \n", kw.crpix2);
  std::printf("CDELT1 = %f \n", kw.cdelt1);
  std::printf("CDELT2 = %f \n", kw.cdelt2);
  std::printf("NAXIS1 = %d \n", kw.naxis1);
  std::printf("NAXIS2 = %d \n", kw.naxis2);
}

void grf_print_dump(GrfDump layout, const GrfKeywords& kw, const GrfGrid& grid) {
  // The input half of this layout comes from grf_print_table_dump, which has to be called before
  // this.
  if (layout == GrfDump::kBeforeAfter) {
    std::printf("GRF output header: \n");
    std::printf("CDELT1 = %f \n", grid.cdelt[0]);
    std::printf("CDELT2 = %f \n", grid.cdelt[1]);
    std::printf("NAXIS1 = %d \n", grid.naxis[0]);
    std::printf("NAXIS2 = %d \n", grid.naxis[1]);
    return;
  }
  std::printf("GRF input header: \n");
  std::printf("CTYPE  = [%s] \n", kw.projtype.c_str());
  if (layout == GrfDump::kReader) {
    std::printf("CTYPE1 = [%s] \n", kw.ctype1.c_str());
    std::printf("CTYPE2 = [%s] \n", kw.ctype2.c_str());
  }
  std::printf("CRVAL1 = %f \n", kw.crval1);
  std::printf("CRVAL2 = %f \n", kw.crval2);
  // CRPIX is taken from the grid while CDELT and NAXIS below come from the table, so after a
  // rescaling the printed values do not describe one single grid.
  std::printf("CRPIX1 = %f \n", grid.crpix[0]);
  std::printf("CRPIX2 = %f \n", grid.crpix[1]);
  std::printf("CDELT1 = %f \n", kw.cdelt1);
  std::printf("CDELT2 = %f \n", kw.cdelt2);
  std::printf("NAXIS1 = %d \n", kw.naxis1);
  std::printf("NAXIS2 = %d \n", kw.naxis2);
  if (layout == GrfDump::kUpdate) {
    std::printf("CTYPE1 = [%s] \n", kw.ctype1.c_str());
    std::printf("CTYPE2 = [%s] \n", kw.ctype2.c_str());
  }
}

skyweave::WcsPtr grf_make_wcs(const GrfKeywords& kw, const GrfGrid& g, double epoch) {
  // The defaults go into a copy, so the caller's keywords still show which CTYPE was empty.
  GrfKeywords typed = kw;
  grf_default_ctypes(&typed);
  // CRVAL, CROTA2 and EQUINOX come straight from the table because rescaling does not alter them;
  // size, CRPIX and CDELT must come from the grid.
  return wcs_qorv_init(g.naxis[0], g.naxis[1], typed.ctype1.c_str(), typed.ctype2.c_str(),
                       g.crpix[0], g.crpix[1], kw.crval1, kw.crval2, nullptr, g.cdelt[0],
                       g.cdelt[1], kw.crota2, kw.equinox, epoch);
}
