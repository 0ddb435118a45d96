// planetosky's conversion step: RA, Dec of every row and, with
// uncertainties, the sky ellipse of its pixel ellipse.
#include <cstdio>
#include <new>
#include <vector>

#include "frames/planetosky/planetosky.h"
#include "support/geometry/source_covariance.h"

namespace {

// The rotation as the verbose line shows it, in radians of this constant.
constexpr double kVerboseDegToRad = 0.017453293;

// Added columns. Positions keep 1e-9 degree (a few micro-arcseconds) and
// uncertainties seven significant digits, so a table converted back to
// pixels returns what it started from.
const OutputColumnSpec kRa = {"RA", "d", 19, 11};
const OutputColumnSpec kDeltaRa = {"Delta_RA", "d", 14, 6};
const OutputColumnSpec kDec = {"Dec", "d", 19, 11};
const OutputColumnSpec kDeltaDec = {"Delta_Dec", "d", 14, 6};
const OutputColumnSpec kDeltaRad = {"Delta_RAD", "d", 15, 8};

// Parallel arrays indexed by table row. The three delta arrays stay empty when the table has no
// uncertainties.
struct SkyColumns {
  std::vector<double> ra, dec, delta_ra, delta_dec, delta_rad;
};

// Sizes the arrays up front so that rows can be stored by index. An allocation failure is turned
// into a status code here instead of leaving as an exception.
bool allocate(SkyColumns* c, int n, bool uncertainties, ModuleStatus* status) {
  try {
    const std::size_t rows = static_cast<std::size_t>(n);
    c->ra.assign(rows, 0.0);
    c->dec.assign(rows, 0.0);
    if (uncertainties) {
      c->delta_ra.assign(rows, 0.0);
      c->delta_dec.assign(rows, 0.0);
      c->delta_rad.assign(rows, 0.0);
    }
  } catch (const std::bad_alloc&) {
    std::printf("read_geom: Error: memory allocation error\n");
    status->code = module_code(kSrcConvFnWriteTable, kMsgMallocFailed);
    return false;
  }
  return true;
}

// Goes through variances because sigmas and the signed covariance root do not transform linearly.
// With CDELT1 -2 and CDELT2 1 arcsec, no rotation and a pixel ellipse of 0.3, 0.2, 0.1, the
// covariance 0.01 becomes -0.02, giving 0.6, 0.2 and -0.141 arcsec. Delta_RA is measured along RA
// cos Dec, not in bare RA.
void convert_uncertainty(const double j[4], const SourceRow& r, std::size_t i, SkyColumns* c,
                         bool verbose) {
  const UncertaintyEllipse pixel{r.uncertainty[0], r.uncertainty[1], r.uncertainty[2]};
  if (verbose) std::printf("del xy \n");
  const Covariance2 sky_cov = covariance_transform(j, covariance_of(pixel));
  if (verbose) std::printf("delra dec rad %g %g %g\n", sky_cov.var1, sky_cov.var2, sky_cov.cov);
  const UncertaintyEllipse sky = ellipse_of(sky_cov);
  c->delta_ra[i] = sky.sigma1;
  c->delta_dec[i] = sky.sigma2;
  c->delta_rad[i] = sky.cov_root;
  if (verbose) {
    std::printf("sign %f delra dec rad %e %e %e\n", sky_cov.cov < 0.0 ? -1.0 : 1.0, sky.sigma1,
                sky.sigma2, sky.cov_root);
  }
}

// Converts every row. Result: false with the status set on a failure.
bool convert_rows(SourceConvertRun* run, SkyColumns* c, ModuleStatus* status) {
  const SourceConvertSpec& spec = planetosky_spec();
  const bool verbose = status->verbose != 0;
  const bool unc = run->table.has_uncertainties != 0;
  double j[4];
  // Computed once and used for every row. It is exact at the reference pixel; elsewhere the local
  // axes turn by about the offset times tan(Dec), some 2.5e-4 for 25 px of 1.2 arcsec at Dec 60.
  source_convert_jacobian(run->wcs.get(), j);
  if (verbose) {
    std::printf("crota %f delt1 %f delt2 %f\n", run->wcs->rot * kVerboseDegToRad, run->wcs->xinc,
                run->wcs->yinc);
  }
  if (!allocate(c, run->table.nrows, unc, status)) return false;
  for (int row = 0; row < run->table.nrows; ++row) {
    SourceRow r;
    const int got = source_convert_read_row(spec, run, row, &r, status);
    if (got < 0) return false;
    // Zero ends the loop without failing the run: rows from here on keep the zeros set by
    // allocate, and the columns are still stored.
    if (got == 0) break;
    if (verbose) {
      std::printf("x %f Y %f dx %f dy %f dxy %f\n", r.position[0], r.position[1], r.uncertainty[0],
                  r.uncertainty[1], r.uncertainty[2]);
    }
    const std::size_t i = static_cast<std::size_t>(row);
    pix2wcs(run->wcs.get(), r.position[0], r.position[1], &c->ra[i], &c->dec[i]);
    if (verbose) {
      std::printf(" X Y RA Dec %f %f %f %f\n", r.position[0], r.position[1], c->ra[i], c->dec[i]);
    }
    // The guard must agree with the flag given to allocate, since the delta arrays have no
    // elements otherwise.
    if (unc) convert_uncertainty(j, r, i, c, verbose);
  }
  return true;
}

// The added columns in their order; the input's columns of these names
// are dropped so they are not written twice.
std::vector<OutputColumnSpec> sky_columns(bool unc) {
  // This order fixes the meaning of idx in store_columns, so the two must change together.
  if (unc) return {kRa, kDeltaRa, kDec, kDeltaDec, kDeltaRad};
  return {kRa, kDec};
}

// idx[k] belongs to the k-th entry of sky_columns: Dec is idx[1] without uncertainties but idx[2]
// with them. The chain stops at the first column that fails.
bool store_columns(SourceConvertRun* run, const std::vector<int>& idx, const SkyColumns& c,
                   ModuleStatus* status) {
  if (run->table.has_uncertainties == 0) {
    return source_convert_set_double(run, idx[0], c.ra, status) &&
           source_convert_set_double(run, idx[1], c.dec, status);
  }
  return source_convert_set_double(run, idx[0], c.ra, status) &&
         source_convert_set_double(run, idx[1], c.delta_ra, status) &&
         source_convert_set_double(run, idx[2], c.dec, status) &&
         source_convert_set_double(run, idx[3], c.delta_dec, status) &&
         source_convert_set_double(run, idx[4], c.delta_rad, status);
}

}  // namespace

void planetosky_compute_results(SourceConvertRun* run, ModuleStatus* status) {
  // An earlier failure skips the finishing call as well.
  if (module_inherits_failure(status)) return;
  planetosky_read_tblhdr(run, status);
  std::vector<int> idx;
  SkyColumns columns;
  // The order matters: the header step comes before has_uncertainties is read to choose the
  // columns, and values are stored only after every row has converted.
  if (status->code == 0 &&
      source_convert_add_columns(planetosky_spec(), run,
                                 sky_columns(run->table.has_uncertainties != 0), &idx, status) &&
      convert_rows(run, &columns, status)) {
    store_columns(run, idx, columns, status);
  }
  // Reached whether or not the chain above succeeded, with the status telling which.
  source_convert_finish(run, status);
}

// Called from planetosky_compute_results, not listed as a step in planetosky_main.
void planetosky_read_tblhdr(SourceConvertRun* run, ModuleStatus* status) {
  source_convert_open_tables(planetosky_spec(), run, status);
}
