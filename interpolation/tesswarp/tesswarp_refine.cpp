// The refined input of method 1 (FINERES = F >= 1): every input pixel cut
// into F x F sub-pixels, each the bilinear mean of the pixel and its
// nearest partners. A blank pixel's sub-pixels stay blank and a blank
// partner drops out of a valid pixel's sums, so blanks neither turn into
// zeros nor pull their neighbours toward 0.
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "interpolation/tesswarp/tesswarp_steps.h"
#include "support/common/pixel_convention.h"
#include "support/polygon/nanvalue.h"

namespace {

namespace px = skyweave::pixel;

// The four terms of one sub-pixel: pixel, horizontal, vertical and diagonal
// partner (index -1 when the partner lies outside the image).
struct Terms {
  long index[4];
  double weight[4];
};

Terms sub_pixel_terms(int nx, int ny, int m, int l, int i, int j, int fine) {
  // Offset of the sub-pixel's centre from the pixel's centre [px].
  const double dx = px::continuous_centre(m) / fine - px::kHalfPixel;
  const double dy = px::continuous_centre(l) / fine - px::kHalfPixel;
  const int pi = dx <= 0.0 ? i - 1 : i + 1;
  const int pj = dy <= 0.0 ? j - 1 : j + 1;
  const double ax = std::fabs(dx), ay = std::fabs(dy);
  const bool in_x = pi >= 0 && pi < nx, in_y = pj >= 0 && pj < ny;
  Terms t;
  t.index[0] = static_cast<long>(j) * nx + i;
  t.index[1] = in_x ? static_cast<long>(j) * nx + pi : -1;
  t.index[2] = in_y ? static_cast<long>(pj) * nx + i : -1;
  t.index[3] = in_x && in_y ? static_cast<long>(pj) * nx + pi : -1;
  t.weight[0] = (1.0 - ax) * (1.0 - ay);
  t.weight[1] = ax * (1.0 - ay);
  t.weight[2] = (1.0 - ax) * ay;
  t.weight[3] = ax * ay;
  return t;
}

// Weighted mean over the non-blank terms; blank when the pixel itself is.
double refined_value(const Terms& t, const double* v) {
  if (iznand(v[t.index[0]])) return nanvalue_blank_double();
  double sum = 0.0, weight = 0.0;
  for (int k = 0; k < 4; ++k) {
    if (t.index[k] < 0 || iznand(v[t.index[k]])) continue;
    sum += t.weight[k] * v[t.index[k]];
    weight += t.weight[k];
  }
  return sum / weight;  // the pixel's own weight is at least 1/4
}

void trace(const Terms& t, const double* v, int m, int l, int i, int j) {
  double f[4];
  for (int k = 0; k < 4; ++k) f[k] = t.index[k] < 0 ? 0.0 : v[t.index[k]];
  std::printf("fpr fpc %d %d ipr ipc %d %d a %f %f %f %f fa %f %f %f %f \n", m + 1, l + 1, i, j,
              t.weight[0], t.weight[1], t.weight[2], t.weight[3], f[0], f[1], f[2], f[3]);
}

}  // namespace

void get_fr_pix(int nx, int ny, const double* image, const double* unc, int m, int l, int i,
                int j, int fine, double* value, double* uncv, int verbose) {
  const Terms t = sub_pixel_terms(nx, ny, m, l, i, j, fine);
  if (verbose) trace(t, image, m, l, i, j);
  *value = refined_value(t, image);
  if (unc != nullptr) *uncv = refined_value(t, unc);
}

void tesswarp_refine(int nx, int ny, const double* image, const double* unc, int fine,
                     std::vector<double>* image_out, std::vector<double>* unc_out, int verbose) {
  const long fnx = static_cast<long>(nx) * fine, fny = static_cast<long>(ny) * fine;
  image_out->assign(static_cast<std::size_t>(fnx * fny), nanvalue_blank_double());
  if (unc != nullptr) unc_out->assign(image_out->size(), nanvalue_blank_double());
  if (verbose) std::printf("fr %d frx %d fry %d\n", fine, nx * fine, ny * fine);
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      for (int l = 0; l < fine; ++l) {
        for (int m = 0; m < fine; ++m) {
          const std::size_t k = static_cast<std::size_t>((static_cast<long>(j) * fine + l) * fnx +
                                                         static_cast<long>(i) * fine + m);
          double u = nanvalue_blank_double();
          get_fr_pix(nx, ny, image, unc, m, l, i, j, fine, &(*image_out)[k], &u, verbose);
          if (unc != nullptr) (*unc_out)[k] = u;
          if (verbose && unc != nullptr) {
            const std::size_t p = static_cast<std::size_t>(j) * nx + i;
            std::printf("i j k l = %d %d %d %d im %d img %f %f %f FP %f\n", i, j, l, m,
                        static_cast<int>(k), image[p], unc[p], (*image_out)[k], u);
          }
        }
      }
    }
  }
}
