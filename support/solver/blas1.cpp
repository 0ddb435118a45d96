// Reference-BLAS level-1 kernels used by the dense solver.
#include "support/solver/blas1.h"

#include <cmath>

namespace {

// Offset of the first element of a strided vector: a negative stride walks
// from the far end, as the reference BLAS does.
long start_offset(int n, int inc) { return inc < 0 ? static_cast<long>(1 - n) * inc : 0L; }

}  // namespace

int idamax(int n, const double* x, int incx) {
  if (n < 1 || incx < 1) return 0;
  if (n == 1) return 1;
  int best = 1;
  double best_abs = std::fabs(x[0]);
  long ix = incx;
  for (int i = 2; i <= n; ++i, ix += incx) {
    const double a = std::fabs(x[ix]);
    // The strict comparison keeps the first of equal values: for 1, -3, 3 the result is 2.
    if (a > best_abs) {
      best = i;
      best_abs = a;
    }
  }
  return best;
}

void daxpy(int n, double alpha, const double* x, int incx, double* y, int incy) {
  // With alpha 0, x is not read at all, so an infinity or NaN in it cannot reach y.
  if (n < 1 || alpha == 0.0) return;
  if (incx == 1 && incy == 1) {
    // The remainder goes first so that the unrolled loop covers a multiple of four: for n = 10,
    // two elements here, then rounds at i = 2 and i = 6.
    const int m = n % 4;
    for (int i = 0; i < m; ++i) y[i] += alpha * x[i];
    for (int i = m; i < n; i += 4) {
      y[i] += alpha * x[i];
      y[i + 1] += alpha * x[i + 1];
      y[i + 2] += alpha * x[i + 2];
      y[i + 3] += alpha * x[i + 3];
    }
    return;
  }
  // For n = 4 and incx = -2 the offset is 6, and x is read at 6, 4, 2, 0.
  long ix = start_offset(n, incx);
  long iy = start_offset(n, incy);
  for (int i = 0; i < n; ++i, ix += incx, iy += incy) y[iy] += alpha * x[ix];
}

void dscal(int n, double alpha, double* x, int incx) {
  if (n < 1 || incx < 1) return;
  if (incx == 1) {
    const int m = n % 5;
    for (int i = 0; i < m; ++i) x[i] *= alpha;
    for (int i = m; i < n; i += 5) {
      x[i] *= alpha;
      x[i + 1] *= alpha;
      x[i + 2] *= alpha;
      x[i + 3] *= alpha;
      x[i + 4] *= alpha;
    }
    return;
  }
  // The stride is positive here, so the walk starts at x[0] without start_offset.
  long ix = 0;
  for (int i = 0; i < n; ++i, ix += incx) x[ix] *= alpha;
}

void dswap(int n, double* x, int incx, double* y, int incy) {
  if (n < 1) return;
  if (incx == 1 && incy == 1) {
    // For n = 8, two pairs are exchanged singly and two rounds of three follow.
    const int m = n % 3;
    for (int i = 0; i < m; ++i) {
      const double t = x[i];
      x[i] = y[i];
      y[i] = t;
    }
    for (int i = m; i < n; i += 3) {
      double t = x[i];
      x[i] = y[i];
      y[i] = t;
      t = x[i + 1];
      x[i + 1] = y[i + 1];
      y[i + 1] = t;
      t = x[i + 2];
      x[i + 2] = y[i + 2];
      y[i + 2] = t;
    }
    return;
  }
  long ix = start_offset(n, incx);
  long iy = start_offset(n, incy);
  // Both indices step together: with incx = 1 and incy = -1, x[0] is exchanged with y[n - 1].
  for (int i = 0; i < n; ++i, ix += incx, iy += incy) {
    const double t = x[ix];
    x[ix] = y[iy];
    y[iy] = t;
  }
}
