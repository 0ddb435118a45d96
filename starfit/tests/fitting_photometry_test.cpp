// Monte-Carlo photometry of the fitting engine at its default thresholds:
// for isolated sources in several geometries and depths, the scatter and
// bias of flux and position against the Cramer-Rao bound of the pixels
// the fit uses, the pull widths of the reported uncertainties, the share
// of converged fits, and for an elongated PRF the position covariance and
// the reported cross term.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "starfit/fitting.h"
#include "starfit/point_source.h"
#include "starfit/run_state.h"
#include "starfit/tests/fit_harness_test.h"
#include "starfit/twoplane_transformation.h"

namespace {

using namespace starfit;
using starfit_test::Bound;
using starfit_test::FitResult;
using starfit_test::SceneSpec;
using starfit_test::TrueSource;

constexpr double kCentre = 32.5;

struct Row {
  std::string name;
  SceneSpec spec;
  int fit_x;
  double snr;
  bool elongated;
  int realisations;
};

// The position uncertainties and covariance by the formula the mended
// one replaced: the per-sample derivative images scaled by the squared
// pixel ratios and turned by the frames' rotation, and the cross term's
// opposite sign.
struct Specified {
  // x and y are standard deviations, but xy is a signed covariance and not its root.
  double x, y, xy;
};
Specified specified_uncertainties(const PointSource& s, const Fitting& fit,
                                  TwoPlane_Transformation& g) {
  const double rx2 = g.PixelRatioX() * g.PixelRatioX(), ry2 = g.PixelRatioY() * g.PixelRatioY();
  double xx = 0, yy = 0, xy = 0, ff = 0, xf = 0, yf = 0;
  for (int i = 0; i < N_Images; ++i) {
    const TwoPlaneRecord& r = *g.SlotRecord(i);
    // c and sn are the cosine and sine of the difference between the two rotation angles. Equal
    // angles give 1 and 0, and the x and y derivatives then do not mix.
    const double c = r.cos_rot1 * r.cos_rot2 + r.sin_rot1 * r.sin_rot2;
    const double sn = r.sin_rot1 * r.cos_rot2 - r.cos_rot1 * r.sin_rot2;
    // The frames' images lie one after another in a single array, AreaSize samples each, so frame
    // 2 of a 25-pixel area starts at sample 50.
    const size_t base = static_cast<size_t>(i) * s.AreaSize();
    for (int p = 0; p < s.AreaSize(); ++p) {
      const int j = s.Map(i)[p];
      // The map leads from an area pixel to its entry in the slot's variance list; a negative
      // value has no entry there and must be skipped before var[j] is read.
      if (j < 0) continue;
      const double dx = s.PSImageXDerivative[base + p], dy = s.PSImageYDerivative[base + p];
      const double I = dx * c * rx2 + dy * sn * ry2, J = -dx * sn * rx2 + dy * c * ry2;
      const double M = s.PSImage[base + p], v = fit.slots[i].var[j];
      xx += I * I / v, yy += J * J / v, xy += I * J / v, ff += M * M / v, xf += I * M / v,
          yf += J * M / v;
    }
  }
  const double F = s.flux;
  // These factors turn the sums into those of the derivatives F*I, F*J and M/F. The mixed sums xf
  // and yf need no factor, because F cancels in (F*I)*(M/F).
  xx *= F * F, yy *= F * F, xy *= F * F, ff /= F * F;
  // Determinant of the symmetric 3 x 3 matrix over x, y and flux. The flux row stays in, so the
  // position uncertainties below include the cost of fitting the flux as well.
  const double D = xx * yy * ff - xx * yf * yf - ff * xy * xy + 2 * xy * xf * yf - yy * xf * xf;
  // The first two terms are roots of the diagonal of the inverse matrix. The third has the size of
  // the inverse's x-y element but the opposite sign, which check() relies on when it expects a
  // negative ratio.
  return {std::sqrt((yy * ff - yf * yf) / D), std::sqrt((xx * ff - xf * xf) / D),
          (xy * ff - xf * yf) / D};
}

// Sums of one row's realisations.
struct Tally {
  // n counts the fits added to the sums and divides them later; good counts converged fits and is
  // held against the number of realisations. The two can differ, since a fit may be usable without
  // having converged.
  int n = 0, good = 0;
  double evaluations = 0;
  double ef = 0, ef2 = 0, ex = 0, ex2 = 0, ey = 0, ey2 = 0, exy = 0;
  double pf2 = 0, px2 = 0, py2 = 0;
  double bf2 = 0, bx2 = 0, by2 = 0, bxy = 0, rxy = 0;
  double sx2 = 0, sy2 = 0, sxy = 0;  // by the replaced formula

  void add(const PointSource& s, const TrueSource& t, const Bound& b, const Specified& old) {
    ++n;
    const double df = s.flux - t.flux, dx = s.position.x - t.x, dy = s.position.y - t.y;
    ef += df, ef2 += df * df, ex += dx, ex2 += dx * dx, ey += dy, ey2 += dy * dy, exy += dx * dy;
    // After a fit previous_flux and previous_position hold the reported uncertainties, so these
    // are squared pulls: an error of 0.02 with an uncertainty of 0.01 adds 4. Correct
    // uncertainties bring the mean to 1.
    pf2 += df * df / (s.previous_flux * s.previous_flux);
    px2 += dx * dx / (s.previous_position.x * s.previous_position.x);
    py2 += dy * dy / (s.previous_position.y * s.previous_position.y);
    bf2 += b.f * b.f, bx2 += b.x * b.x, by2 += b.y * b.y, bxy += b.xy;
    // cross_uncertainty is a root that keeps the covariance's sign, so the product with its
    // absolute value restores the covariance: -0.2 gives -0.04, where a plain square would lose
    // the sign.
    rxy += s.cross_uncertainty * std::fabs(s.cross_uncertainty);
    sx2 += dx * dx / (old.x * old.x);
    sy2 += dy * dy / (old.y * old.y);
    sxy += old.xy;
  }
  static double spread(double sum, double sum2, int n) {
    // Standard deviation about the mean, dividing by n. Errors of 1 and 3 give sums 4 and 10, so
    // sqrt(5 - 4) = 1; a common bias drops out here and is checked separately.
    return std::sqrt(sum2 / n - (sum / n) * (sum / n));
  }
};

class Photometry : public starfit_test::HarnessTest {
 protected:
  Tally run_row(const Row& row) {
    const std::vector<double> samples = row.elongated
                                            ? starfit_test::gaussian_prf(81, 5, 2.0, 0.5, -30.0)
                                            : starfit_test::gaussian_prf(81, 5, 2.0);
    set_up({}, {}, row.spec, row.fit_x, samples);
    // The generator is seeded anew for each row, so a row's numbers repeat and do not depend on
    // the rows run before it.
    skyweave::synth::SeededRandom random(1234);
    // Offsets scale with the pixel ratio. At ratio 2 the source lies within 1.0 of the centre on
    // each axis and the start within 0.6 of the source.
    const double r = row.spec.pixel_ratio;
    Tally tally;
    for (int k = 0; k < row.realisations; ++k) {
      TrueSource t{kCentre + random.uniform(-0.5, 0.5) * r, kCentre + random.uniform(-0.5, 0.5) * r,
                   1.0};
      // The flux that gives the wanted signal-to-noise is worked out from the source's position,
      // so it is filled in after the position is drawn.
      t.flux = flux_for(row.snr, t);
      const TwoDPoint start{t.x + random.uniform(-0.3, 0.3) * r,
                            t.y + random.uniform(-0.3, 0.3) * r};
      const Bound bound = starfit_test::cramer_rao(*scene, *prf, t, start, 1.0, false);
      const starfit_test::FramePixels pixels = scene->render(*prf, {t}, 1.0, random);
      PointSource* head = nullptr;
      const FitResult result = run_on(pixels, {start}, &head);
      tally.evaluations += result.evaluations;
      if ((result.status == 1 || result.status == 2) && result.n_ps == 1) ++tally.good;
      // A fit that split the source is left out, as the head of its chain would then carry just
      // part of the flux. An unconverged single fit stays in, so the scatter is not flattered by
      // dropping it.
      if (result.fitted && result.n_ps == 1) {
        tally.add(*head, t, bound, specified_uncertainties(*head, *fit, scene->geometry()));
      }
      head->DeleteAll();
    }
    // All rows run inside one test body, so the fixture is rebuilt by hand to give the next row a
    // fresh set-up. The tally holds plain sums and survives this.
    TearDown();
    SetUp();
    return tally;
  }

  void check(const Row& row, const Tally& t) {
    SCOPED_TRACE(row.name);
    const int n = t.n;
    // The bound changes with the position inside a pixel, so the scatter is compared with the root
    // mean square of the bounds over the same realisations.
    const double bf = std::sqrt(t.bf2 / n), bx = std::sqrt(t.bx2 / n), by = std::sqrt(t.by2 / n);
    const double sf = Tally::spread(t.ef, t.ef2, n), sx = Tally::spread(t.ex, t.ex2, n);
    const double sy = Tally::spread(t.ey, t.ey2, n);
    std::printf(
        "%-28s converged %5.1f%%  scatter/bound F %.3f x %.3f y %.3f  bias/bound F %+.3f x %+.3f "
        "y %+.3f  pulls F %.3f x %.3f y %.3f  evaluations %.0f\n",
        row.name.c_str(), 100.0 * t.good / row.realisations, sf / bf, sx / bx, sy / by,
        t.ef / n / bf, t.ex / n / bx, t.ey / n / by, std::sqrt(t.pf2 / n), std::sqrt(t.px2 / n),
        std::sqrt(t.py2 / n), t.evaluations / row.realisations);
    // At 500 realisations this allows 10 fits that fail to converge or that split.
    EXPECT_GE(t.good, 0.98 * row.realisations);
    // With 500 realisations a measured standard deviation is itself uncertain by about
    // 1/sqrt(1000), or 3%, so 0.1 leaves roughly three times that.
    EXPECT_NEAR(sf / bf, 1.0, 0.1);
    EXPECT_NEAR(sx / bx, 1.0, 0.1);
    EXPECT_NEAR(sy / by, 1.0, 0.1);
    // The mean of 500 errors scatters by about 0.045 of a single error's spread, so a limit of
    // 0.15 is a little over three times the expected noise.
    EXPECT_LT(std::fabs(t.ef / n), 0.15 * bf);
    EXPECT_LT(std::fabs(t.ex / n), 0.15 * bx);
    EXPECT_LT(std::fabs(t.ey / n), 0.15 * by);
    EXPECT_NEAR(std::sqrt(t.pf2 / n), 1.0, 0.1);
    EXPECT_NEAR(std::sqrt(t.px2 / n), 1.0, 0.1);
    EXPECT_NEAR(std::sqrt(t.py2 / n), 1.0, 0.1);
    // The replaced formula's pulls (and, below, its covariance) miss.
    const double old_px = std::sqrt(t.sx2 / n), old_py = std::sqrt(t.sy2 / n);
    std::printf("%-28s replaced formula: pulls x %.3f y %.3f\n", row.name.c_str(), old_px, old_py);
    // It is enough for one axis to be off by more than 0.1; the other may come out right.
    EXPECT_GT(std::fmax(std::fabs(old_px - 1.0), std::fabs(old_py - 1.0)), 0.1);
    // A round PRF has next to no covariance, and dividing by it would give a meaningless ratio.
    if (row.elongated) {
      const double cov = t.bxy / n;
      std::printf("%-28s replaced formula: covariance/bound %.3f\n", row.name.c_str(),
                  t.sxy / n / cov);
      EXPECT_LT(t.sxy / n / cov, 0.0);
      std::printf("%-28s covariance/bound measured %.3f reported %.3f, correlation %.3f\n",
                  row.name.c_str(), t.exy / n / cov, t.rxy / n / cov, cov / (bx * by));
      // A covariance is measured less sharply than a spread, hence 0.2 here against 0.1 above.
      EXPECT_NEAR(t.exy / n / cov, 1.0, 0.2);
      EXPECT_NEAR(t.rxy / n / cov, 1.0, 0.2);
    }
  }
};

TEST_F(Photometry, ReachesTheBoundAtTheDefaultThresholds) {
  SceneSpec plain;
  SceneSpec turned;
  turned.pixel_ratio = 2.0;
  turned.rotation = 30.0;
  turned.sip_order = 2;
  SceneSpec depth2 = plain, depth8 = plain, depth20 = plain;
  depth2.depth = 2;
  depth8.depth = 8;
  depth20.depth = 20;
  // The elongated row has twice the realisations because its covariance is checked too. Together
  // the rows make 4500 fits.
  const std::vector<Row> rows = {
      {"depth 5, SNR 30", plain, 5, 30, false, 500},
      {"depth 5, SNR 100", plain, 5, 100, false, 500},
      {"depth 5, SNR 300", plain, 5, 300, false, 500},
      {"ratio 2, 30 deg, SIP 2", turned, 5, 100, false, 500},
      {"elongated, ratio 2, 30 deg", turned, 5, 100, true, 1000},
      {"depth 2, SNR 100", depth2, 5, 100, false, 500},
      {"depth 8, SNR 100", depth8, 5, 100, false, 500},
      {"depth 20, FitX 9, SNR 100", depth20, 9, 100, false, 500},
  };
  for (const Row& row : rows) check(row, run_row(row));
}

}  // namespace
