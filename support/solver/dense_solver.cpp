// LU factorisation, solution and inverse after the LINPACK routines DGEFA,
// DGESL and the inverse step of DGEDI, on the level-1 kernels.
#include "support/solver/dense_solver.h"

#include <cstddef>

#include "support/solver/blas1.h"
#include "support/solver/error_report.h"

namespace {

constexpr const char* kZeroDiagonal = "A diagonal element is zero";

// Column-major view of a caller's matrix with 1-based element access.
class Matrix {
 public:
  Matrix(double* a, int lda) : a_(a), lda_(static_cast<std::ptrdiff_t>(lda)) {}
  double& operator()(int i, int j) const { return a_[(j - 1) * lda_ + (i - 1)]; }
  double* at(int i, int j) const { return &(*this)(i, j); }

 private:
  double* a_;
  std::ptrdiff_t lda_;
};

// Elimination of column k below its pivot row l, applied to columns k+1..n.
void eliminate_column(const Matrix& a, int n, int k, int l) {
  for (int j = k + 1; j <= n; ++j) {
    const double t = a(l, j);
    if (l != k) {
      a(l, j) = a(k, j);
      a(k, j) = t;
    }
    daxpy(n - k, t, a.at(k + 1, k), 1, a.at(k + 1, j), 1);
  }
}

// Inverse of U in place (first step of the inverse). False on a zero diagonal.
bool invert_upper(const Matrix& a, int n) {
  for (int k = 1; k <= n; ++k) {
    if (a(k, k) == 0.0) {
      ermsg("DGEI", 1, 0, kZeroDiagonal, '.');
      return false;
    }
    a(k, k) = 1.0 / a(k, k);
    dscal(k - 1, -a(k, k), a.at(1, k), 1);
    for (int j = k + 1; j <= n; ++j) {
      const double t = a(k, j);
      a(k, j) = 0.0;
      daxpy(k, t, a.at(1, k), 1, a.at(1, j), 1);
    }
  }
  return true;
}

}  // namespace

void dgefa(double* a_data, int lda, int n, int* ipvt, int* info) {
  *info = 0;
  if (n < 1) return;
  const Matrix a(a_data, lda);
  for (int k = 1; k <= n - 1; ++k) {
    const int l = idamax(n - k + 1, a.at(k, k), 1) + k - 1;
    ipvt[k - 1] = l;
    if (a(l, k) == 0.0) {
      *info = k;
      continue;
    }
    if (l != k) {
      const double t = a(l, k);
      a(l, k) = a(k, k);
      a(k, k) = t;
    }
    dscal(n - k, -1.0 / a(k, k), a.at(k + 1, k), 1);
    eliminate_column(a, n, k, l);
  }
  ipvt[n - 1] = n;
  if (a(n, n) == 0.0) *info = n;
}

void dgesld(double* a_data, int lda, int n, int* ipvt, double* b) {
  const Matrix a(a_data, lda);
  for (int k = 1; k <= n - 1; ++k) {
    const int l = ipvt[k - 1];
    const double t = b[l - 1];
    if (l != k) {
      b[l - 1] = b[k - 1];
      b[k - 1] = t;
    }
    daxpy(n - k, t, a.at(k + 1, k), 1, &b[k], 1);
  }
  for (int k = n; k >= 1; --k) {
    if (a(k, k) == 0.0) {
      ermsg("DGESLD", 1, 0, kZeroDiagonal, '.');
      return;
    }
    b[k - 1] /= a(k, k);
    daxpy(k - 1, -b[k - 1], a.at(1, k), 1, b, 1);
  }
}

void dgefs(double* a, int lda, int n, double* b, int ldb, int nrhs, int* ipvt, int* info) {
  dgefa(a, lda, n, ipvt, info);
  if (*info != 0) return;
  for (int k = 0; k < nrhs; ++k) {
    dgesld(a, lda, n, ipvt, b + static_cast<std::ptrdiff_t>(k) * ldb);
  }
}

void dgei(double* a_data, int lda, int n, int* ipvt, double* work) {
  const Matrix a(a_data, lda);
  if (!invert_upper(a, n)) return;
  for (int k = n - 1; k >= 1; --k) {
    for (int i = k + 1; i <= n; ++i) {
      work[i - 1] = a(i, k);
      a(i, k) = 0.0;
    }
    for (int j = k + 1; j <= n; ++j) daxpy(n, work[j - 1], a.at(1, j), 1, a.at(1, k), 1);
    const int l = ipvt[k - 1];
    if (l != k) dswap(n, a.at(1, k), 1, a.at(1, l), 1);
  }
}
