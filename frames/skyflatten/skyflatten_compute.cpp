// skyflatten's conversion step: the pixel position of every row in the
// reference frame and, with uncertainties, the pixel ellipse of its sky
// ellipse; rows off the frame are dropped from the output.
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "frames/skyflatten/skyflatten.h"
#include "support/geometry/source_covariance.h"
#include "support/table/tarn.h"

namespace {

constexpr double kVerboseDegToRad = 0.017453293;
constexpr const char* kRowCountKey = "Total_PS_Number";  // starfit's count of its rows

// Added columns. Pixel positions are single precision (type "r");
// uncertainties keep seven significant digits.
const OutputColumnSpec kGlobalX = {"Global_X", "r", 15, 5};
const OutputColumnSpec kDeltaX = {"Delta_X", "d", 14, 6};
const OutputColumnSpec kGlobalY = {"Global_Y", "r", 15, 5};
const OutputColumnSpec kDeltaY = {"Delta_Y", "d", 14, 6};
const OutputColumnSpec kDeltaXy = {"Delta_XY", "d", 14, 6};

// The added columns in their order, one contiguous span; the input's
// columns of these names are dropped so they are not written twice.
std::vector<OutputColumnSpec> pixel_columns(bool unc) {
  if (unc) return {kGlobalX, kDeltaX, kGlobalY, kDeltaY, kDeltaXy};
  return {kGlobalX, kGlobalY};
}

struct PixelColumns {
  std::vector<float> x, y;
  std::vector<double> delta_x, delta_y, delta_xy;
};

bool allocate(PixelColumns* c, int n, bool uncertainties, ModuleStatus* status) {
  try {
    const std::size_t rows = static_cast<std::size_t>(n);
    c->x.assign(rows, 0.0f);
    c->y.assign(rows, 0.0f);
    if (uncertainties) {
      c->delta_x.assign(rows, 0.0);
      c->delta_y.assign(rows, 0.0);
      c->delta_xy.assign(rows, 0.0);
    }
  } catch (const std::bad_alloc&) {
    std::printf("read_geom: Error: memory allocation error\n");
    status->code = module_code(kSrcConvFnWriteTable, kMsgMallocFailed);
    return false;
  }
  return true;
}

void convert_uncertainty(const double j[4], const SourceRow& r, std::size_t i, PixelColumns* c,
                         bool verbose) {
  const UncertaintyEllipse sky{r.uncertainty[0], r.uncertainty[1], r.uncertainty[2]};
  double inv[4];
  Covariance2 pixel_cov{NAN, NAN, NAN};
  if (matrix_inverse2(j, inv)) pixel_cov = covariance_transform(inv, covariance_of(sky));
  if (verbose) {
    std::printf("delra dec rad %g %g %g\n", pixel_cov.var1, pixel_cov.var2, pixel_cov.cov);
  }
  const UncertaintyEllipse pixel = ellipse_of(pixel_cov);
  c->delta_x[i] = pixel.sigma1;
  c->delta_y[i] = pixel.sigma2;
  c->delta_xy[i] = pixel.cov_root;
  if (verbose) std::printf("del x y xy  %g %g %g\n", pixel.sigma1, pixel.sigma2, pixel.cov_root);
}

// Maps one row. Result: false when it is off the frame (or cannot be
// projected at all).
bool map_row(const WorldCoor* wcs, const SourceRow& r, double* x, double* y) {
  int offscale = 0;
  wcs2pix(const_cast<WorldCoor*>(wcs), r.position[0], r.position[1], x, y, &offscale);
  return offscale == 0 && std::isfinite(*x) && std::isfinite(*y);
}

// Converts every row; *kept counts the rows on the frame. Result: false
// with the status set on a failure.
bool convert_rows(SourceConvertRun* run, PixelColumns* c, int* kept, ModuleStatus* status) {
  const SourceConvertSpec& spec = skyflatten_spec();
  const bool verbose = status->verbose != 0;
  const bool unc = run->table.has_uncertainties != 0;
  double j[4];
  source_convert_jacobian(run->wcs.get(), j);
  if (verbose) {
    std::printf("crota %f delt1 %f delt2 %f\n", run->wcs->rot * kVerboseDegToRad, run->wcs->xinc,
                run->wcs->yinc);
  }
  if (!allocate(c, run->table.nrows, unc, status)) return false;
  *kept = 0;
  for (int row = 0; row < run->table.nrows; ++row) {
    SourceRow r;
    const int got = source_convert_read_row(spec, run, row, &r, status);
    if (got < 0) return false;
    if (got == 0) break;
    if (verbose) {
      std::printf(" ra %f dec %f \n", r.position[0], r.position[1]);
      if (unc) {
        std::printf("dra %f ddec %f drad %f\n", r.uncertainty[0], r.uncertainty[1],
                    r.uncertainty[2]);
      }
    }
    double x = 0.0, y = 0.0;
    if (!map_row(run->wcs.get(), r, &x, &y)) {
      std::printf("Pixel out of bound for src_id = %d\n", r.srcid != 0 ? r.srcid : row + 1);
      tbl_delrow(run->table.output, row);
      continue;
    }
    ++*kept;
    const std::size_t i = static_cast<std::size_t>(row);
    c->x[i] = static_cast<float>(x);
    c->y[i] = static_cast<float>(y);
    if (verbose) std::printf(" X Y RA Dec %f %f %f %f\n", x, y, r.position[0], r.position[1]);
    if (unc) convert_uncertainty(j, r, i, c, verbose);
  }
  return true;
}

bool store_columns(SourceConvertRun* run, const std::vector<int>& idx, const PixelColumns& c,
                   ModuleStatus* status) {
  if (run->table.has_uncertainties == 0) {
    return source_convert_set_float(run, idx[0], c.x, status) &&
           source_convert_set_float(run, idx[1], c.y, status);
  }
  return source_convert_set_float(run, idx[0], c.x, status) &&
         source_convert_set_double(run, idx[1], c.delta_x, status) &&
         source_convert_set_float(run, idx[2], c.y, status) &&
         source_convert_set_double(run, idx[3], c.delta_y, status) &&
         source_convert_set_double(run, idx[4], c.delta_xy, status);
}

// A point-source table tells its row count in a keyword; the copy, which
// lacks the rows off the frame, tells the rows it holds.
void update_row_count(SourceConvertRun* run, int kept, ModuleStatus* status) {
  char value[kTblKeyTextSize];
  int k = 0;
  if (tbl_keyval(run->table.handle, kRowCountKey, value, &k) != TBL_OK) return;
  if (tbl_setlinkedkey(run->table.output, kRowCountKey, std::to_string(kept).c_str()) != TBL_OK) {
    std::printf(" output table error: keyword %s of file = %s\n", kRowCountKey,
                run->files.table_out);
    status->code = module_code(kSrcConvFnWriteTable, kSrcConvMsgDataWrite);
  }
}

}  // namespace

void skyflatten_compute_results(SourceConvertRun* run, ModuleStatus* status) {
  if (module_inherits_failure(status)) return;
  skyflatten_read_tblhdr(run, status);
  std::vector<int> idx;
  PixelColumns columns;
  int kept = 0;
  if (status->code == 0 &&
      source_convert_add_columns(skyflatten_spec(), run,
                                 pixel_columns(run->table.has_uncertainties != 0), &idx, status) &&
      convert_rows(run, &columns, &kept, status) && store_columns(run, idx, columns, status)) {
    update_row_count(run, kept, status);
  }
  source_convert_finish(run, status);
}

void skyflatten_read_tblhdr(SourceConvertRun* run, ModuleStatus* status) {
  source_convert_open_tables(skyflatten_spec(), run, status);
}
