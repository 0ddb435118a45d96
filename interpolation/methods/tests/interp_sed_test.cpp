// Spectral-mode cubic regridding: the auxiliary frame's WCS and the grid
// rescaled along the slit, both passes on a synthetic slit-spectrum frame
// (CTYPE1 'ANGLE', CTYPE2 'WAVELEN'), the reuse or renewal of the output
// arrays, blank pixels and the failure paths.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "interpolation/methods/method_geometry.h"
#include "interpolation/methods/tesswarp_methods.h"
#include "support/geometry/grf_spectral.h"
#include "support/polygon/nanvalue.h"
#include "support/polygon/overlap.h"
#include "synth/fits_frames.h"

namespace {

using skyweave::synth::fits_card;
using skyweave::synth::FrameDescription;

const double kNaN = nanvalue_blank_double();

// Scales that the auxiliary header's "%20.8f" values hold exactly.
constexpr double kCdelt1 = 0.0005;  // [deg/px] along the slit
constexpr double kCdelt2 = 0.02;    // wavelength per pixel
constexpr double kLambda0 = 7.5;    // wavelength at the reference row

using skyweave::WcsPtr;

// The spectral grid of the tests: 64 x 6 pixels, CRVAL1 0 at CRPIX1 32.5.
WcsPtr spectral_grid(int naxis1 = 64) {
  return grf_sed_wcs(0.0, kLambda0, kCdelt1, kCdelt2, 0.5 * naxis1 + 0.5, 3.5, naxis1, 6, 0.0, 2000,
                     2000.0);
}

// A slit-spectrum frame of nx x 6 pixels whose CRVAL1 is its offset along
// the slit, shift grid pixels (the spectral pair subtracts it: the frame
// lies shift columns before the grid's reference column); its header holds
// CDELT1/2 and CROTA2.
std::string spectral_header(int nx, double shift) {
  FrameDescription f;
  f.nx = nx;
  f.ny = 6;
  f.form = skyweave::synth::LinearForm::kCdeltCrota;
  f.ra = shift * kCdelt1;
  f.dec = kLambda0;
  f.cdelt1 = kCdelt1;
  f.cdelt2 = kCdelt2;
  f.crpix1 = 0.5 * nx + 0.5;
  f.crpix2 = 3.5;
  f.extra_cards = {fits_card("CTYPE1", std::string("ANGLE")),
                   fits_card("CTYPE2", std::string("WAVELEN"))};
  f.omit_keywords = {"CTYPE1", "CTYPE2"};
  return skyweave::synth::frame_header_string(f);
}

// The sub-image of a frame: GRF pixels whose squares the frame's area
// covers, from its two corners (edges at whole pixels round exactly).
bool tight_box(const TwoPlaneRecord* rec, int nx, int ny, RegridOptions* o) {
  double x0, y0, x1, y1;
  if (plane1_to_plane2_transform(0.5, 0.5, &x0, &y0, rec) > 1 ||
      plane1_to_plane2_transform(nx + 0.5, ny + 0.5, &x1, &y1, rec) > 1)
    return false;
  auto clamp = [](double v, int n) { return std::fmin(std::fmax(v, 0.5), n + 0.5); };
  const long ox = std::lround(clamp(std::fmin(x0, x1), rec->nx[1]) - 0.5);
  const long ex = std::lround(clamp(std::fmax(x0, x1), rec->nx[1]) - 0.5);
  const long oy = std::lround(clamp(std::fmin(y0, y1), rec->ny[1]) - 0.5);
  const long ey = std::lround(clamp(std::fmax(y0, y1), rec->ny[1]) - 0.5);
  o->offset_x = static_cast<double>(ox);
  o->offset_y = static_cast<double>(oy);
  o->image_x = static_cast<int>(ex - ox);
  o->image_y = static_cast<int>(ey - oy);
  o->edge_x.clear();
  o->edge_y.clear();
  for (int i = 0; i <= o->image_x; ++i) o->edge_x.push_back(i + ox + 0.5);
  for (int j = 0; j <= o->image_y; ++j) o->edge_y.push_back(j + oy + 0.5);
  return true;
}

// Area overlap (the driver's method 1): mean of the input under each output
// pixel's quadrilateral, coverage = area * rx * ry.
void area_overlap(const RegridOptions* o, const ModuleStatus*, const RegridFrame* f,
                  const TwoPlaneRecord* rec, const double* img, const double* unc, double* out,
                  double* out_unc, double* covg) {
  double rx, ry;
  interp_pixel_ratios(rec, &rx, &ry);
  for (int j = 0; j < o->image_y; ++j)
    for (int i = 0; i < o->image_x; ++i) {
      const double X[4] = {o->edge_x[i], o->edge_x[i + 1], o->edge_x[i + 1], o->edge_x[i]};
      const double Y[4] = {o->edge_y[j], o->edge_y[j], o->edge_y[j + 1], o->edge_y[j + 1]};
      double x[4], y[4];
      bool ok = true;
      for (int c = 0; c < 4; ++c) {
        ok = ok && plane2_to_plane1_transform(X[c], Y[c], &x[c], &y[c], rec) <= 1;
        x[c] -= 0.5;
        y[c] -= 0.5;
      }
      if (!ok) continue;
      double S = 0, Su = 0, A = 0, Au = 0;
      if (unc != nullptr)
        integrate_two_quad(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3], img, unc, &S, &Su, f->nx,
                           f->ny, &A, &Au);
      else
        S = integrate_quad(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3], img, f->nx, f->ny, &A);
      const std::size_t k = static_cast<std::size_t>(j) * o->image_x + i;
      covg[k] = A * rx * ry;
      out[k] = ((S == 0 && A == 0) || std::isnan(S)) ? kNaN : S / A;
      if (unc != nullptr) out_unc[k] = ((Su == 0 && Au == 0) || std::isnan(Su)) ? kNaN : Su / Au;
    }
}

// One frame of the spectral method with stand-ins for the driver: its
// pass-1 geometry (spectral two-plane pair, tight box), its method 1 and
// the geometry step of pass 2 (SED_wcs, Initialize_TwoPlane, tight box).
struct SedRun {
  std::string header;
  WcsPtr grf_as_read;
  WorldCoor* grf = nullptr;  // the record the method may replace
  TwoPlaneRecord plane{};
  RegridOptions opts{};
  RegridFrame sizes{};
  std::vector<double> out, out_unc, covg, bad;
  ModuleStatus status{0, 0};
  int pass1_calls = 0, pass1_fineres = -1;
  int pass1_x = 0, pass1_y = 0;  // pass-1 sub-image
  int geometry_code = 0;         // status the pass-2 geometry sets instead

  SedRun(int nx, double shift, int grf_nx = 64) : header(spectral_header(nx, shift)) {
    grf_as_read = spectral_grid(grf_nx);
    grf = grf_as_read.get();
    opts.interp_method = 4;
    opts.sed = 1;
    opts.alpha = -0.5;
    opts.ratio_1 = 1.0f;
    opts.debug_x = opts.debug_y = -1;
    sizes.nx = nx;
    sizes.ny = 6;
    ::testing::internal::CaptureStdout();
    const int set_up = Initialize_TwoPlane_SED(&plane, header.c_str(), grf);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(set_up, 0);
    EXPECT_TRUE(tight_box(&plane, nx, 6, &opts));
    pass1_x = opts.image_x;
    pass1_y = opts.image_y;
  }
  SedRun(const SedRun&) = delete;
  SedRun& operator=(const SedRun&) = delete;
  ~SedRun() {
    Release_TwoPlane(&plane);
    const WcsPtr replacement(grf != grf_as_read.get() ? grf : nullptr);
  }

  // The driver's pre-fill for method 4 at the pass-1 size.
  void prefill(bool with_unc) {
    const std::size_t n = static_cast<std::size_t>(opts.image_x) * opts.image_y;
    const double fill = opts.conserve_flux ? 0.0 : kNaN;
    out.assign(n, fill);
    out_unc.assign(with_unc ? n : 0, fill);
    covg.assign(n, 0.0);
    bad.assign(n, 0.0);
    opts.unc_present = with_unc ? 1 : 0;
  }

  SedPassSteps steps() {
    SedPassSteps s;
    s.interp_1 = [this](const RegridOptions* o, const ModuleStatus* st, const RegridFrame* f,
                        const TwoPlaneRecord* r, const double* img, const double* u, double* ou,
                        double* ouu, double* c) {
      ++pass1_calls;
      pass1_fineres = o->fineres;
      area_overlap(o, st, f, r, img, u, ou, ouu, c);
    };
    s.geometry = [this](RegridOptions* o, TwoPlaneRecord* rec, WorldCoor** g, ModuleStatus* st) {
      EXPECT_EQ(o->sed_second_pass, 1);
      if (geometry_code != 0) {
        st->code = geometry_code;
        return;
      }
      const WcsPtr aux = SED_wcs(o, g, header.data(), st->verbose, st);
      if (!aux) return;
      if (Initialize_TwoPlane(rec, aux.get(), *g) != 0 ||
          !tight_box(rec, static_cast<int>(aux->nxpix), static_cast<int>(aux->nypix), o))
        st->code = 0x130008;
    };
    return s;
  }

  // Runs the method on image (and unc when not empty); trace kept out of
  // the test log, or returned when verbose.
  std::string run(const std::vector<double>& image, const std::vector<double>& unc = {},
                  int verbose = 0) {
    status.verbose = verbose;
    ::testing::internal::CaptureStdout();
    do_interp_sed(&opts, &status, &plane, &sizes, image.data(), unc.empty() ? nullptr : unc.data(),
                  &out, &out_unc, &covg, &bad, &grf, steps());
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
  }

  double out_at(int i, int j) const { return out[static_cast<std::size_t>(j) * opts.image_x + i]; }
  double covg_at(int i, int j) const {
    return covg[static_cast<std::size_t>(j) * opts.image_x + i];
  }
};

// Frame values: each wavelength row its own quadratic along the slit.
double profile(double x, int j) { return 3.0 + j + 0.4 * x - 0.015 * x * x; }
std::vector<double> quadratic_frame(int nx) {
  std::vector<double> v(static_cast<std::size_t>(nx) * 6);
  for (int j = 0; j < 6; ++j)
    for (int i = 0; i < nx; ++i) v[static_cast<std::size_t>(j) * nx + i] = profile(i + 1.0, j);
  return v;
}

TEST(SedGridWcs, IsTheSpectralGridAsGiven) {
  const WcsPtr g = spectral_grid();
  ASSERT_TRUE(g);
  EXPECT_STREQ(g->ptype, "SED");
  EXPECT_DOUBLE_EQ(g->xinc, kCdelt1);
  EXPECT_DOUBLE_EQ(g->yinc, kCdelt2);
  EXPECT_DOUBLE_EQ(g->xrefpix, 32.5);
  EXPECT_DOUBLE_EQ(g->yref, kLambda0);
  EXPECT_EQ(g->nxpix, 64.0);
  EXPECT_EQ(g->nypix, 6.0);
}

// The rescaled grid and the auxiliary frame for the sizes and ratios the
// spectral mode takes, on the pass-1 window of a frame shifted 5 pixels.
TEST(SedWcs, RescalesAxisOneOnly) {
  struct Case {
    const char* name;
    float psize, ratio;
    double cdelt1;  // of the rescaled grid
    int naxis1;
    double crpix1;
  };
  const Case cases[] = {
      {"neither", 0.0f, 1.0f, kCdelt1, 64, 32.5},
      {"RATIO_1 2", 0.0f, 2.0f, kCdelt1 / 2, 128, 64.5},
      {"PSIZE_1 twice CDELT1", static_cast<float>(2 * kCdelt1), 1.0f, 2 * kCdelt1, 32, 16.5},
      {"both: the ratio wins", static_cast<float>(2 * kCdelt1), 4.0f, kCdelt1 / 4, 256, 128.5},
      {"RATIO_1 3", 0.0f, 3.0f, kCdelt1 / 3, 192, 96.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SedRun r(20, 5.0);
    r.opts.psize_1 = c.psize;
    r.opts.ratio_1 = c.ratio;
    WorldCoor* as_read = r.grf;
    ModuleStatus st{0, 0};
    const WcsPtr aux = SED_wcs(&r.opts, &r.grf, r.header.data(), 0, &st);
    ASSERT_EQ(st.code, 0);
    ASSERT_TRUE(aux);
    ASSERT_NE(r.grf, as_read);
    EXPECT_EQ(as_read->nxpix, 64.0);  // the record as read is kept intact
    // PSIZE_1 is held as a float.
    EXPECT_NEAR(r.grf->xinc / c.cdelt1, 1.0, 1e-7);
    EXPECT_EQ(r.grf->nxpix, c.naxis1);
    EXPECT_NEAR(r.grf->xrefpix, c.crpix1, 1e-5);
    EXPECT_EQ(r.grf->nypix, 6.0);
    EXPECT_DOUBLE_EQ(r.grf->yinc, kCdelt2);
    EXPECT_DOUBLE_EQ(r.grf->yrefpix, 3.5);
    EXPECT_DOUBLE_EQ(r.grf->xref, 0.0);
    EXPECT_DOUBLE_EQ(r.grf->yref, kLambda0);
    EXPECT_STREQ(r.grf->ptype, "SED");
    // The auxiliary frame: the grid's window at OffsetX 17 (the frame's
    // reference value already applied by pass 1).
    EXPECT_EQ(r.opts.offset_x, 17.0);
    EXPECT_EQ(aux->nxpix, 20.0);
    EXPECT_EQ(aux->nypix, 6.0);
    EXPECT_DOUBLE_EQ(aux->xrefpix, 32.5 - 17);
    EXPECT_DOUBLE_EQ(aux->yrefpix, 3.5);
    EXPECT_EQ(aux->xref, 0.0);
    EXPECT_EQ(aux->yref, kLambda0);
    EXPECT_DOUBLE_EQ(aux->xinc, kCdelt1);
    EXPECT_STREQ(aux->ptype, "E");
    EXPECT_EQ(r.header.find("CROTA2  =           0.00000000"), r.header.find("CROTA2"));
    EXPECT_NE(r.header.find("NAXIS1  =                   20"), std::string::npos);
  }
}

TEST(SedWcs, RescaledSizeThatIsNotPositiveIsRejected) {
  struct Case {
    const char* name;
    float psize, ratio;
  };
  const Case cases[] = {
      {"PSIZE_1 of the opposite sign", static_cast<float>(-kCdelt1), 1.0f},
      {"PSIZE_1 far larger than the grid", 1.0f, 1.0f},
      {"RATIO_1 0", 0.0f, 0.0f},
      {"RATIO_1 negative", 0.0f, -2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SedRun r(20, 5.0);
    r.opts.psize_1 = c.psize;
    r.opts.ratio_1 = c.ratio;
    WorldCoor* as_read = r.grf;
    ModuleStatus st{0, 0};
    ::testing::internal::CaptureStdout();
    const WcsPtr aux = SED_wcs(&r.opts, &r.grf, r.header.data(), 0, &st);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(aux, nullptr);
    EXPECT_EQ(st.code, 0x13001A);
    EXPECT_EQ(r.grf, as_read);
  }
}

TEST(SedWcs, HeaderFailuresStopWithTheirCode) {
  struct Case {
    const char* name;
    const char* drop;  // keyword removed from the header
    const char* message;
  };
  const Case cases[] = {
      {"no CRVAL1", "CRVAL1", "geom_trans: couldn't replace keyword CRVAL1\n"},
      {"no CROTA2", "CROTA2", "geom_trans: couldn't replace keyword CROTA2\n"},
      {"no CDELT2", "CDELT2", "geom_trans: couldn't replace keyword CDELT2\n"},
      {"no NAXIS2", "NAXIS2", "geom_trans: couldn't replace  keyword NAXIS2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SedRun r(20, 5.0);
    const std::size_t at = r.header.find(std::string(c.drop) + " ");
    ASSERT_EQ(at % 80, 0u);
    r.header.replace(at, 8, "COMMENT ");
    WorldCoor* as_read = r.grf;
    ModuleStatus st{0, 0};
    ::testing::internal::CaptureStdout();
    const WcsPtr aux = SED_wcs(&r.opts, &r.grf, r.header.data(), 0, &st);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.message);
    EXPECT_EQ(aux, nullptr);
    EXPECT_EQ(st.code, 0x130009);
    EXPECT_EQ(r.grf, as_read);
  }
  SedRun r(20, 5.0);
  ModuleStatus inherited{0x140011, 0};
  WorldCoor* as_read = r.grf;
  EXPECT_EQ(SED_wcs(&r.opts, &r.grf, r.header.data(), 0, &inherited), nullptr);
  EXPECT_EQ(inherited.code, 0x140011);
  EXPECT_EQ(r.grf, as_read);
}

TEST(SedWcs, VerboseTrace) {
  SedRun r(20, 5.0);
  r.opts.ratio_1 = 2.0f;
  ModuleStatus st{0, 1};
  ::testing::internal::CaptureStdout();
  const WcsPtr aux = SED_wcs(&r.opts, &r.grf, r.header.data(), 1, &st);
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(aux);
  const std::size_t cards = r.header.size() / 80;
  EXPECT_EQ(
      out.find("len j " + std::to_string(r.header.size()) + " " + std::to_string(cards) + "\n"),
      0u);
  EXPECT_NE(out.find("\n" + r.header.substr(0, 80) + "\n"), std::string::npos);
  EXPECT_NE(out.find("img in nx ny 20.000000 6.000000 \n"), std::string::npos);
  const std::string nnx = "nnx 128 nny 6 cdelt1 0.000500 crpix1 64.500000\n";
  EXPECT_NE(out.find(nnx + nnx + "ref in nx ny 64.000000 6.000000 \n"), std::string::npos);
  EXPECT_NE(out.find("ref in cdelt 1 2  0.000500 0.020000 \n"), std::string::npos);
  EXPECT_NE(out.find("ref out nx ny 128.000000 6.000000 \nref out cdelt 1 2 0.000250 0.020000 \n"),
            std::string::npos);
}

// Neither PSIZE_1 nor RATIO_1: the rescaled grid is the grid as read and
// the 4 x 1 kernel samples the auxiliary frame at its pixel centres, so
// pass 2 gives back the frame, placed by its slit offset, for offsets of
// either sign (a negative one is not turned around).
TEST(DoInterpSed, SameGridGivesBackTheFrame) {
  for (double shift : {0.0, 5.0, -9.0}) {
    SCOPED_TRACE(::testing::Message() << "slit offset " << shift << " px");
    SedRun r(20, shift);
    r.opts.fineres = 2;  // pass 1 never refines
    const std::vector<double> input = quadratic_frame(20);
    r.prefill(false);
    r.run(input);
    ASSERT_EQ(r.status.code, 0);
    EXPECT_EQ(r.pass1_calls, 1);
    EXPECT_EQ(r.pass1_fineres, 0);
    EXPECT_EQ(r.opts.fineres, 2);
    EXPECT_EQ(r.opts.sed_second_pass, 1);
    EXPECT_EQ(r.sizes.aux_nx, 20);
    EXPECT_EQ(r.sizes.aux_ny, 6);
    EXPECT_EQ(r.grf->nxpix, 64.0);
    EXPECT_DOUBLE_EQ(r.grf->xinc, kCdelt1);
    EXPECT_EQ(r.opts.offset_x, 22.0 - shift);
    ASSERT_EQ(r.opts.image_x, 20);
    ASSERT_EQ(r.opts.image_y, 6);
    EXPECT_EQ(r.out.size(), 120u);
    for (int j = 0; j < 6; ++j)
      for (int i = 0; i < 20; ++i) {
        EXPECT_NEAR(r.out_at(i, j), input[j * 20 + i], 1e-9) << i << ", " << j;
        EXPECT_NEAR(r.covg_at(i, j), 1.0, 1e-12) << i << ", " << j;
      }
  }
}

// RATIO_1 2: the output has twice the columns and the same rows; the one-row
// kernel reproduces each row's quadratic at the new centres away from the
// slit ends, and the flux of a smooth source is kept.
TEST(DoInterpSed, RatioTwoDoublesTheSamplingAlongTheSlit) {
  SedRun r(20, 5.0);
  r.opts.ratio_1 = 2.0f;
  const std::vector<double> input = quadratic_frame(20);
  r.prefill(false);
  r.run(input);
  ASSERT_EQ(r.status.code, 0);
  EXPECT_EQ(r.grf->nxpix, 128.0);
  EXPECT_EQ(r.opts.offset_x, 34.0);
  ASSERT_EQ(r.opts.image_x, 40);
  ASSERT_EQ(r.opts.image_y, 6);
  ASSERT_EQ(r.out.size(), 240u);  // larger than pass 1: made anew
  for (int j = 0; j < 6; ++j)
    for (int i = 0; i < 40; ++i) {
      const double x = 0.5 * i + 0.75;    // auxiliary-frame FITS x of the output centre
      if (x < 2.5 || x > 18.5) continue;  // the slit ends: below
      EXPECT_NEAR(r.out_at(i, j), profile(x, j), 1e-9) << i << ", " << j;
      EXPECT_NEAR(r.covg_at(i, j), 1.0, 1e-12);
    }
  // At the slit ends the weight of the points beyond them is missing (the
  // first column misses h(0.75) + h(1.75), the second h(1.25) < 0).
  const double a = -0.5;
  EXPECT_NEAR(r.covg_at(0, 0),
              1.0 - cubic_convolution_kernel(0.75, a) - cubic_convolution_kernel(1.75, a), 1e-12);
  EXPECT_NEAR(r.covg_at(1, 4), 1.0 - cubic_convolution_kernel(1.25, a), 1e-12);
  EXPECT_NEAR(r.covg_at(39, 2), r.covg_at(0, 2), 1e-12);

  // Flux: a Gaussian along the slit in each row, summed over the output and
  // scaled by the output pixel size, matches the input's sum.
  SedRun g(20, 5.0);
  g.opts.ratio_1 = 2.0f;
  std::vector<double> source(120);
  for (int j = 0; j < 6; ++j)
    for (int i = 0; i < 20; ++i)
      source[j * 20 + i] = (1.0 + j) * std::exp(-0.5 * std::pow((i + 1 - 10.3) / 2.0, 2));
  g.prefill(false);
  g.run(source);
  ASSERT_EQ(g.status.code, 0);
  for (int j = 0; j < 6; ++j) {
    double in = 0, out = 0;
    for (int i = 0; i < 20; ++i) in += source[j * 20 + i];
    for (int i = 0; i < 40; ++i) out += 0.5 * (std::isnan(g.out_at(i, j)) ? 0 : g.out_at(i, j));
    EXPECT_NEAR(out / in, 1.0, 2e-3) << "row " << j;
  }
}

// A coarser grid (PSIZE_1 twice CDELT1) makes the pass-2 sub-image smaller:
// the driver's arrays are used as they are, beyond the new size untouched.
TEST(DoInterpSed, SmallerSubImageReusesTheDriversArrays) {
  for (int with_unc : {0, 1}) {
    SCOPED_TRACE(with_unc ? "with uncertainties" : "without");
    SedRun r(20, 4.0);
    r.opts.psize_1 = static_cast<float>(2 * kCdelt1);
    r.prefill(with_unc != 0);
    for (std::size_t k = 60; k < 120; ++k) r.out[k] = r.covg[k] = 7.0;
    const std::vector<double>* before = &r.out;
    const double* data = r.out.data();
    std::vector<double> unc(120, 0.25);
    r.run(quadratic_frame(20), with_unc ? unc : std::vector<double>{});
    ASSERT_EQ(r.status.code, 0);
    ASSERT_EQ(r.opts.image_x * r.opts.image_y, 60);
    EXPECT_EQ(&r.out, before);
    EXPECT_EQ(r.out.data(), data);
    EXPECT_EQ(r.out.size(), 120u);
    for (std::size_t k = 60; k < 120; ++k) EXPECT_EQ(r.out[k], 7.0);
    EXPECT_EQ(r.out_unc.size(), with_unc ? 120u : 0u);
    if (with_unc) {
      for (int i = 2; i < 8; ++i) EXPECT_NEAR(r.out_unc[3 * 10 + i], 0.25, 1e-12);
    }
    for (int i = 2; i < 8; ++i) EXPECT_NEAR(r.covg_at(i, 3), 1.0, 1e-12);
  }
}

// A larger sub-image gets fresh arrays filled by the method-4 rule: NaN
// without flux conservation, 0 with it (the forward direction); coverage
// and bad coverage 0. Output pixels that pass 2 does not reach keep them.
TEST(DoInterpSed, LargerSubImageGetsFreshArraysFilledForMethodFour) {
  for (int forward : {0, 1}) {
    SCOPED_TRACE(forward ? "CONSERVE_FLUX" : "backward");
    SedRun r(20, 5.0);
    r.opts.ratio_1 = 2.0f;
    r.opts.conserve_flux = forward;
    r.prefill(true);
    const std::vector<double> input = quadratic_frame(20);
    std::vector<double> unc(120, 0.5);
    unc[3 * 20 + 10] = kNaN;  // a blank point only through its uncertainty
    r.run(input, unc);
    ASSERT_EQ(r.status.code, 0);
    ASSERT_EQ(r.out.size(), 240u);
    ASSERT_EQ(r.out_unc.size(), 240u);
    ASSERT_EQ(r.bad.size(), 240u);
    // Backward: the output centres next to the blank point are blank.
    // Forward: the blank point hands its weight to the bad coverage.
    const int i = 2 * 10 + 1;  // an output centre 0.25 px from the blank's
    if (forward) {
      EXPECT_GT(r.bad[3 * 40 + i], 0.0);
      EXPECT_EQ(r.bad[2 * 40 + i], 0.0);  // the next wavelength row is not touched
    } else {
      EXPECT_TRUE(std::isnan(r.out[3 * 40 + i]));
      EXPECT_EQ(r.covg[3 * 40 + i], 0.0);
      for (double b : r.bad) EXPECT_EQ(b, 0.0);  // never written backward
    }
    EXPECT_NEAR(r.out[2 * 40 + i], profile(0.5 * i + 0.75, 2), 1e-9);
    EXPECT_NEAR(r.out_unc[2 * 40 + i], 0.5, 1e-12);
  }
}

// Blank input pixels are blank after pass 1, hence blank points of pass 2:
// they blank the output pixels whose closest points they are (and, with
// MAX_BAD_PIXELS 0, those that examine them), in their own wavelength row
// only.
TEST(DoInterpSed, BlankPixelsStayInTheirRow) {
  struct Case {
    const char* name;
    int max_bad;
    std::vector<int> blank_columns;  // output columns of row 2 that are blank
  };
  // Input column 9 (0-based, library x 9 .. 10) holds the centres of output
  // columns 18 and 19 (library x 9.25, 9.75); it is a closest point of
  // columns 17 .. 20 and an examined other point of 15, 16, 21 and 22.
  const Case cases[] = {
      {"MAX_BAD_PIXELS 0", 0, {15, 16, 17, 18, 19, 20, 21, 22}},
      {"MAX_BAD_PIXELS 1", 1, {17, 18, 19, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SedRun r(20, 5.0);
    r.opts.ratio_1 = 2.0f;
    r.opts.max_bad_pixels = c.max_bad;
    std::vector<double> input = quadratic_frame(20);
    input[2 * 20 + 9] = kNaN;
    r.prefill(false);
    r.run(input);
    ASSERT_EQ(r.status.code, 0);
    for (int i = 6; i < 34; ++i) {
      bool blank = false;
      for (int b : c.blank_columns) blank = blank || b == i;
      EXPECT_EQ(std::isnan(r.out_at(i, 2)), blank) << "column " << i;
      for (int j : {1, 3}) EXPECT_NEAR(r.out_at(i, j), profile(0.5 * i + 0.75, j), 1e-9);
    }
  }
}

TEST(DoInterpSed, VerboseTellsTheSizes) {
  SedRun r(20, 5.0);
  r.opts.ratio_1 = 2.0f;
  r.prefill(false);
  const std::string out = r.run(quadratic_frame(20), {}, 1);
  ASSERT_EQ(r.status.code, 0);
  EXPECT_NE(out.find("new size 240 old size 120\n"), std::string::npos);
}

TEST(DoInterpSed, FailuresEndTheFrame) {
  // An auxiliary frame too large to hold.
  {
    SedRun r(20, 5.0);
    r.prefill(false);
    r.opts.image_x = r.opts.image_y = INT_MAX;
    const std::string out = r.run(quadratic_frame(20));
    EXPECT_EQ(out, "Error in allocating memory for output image \n");
    EXPECT_EQ(r.status.code, 0x110071);
    EXPECT_EQ(r.pass1_calls, 0);
  }
  // The geometry of pass 2 fails: its status ends the frame untouched.
  {
    SedRun r(20, 5.0);
    r.geometry_code = 0x13001A;
    r.prefill(false);
    r.run(quadratic_frame(20));
    EXPECT_EQ(r.status.code, 0x13001A);
    EXPECT_EQ(r.pass1_calls, 1);
    for (double v : r.out) EXPECT_TRUE(std::isnan(v));
    for (double v : r.covg) EXPECT_EQ(v, 0.0);
  }
  // The rescaled grid's size is not positive (from SED_wcs, through the geometry).
  {
    SedRun r(20, 5.0);
    r.opts.ratio_1 = -1.0f;
    r.prefill(false);
    r.run(quadratic_frame(20));
    EXPECT_EQ(r.status.code, 0x13001A);
    EXPECT_EQ(r.grf, r.grf_as_read.get());
  }
  // An inherited status: nothing runs.
  {
    SedRun r(20, 5.0);
    r.prefill(false);
    r.status.code = 0x140012;
    r.run(quadratic_frame(20));
    EXPECT_EQ(r.status.code, 0x140012);
    EXPECT_EQ(r.pass1_calls, 0);
    EXPECT_EQ(r.opts.sed_second_pass, 0);
  }
}

// The output arrays cannot be made anew at the pass-2 size.
TEST(DoInterpSed, RenewalFailureIsReported) {
  SedRun r(20, 5.0);
  r.prefill(false);
  SedPassSteps steps = r.steps();
  steps.geometry = [](RegridOptions* o, TwoPlaneRecord*, WorldCoor**, ModuleStatus*) {
    o->image_x = o->image_y = INT_MAX;
  };
  const std::vector<double> input = quadratic_frame(20);
  ::testing::internal::CaptureStdout();
  do_interp_sed(&r.opts, &r.status, &r.plane, &r.sizes, input.data(), nullptr, &r.out, &r.out_unc,
                &r.covg, &r.bad, &r.grf, steps);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Error in allocating memory for output image \n");
  EXPECT_EQ(r.status.code, 0x110071);
}

}  // namespace
