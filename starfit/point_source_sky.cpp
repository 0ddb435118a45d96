// The point-source table's sky columns: RA and Dec of every row's GRF
// position, and its pixel uncertainty ellipse carried to the sky.
#include <cmath>

#include "pixcore/list_element.h"
#include "starfit/point_source_table.h"
#include "support/geometry/source_covariance.h"

namespace starfit {

namespace {

constexpr double kDefaultRhoMax = 0.9;

// The sky ellipse of a pixel ellipse: Sigma_sky = J Sigma J^T with J the
// GRF's CD matrix [deg/px] and Sigma = [[sx^2, q], [q, sy^2]], q the
// signed square of the cross term. With the correlation clipped to
// rho_max; an uncertainty of 0 leaves no correlation to speak of.
UncertaintyEllipse sky_ellipse(const double j[4], double sx, double sy, double sxy,
                               double rho_max) {
  UncertaintyEllipse sky = pixel_to_sky_ellipse(j, UncertaintyEllipse{sx, sy, sxy});
  if (sky.sigma1 == 0.0 || sky.sigma2 == 0.0) {
    sky.cov_root = 0.0;
    return sky;
  }
  const double rho = sky.cov_root * std::fabs(sky.cov_root) / (sky.sigma1 * sky.sigma2);
  if (std::fabs(rho) > rho_max) {
    sky.cov_root = std::copysign(std::sqrt(std::fabs(rho_max * sky.sigma1 * sky.sigma2)), rho);
  }
  return sky;
}

}  // namespace

void MyTableOutputList::ComputeRA_Dec(char const** rho_max) {
  // A table without a name holds no rows (the class library stores none).
  if (!HasName() || !radec_switch || grf_wcs_ == nullptr) return;
  pixcore::ListElement<double> rho_cell(rho_max);
  rho_cell.Parse(this);
  double limit = kDefaultRhoMax;
  rho_cell.get_value(&limit);
  for (int row = 0; row < row_count; ++row) SkyCells(limit, row);
}

void MyTableOutputList::SkyCells(double rho_max, int row) {
  const double x = columns[kX].fvalues[row];
  const double y = columns[kY].fvalues[row];
  double ra = 0.0, dec = 0.0;
  pix2wcs(grf_wcs_.get(), x, y, &ra, &dec);
  dset(ra, kRA, row);
  dset(dec, kDec, row);
  const double sx = columns[kDeltaX].fvalues[row];
  const double sy = columns[kDeltaY].fvalues[row];
  UncertaintyEllipse sky{kBadValue, kBadValue, kBadValue};
  if (sx > 0.0 && sy > 0.0) {
    double j[4];
    source_convert_jacobian(grf_wcs_.get(), j);
    sky = sky_ellipse(j, sx, sy, columns[kDeltaXY].fvalues[row], rho_max);
    // A cross term larger than both errors allow is no ellipse at all.
    if (!std::isfinite(sky.sigma1) || !std::isfinite(sky.sigma2)) {
      sky = UncertaintyEllipse{kBadValue, kBadValue, kBadValue};
    }
  }
  fset(static_cast<float>(sky.sigma1), kDeltaRA, row);
  fset(static_cast<float>(sky.sigma2), kDeltaDec, row);
  fset(static_cast<float>(sky.cov_root), kDeltaRAD, row);
}

}  // namespace starfit
