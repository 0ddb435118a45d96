#include "support/solver/dense_solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "synth/seeded_random.h"

namespace {

// A column-major test matrix with padding rows below the n used ones; the
// padding holds NaN, so any read of it would spoil the results.
struct Padded {
  int n;
  int ld;
  std::vector<double> v;
  Padded(int n_, int ld_) : n(n_), ld(ld_), v(static_cast<std::size_t>(ld_) * n_, NAN) {}
  double& operator()(int i, int j) { return v[static_cast<std::size_t>(j) * ld + i]; }  // 0-based
  bool padding_untouched() const {
    for (int j = 0; j < n; ++j) {
      for (int i = n; i < ld; ++i) {
        if (!std::isnan(v[static_cast<std::size_t>(j) * ld + i])) return false;
      }
    }
    return true;
  }
};

// A well-conditioned matrix that needs pivoting: a diagonally dominant
// random matrix with its rows shuffled.
Padded conditioned_matrix(int n, int lda, skyweave::synth::SeededRandom& rng) {
  std::vector<int> row(static_cast<std::size_t>(n));
  std::iota(row.begin(), row.end(), 0);
  for (int i = n - 1; i > 0; --i) {  // Fisher-Yates shuffle of the rows
    const int k = std::min(i, static_cast<int>(rng.uniform() * (i + 1)));
    std::swap(row[i], row[k]);
  }
  Padded a(n, lda);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) a(row[i], j) = rng.uniform(-1.0, 1.0) + (i == j ? n + 1.0 : 0.0);
  }
  return a;
}

std::string capture(const std::function<void()>& f) {
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

const std::string kDollars(72, '$');

std::string framed_report(const std::string& subprogram) {
  return " \n " + kDollars + "\n SUBPROGRAM " + subprogram + " REPORTS ERROR NO.    1\n" +
         "A diagonal element is zero \n " + kDollars + "\n \n";
}

}  // namespace

TEST(DenseSolver, SolvesSeededSystemsToSmallResidual) {
  skyweave::synth::SeededRandom rng(2024);
  for (int n = 1; n <= 40; ++n) {
    const int nrhs = 1 + n % 3;
    const int ldb = n + 1;
    SCOPED_TRACE(testing::Message() << "n " << n << " nrhs " << nrhs);
    Padded a = conditioned_matrix(n, n + 2, rng);
    const Padded a0 = a;
    // nrhs columns of ldb rows; the row below the n used ones stays NaN.
    std::vector<double> bv(static_cast<std::size_t>(ldb) * nrhs, NAN);
    std::vector<double> x_true(static_cast<std::size_t>(n) * nrhs);
    for (int k = 0; k < nrhs; ++k) {
      for (int i = 0; i < n; ++i) x_true[k * n + i] = rng.uniform(-5.0, 5.0);
      for (int i = 0; i < n; ++i) {
        double s = 0.0;
        for (int j = 0; j < n; ++j) s += a0.v[j * a0.ld + i] * x_true[k * n + j];
        bv[k * ldb + i] = s;
      }
    }
    const std::vector<double> b0 = bv;
    std::vector<int> ipvt(n, -1);
    int info = -1;
    const std::string out =
        capture([&] { dgefs(a.v.data(), a.ld, n, bv.data(), ldb, nrhs, ipvt.data(), &info); });
    ASSERT_EQ(info, 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(ipvt[n - 1], n);
    for (int p : ipvt) EXPECT_TRUE(p >= 1 && p <= n);
    EXPECT_TRUE(a.padding_untouched());
    for (int k = 0; k < nrhs; ++k) {
      EXPECT_TRUE(std::isnan(bv[k * ldb + n])) << "padding of column " << k;
      double r = 0.0, bnorm = 0.0, e = 0.0, xnorm = 0.0;
      for (int i = 0; i < n; ++i) {
        double s = 0.0;
        for (int j = 0; j < n; ++j) s += a0.v[j * a0.ld + i] * bv[k * ldb + j];
        r = std::max(r, std::fabs(s - b0[k * ldb + i]));
        bnorm = std::max(bnorm, std::fabs(b0[k * ldb + i]));
        e = std::max(e, std::fabs(bv[k * ldb + i] - x_true[k * n + i]));
        xnorm = std::max(xnorm, std::fabs(x_true[k * n + i]));
      }
      EXPECT_LE(r, 1e-10 * bnorm) << "column " << k;
      EXPECT_LE(e, 1e-10 * xnorm) << "column " << k;
    }
  }
}

TEST(DenseSolver, InverseTimesMatrixIsIdentity) {
  skyweave::synth::SeededRandom rng(7);
  for (int n = 1; n <= 40; ++n) {
    SCOPED_TRACE(testing::Message() << "n " << n);
    Padded a = conditioned_matrix(n, n + 1, rng);
    const Padded a0 = a;
    std::vector<int> ipvt(n);
    std::vector<double> work(n, NAN);
    int info = -1;
    dgefa(a.v.data(), a.ld, n, ipvt.data(), &info);
    ASSERT_EQ(info, 0);
    EXPECT_EQ(capture([&] { dgei(a.v.data(), a.ld, n, ipvt.data(), work.data()); }), "");
    EXPECT_TRUE(a.padding_untouched());
    double worst = 0.0;
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        double s = 0.0;
        for (int k = 0; k < n; ++k) s += a0.v[k * a0.ld + i] * a.v[j * a.ld + k];
        worst = std::max(worst, std::fabs(s - (i == j ? 1.0 : 0.0)));
      }
    }
    EXPECT_LE(worst, 1e-10);
  }
}

TEST(DenseSolver, SmallCasesOfPivotingAndInverse) {
  // Rows (0, 1) and (1, 0), b = (2, 3): a pivot exchange, x = (3, 2).
  std::vector<double> a = {0.0, 1.0, 1.0, 0.0};
  std::vector<double> b = {2.0, 3.0};
  std::vector<int> ipvt(2);
  int info = -1;
  dgefa(a.data(), 2, 2, ipvt.data(), &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(ipvt, (std::vector<int>{2, 2}));
  dgesld(a.data(), 2, 2, ipvt.data(), b.data());
  EXPECT_EQ(b, (std::vector<double>{3.0, 2.0}));

  // diag(2, 4) inverts to diag(0.5, 0.25).
  std::vector<double> d = {2.0, 0.0, 0.0, 4.0};
  std::vector<double> work(2);
  dgefa(d.data(), 2, 2, ipvt.data(), &info);
  ASSERT_EQ(info, 0);
  dgei(d.data(), 2, 2, ipvt.data(), work.data());
  EXPECT_EQ(d, (std::vector<double>{0.5, 0.0, 0.0, 0.25}));

  // A permutation matrix inverts to its transpose (columns (0,0,1), (1,0,0), (0,1,0)).
  std::vector<double> p = {0, 0, 1, 1, 0, 0, 0, 1, 0};
  std::vector<double> pt = {0, 1, 0, 0, 0, 1, 1, 0, 0};
  std::vector<int> ipvt3(3);
  std::vector<double> work3(3);
  dgefa(p.data(), 3, 3, ipvt3.data(), &info);
  ASSERT_EQ(info, 0);
  dgei(p.data(), 3, 3, ipvt3.data(), work3.data());
  EXPECT_EQ(p, pt);
}

TEST(DenseSolver, SingularMatricesAreReportedByInfo) {
  // Zero last column: info = n; dgefs leaves b untouched and prints nothing.
  std::vector<double> a = {1.0, 2.0, 3.0, 4.0, 5.0, 7.0, 0.0, 0.0, 0.0};
  std::vector<double> b = {1.0, 2.0, 3.0, NAN, 4.0, 5.0, 6.0, NAN};
  const std::vector<double> b0 = b;
  std::vector<int> ipvt(3);
  int info = -1;
  EXPECT_EQ(capture([&] { dgefs(a.data(), 3, 3, b.data(), 4, 2, ipvt.data(), &info); }), "");
  EXPECT_EQ(info, 3);
  EXPECT_EQ(0, std::memcmp(b.data(), b0.data(), b.size() * sizeof(double)));

  // A zero pivot in the middle (second column a multiple of the first) is
  // recorded as that step; the last step is not singular here.
  std::vector<double> m = {1.0, 2.0, 4.0, 2.0, 4.0, 8.0, 0.0, 1.0, 5.0};
  EXPECT_EQ(capture([&] { dgefa(m.data(), 3, 3, ipvt.data(), &info); }), "");
  EXPECT_EQ(info, 2);
  EXPECT_EQ(ipvt[2], 3);

  // Nothing to factorise.
  dgefa(nullptr, 1, 0, nullptr, &info);
  EXPECT_EQ(info, 0);
}

TEST(DenseSolver, ZeroDiagonalIsReportedAndTheRunGoesOn) {
  // Upper factor with an exact zero at (2, 2); no pivoting recorded.
  std::vector<double> a = {1.0, 0.0, 1.0, 0.0};
  std::vector<int> ipvt = {1, 2};
  std::vector<double> b = {1.0, 2.0};
  EXPECT_EQ(capture([&] { dgesld(a.data(), 2, 2, ipvt.data(), b.data()); }),
            framed_report("DGESLD"));
  EXPECT_EQ(b, (std::vector<double>{1.0, 2.0}));  // stopped before any division

  std::vector<double> work(2);
  EXPECT_EQ(capture([&] { dgei(a.data(), 2, 2, ipvt.data(), work.data()); }),
            framed_report("DGEI"));
  EXPECT_EQ(a[0], 1.0);  // step 1 inverted (1/1), step 2 stopped
}
