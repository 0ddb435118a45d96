/*
 * Evaluates SIP distortion polynomials in both directions and builds seeded models for tests. The
 * forward polynomials are the reference: the reverse ones are fitted to samples of them by least
 * squares, and the largest round-trip error is stored in the model. Where the fitted inverse is
 * not exact enough, a Newton iteration inverts the forward polynomials directly, starting from the
 * fitted result. Changing the forward coefficients or the reference pixel calls for a new fit.
 */
#include "synth/sip_fixture.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "synth/seeded_random.h"

namespace skyweave::synth {

namespace {

void check_order(int order) {
  if (order < 0 || order > 9) throw std::invalid_argument("SIP order outside 0..9");
}

// Partial derivatives of a polynomial with respect to du and dv.
void sip_poly_gradient(const SipPolynomial& poly, double du, double dv, double* d_du,
                       double* d_dv) {
  *d_du = 0.0;
  *d_dv = 0.0;
  for (int p = 0; p <= poly.order; ++p) {
    for (int q = 0; p + q <= poly.order; ++q) {
      double c = poly.c[p][q];
      if (c == 0.0) continue;
      // The tests on p and q leave out constant factors, whose derivative is zero, and so avoid a
      // power of -1, which is infinite at offset 0. A term c du^2 dv adds 2 c du dv to one
      // derivative and c du^2 to the other.
      if (p > 0) *d_du += c * p * std::pow(du, p - 1) * std::pow(dv, q);
      if (q > 0) *d_dv += c * q * std::pow(du, p) * std::pow(dv, q - 1);
    }
  }
}

// Least squares min |M beta - rhs| by Householder QR; M is rows x cols,
// row-major, and is overwritten. Returns beta (cols values).
std::vector<double> least_squares(std::vector<double> m, std::vector<double> rhs, int rows,
                                  int cols) {
  // Pass k clears column k below the diagonal, leaving a triangular system in the first `cols`
  // rows. There must be at least as many rows as columns.
  for (int k = 0; k < cols; ++k) {
    double norm = 0.0;
    for (int i = k; i < rows; ++i) norm += m[i * cols + k] * m[i * cols + k];
    norm = std::sqrt(norm);
    if (norm == 0.0) throw std::runtime_error("SIP fit: singular design matrix");
    // The sign is opposite to the diagonal element, so the subtraction below adds magnitudes and
    // loses no digits. A column (3, 4) has norm 5 and alpha -5, giving v = (8, 4), and the
    // reflection turns the column into (-5, 0).
    double alpha = m[k * cols + k] > 0 ? -norm : norm;
    std::vector<double> v(rows - k);
    for (int i = k; i < rows; ++i) v[i - k] = m[i * cols + k];
    v[0] -= alpha;
    double vv = 0.0;
    for (double e : v) vv += e * e;
    auto reflect = [&](auto&& at) {  // applies I - 2 v v^T / (v^T v) to one column
      double s = 0.0;
      for (int i = k; i < rows; ++i) s += v[i - k] * at(i);
      s = 2.0 * s / vv;
      for (int i = k; i < rows; ++i) at(i) -= s * v[i - k];
    };
    // Column k itself is reflected too, which is possible because v is a copy. The right-hand side
    // gets the same reflections, so the solution stays the same.
    for (int j = k; j < cols; ++j) reflect([&](int i) -> double& { return m[i * cols + j]; });
    reflect([&](int i) -> double& { return rhs[i]; });
  }
  std::vector<double> beta(cols);
  // Back substitution runs from the last unknown, as each row needs the values of those after it.
  for (int k = cols - 1; k >= 0; --k) {
    double s = rhs[k];
    for (int j = k + 1; j < cols; ++j) s -= m[k * cols + j] * beta[j];
    beta[k] = s / m[k * cols + k];
  }
  return beta;
}

// Detector positions on an n x n grid spanning 0.5 .. size + 0.5 per axis.
template <typename F>
void for_each_grid_point(long nx, long ny, int n, F&& f) {
  // The end points are the outer edges of the border pixels, not their centres. Dividing by n - 1
  // needs n of at least 2; for nx = 100 and n = 41 the step is 2.5 pixels.
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      f(0.5 + nx * static_cast<double>(i) / (n - 1), 0.5 + ny * static_cast<double>(j) / (n - 1));
    }
  }
}

double max_inverse_residual(const SipModel& sip, long nx, long ny) {
  double worst = 0.0;
  // This grid is finer than the 41 x 41 points of the fit, so the error is also measured between
  // the fitted points.
  for_each_grid_point(nx, ny, 101, [&](double u, double v) {
    double x, y, u2, v2;
    sip_forward(sip, u, v, &x, &y);
    sip_reverse(sip, x, y, &u2, &v2);
    worst = std::max(worst, std::hypot(u2 - u, v2 - v));
  });
  return worst;
}

}  // namespace

double sip_poly_eval(const SipPolynomial& poly, double du, double dv) {
  check_order(poly.order);
  // Horner in du over inner Horner polynomials in dv.
  double sum = 0.0;
  // For order 2 this computes (c20 du + (c11 dv + c10)) du + ((c02 dv + c01) dv + c00), without
  // calls to pow.
  for (int p = poly.order; p >= 0; --p) {
    double inner = 0.0;
    for (int q = poly.order - p; q >= 0; --q) inner = inner * dv + poly.c[p][q];
    sum = sum * du + inner;
  }
  return sum;
}

void sip_forward(const SipModel& sip, double u, double v, double* x, double* y) {
  double du = u - sip.crpix1, dv = v - sip.crpix2;
  *x = u + sip_poly_eval(sip.a, du, dv);
  *y = v + sip_poly_eval(sip.b, du, dv);
}

void sip_reverse(const SipModel& sip, double x, double y, double* u, double* v) {
  double dx = x - sip.crpix1, dy = y - sip.crpix2;
  *u = x + sip_poly_eval(sip.ap, dx, dy);
  *v = y + sip_poly_eval(sip.bp, dx, dy);
}

// Newton's method on sip_forward. On false, u and v hold the last estimate, not a solution.
bool sip_forward_solve(const SipModel& sip, double x, double y, double* u, double* v) {
  sip_reverse(sip, x, y, u, v);
  for (int iter = 0; iter < 50; ++iter) {
    double fx, fy;
    sip_forward(sip, *u, *v, &fx, &fy);
    double rx = fx - x, ry = fy - y;
    if (std::hypot(rx, ry) < 1e-12) return true;
    double au, av, bu, bv;
    sip_poly_gradient(sip.a, *u - sip.crpix1, *v - sip.crpix2, &au, &av);
    sip_poly_gradient(sip.b, *u - sip.crpix1, *v - sip.crpix2, &bu, &bv);
    // The forward mapping is the position plus a displacement, so its Jacobian is the identity
    // plus the polynomial gradients.
    double j11 = 1.0 + au, j12 = av, j21 = bu, j22 = 1.0 + bv;
    double det = j11 * j22 - j12 * j21;
    // Written as a negated comparison so that a NaN determinant also ends the iteration.
    if (!(std::fabs(det) > 1e-12)) return false;
    *u -= (j22 * rx - j12 * ry) / det;
    *v -= (-j21 * rx + j11 * ry) / det;
  }
  return false;
}

void sip_fit_inverse(SipModel& sip, int reverse_order, long nx, long ny) {
  check_order(reverse_order);
  sip.ap = SipPolynomial{};
  sip.bp = SipPolynomial{};
  sip.ap.order = sip.bp.order = reverse_order;
  // Without reverse terms sip_reverse returns its input, and the residual is the largest forward
  // displacement on the grid.
  if (reverse_order == 0) {
    sip.inverse_residual_px = max_inverse_residual(sip, nx, ny);
    return;
  }
  // Offsets are scaled by `scale` so the normal powers stay near 1.
  const double scale = 0.5 * std::max(nx, ny);
  std::vector<std::pair<int, int>> terms;
  for (int p = 0; p <= reverse_order; ++p)
    for (int q = 0; p + q <= reverse_order; ++q) terms.emplace_back(p, q);
  // One column per term: order 3 has 10, order 9 has 55, well below the 1681 sample rows.
  const int cols = static_cast<int>(terms.size());
  std::vector<double> m, du_target, dv_target;
  for_each_grid_point(nx, ny, 41, [&](double u, double v) {
    double x, y;
    sip_forward(sip, u, v, &x, &y);
    double sx = (x - sip.crpix1) / scale, sy = (y - sip.crpix2) / scale;
    for (auto [p, q] : terms) m.push_back(std::pow(sx, p) * std::pow(sy, q));
    // The reverse polynomial is evaluated at the distorted position and added to it, so the target
    // is u - x at (x, y), not the forward displacement with its sign changed at (u, v).
    du_target.push_back(u - x);
    dv_target.push_back(v - y);
  });
  const int rows = static_cast<int>(du_target.size());
  // The matrix is passed by value, so the reduction in this call leaves m intact for the second
  // fit.
  std::vector<double> ap = least_squares(m, du_target, rows, cols);
  std::vector<double> bp = least_squares(m, dv_target, rows, cols);
  for (int k = 0; k < cols; ++k) {
    auto [p, q] = terms[k];
    // The fit used offsets divided by scale, so a term of total power 2 with scale 1024 is divided
    // by 1048576 to apply to pixels.
    double unscale = std::pow(scale, -(p + q));
    sip.ap.c[p][q] = ap[k] * unscale;
    sip.bp.c[p][q] = bp[k] * unscale;
  }
  sip.inverse_residual_px = max_inverse_residual(sip, nx, ny);
}

SipModel seeded_sip(int order, double amplitude_px, int reverse_order, long nx, long ny,
                    double crpix1, double crpix2, std::uint64_t seed) {
  // Terms start at total power 2, so a lower order would leave nothing to seed.
  if (order < 2 || order > 9) throw std::invalid_argument("seeded_sip: order must be 2..9");
  SipModel sip;
  sip.crpix1 = crpix1;
  sip.crpix2 = crpix2;
  sip.a.order = sip.b.order = order;
  SeededRandom rng(seed);
  const double half = 0.5 * std::max(nx, ny);
  for (int p = 0; p <= order; ++p)
    for (int q = 0; p + q <= order; ++q)
      if (p + q >= 2) {
        // Higher powers weaker, as in real optics; the offsets scale below
        // makes each power reach the frame's corners with a similar weight.
        double weight = std::pow(0.3, p + q - 2) * std::pow(half, -(p + q));
        // The draws alternate between a and b in term order; changing that gives other models for
        // the same seed.
        sip.a.c[p][q] = weight * rng.uniform(-1.0, 1.0);
        sip.b.c[p][q] = weight * rng.uniform(-1.0, 1.0);
      }
  // Scale each polynomial so its largest displacement at a corner is amplitude_px.
  const double cu[2] = {0.5 - crpix1, nx + 0.5 - crpix1};
  const double cv[2] = {0.5 - crpix2, ny + 0.5 - crpix2};
  // Each axis is scaled on its own: if the largest corner value is 0.25 and amplitude_px is 2, all
  // coefficients are multiplied by 8. Points inside the frame are not checked here.
  for (SipPolynomial* poly : {&sip.a, &sip.b}) {
    double worst = 0.0;
    for (double du : cu)
      for (double dv : cv) worst = std::max(worst, std::fabs(sip_poly_eval(*poly, du, dv)));
    // An all-zero polynomial stays zero instead of causing a division by zero.
    if (worst == 0.0) continue;
    for (int p = 0; p <= order; ++p)
      for (int q = 0; p + q <= order; ++q) poly->c[p][q] *= amplitude_px / worst;
  }
  // Comes last because the inverse has to match the scaled coefficients.
  sip_fit_inverse(sip, reverse_order, nx, ny);
  return sip;
}

}  // namespace skyweave::synth
