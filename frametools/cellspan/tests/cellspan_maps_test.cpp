// cellspan's maps against the analytic SIP Jacobian integrated over each
// pixel, their sums against the area of the frame's outline, frames
// without distortion, pixel values that must not matter, and the headers
// (with fitsverify and astropy as outside readers).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "frametools/cellspan/tests/cellspan_fixture.h"
#include "interpolation/methods/relative_pix_area.h"
#include "synth/fits_readback.h"
#include "synth/sip_fixture.h"
#include "tests/support/python_check.h"

namespace {

using cellspan_test::kNx;
using cellspan_test::kNy;
using skyweave::synth::FrameDescription;
using skyweave::synth::SipPolynomial;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;

// Square arcseconds in a square degree, for determinants of a CD matrix given in degrees.
constexpr double kArcsec2 = 3600.0 * 3600.0;

// The partial derivatives of a SIP polynomial by du and by dv.
SipPolynomial d_du(const SipPolynomial& a) {
  // The term c[p][q] u^p v^q becomes p c[p][q] u^(p-1) v^q, so c[2][0] = 2.0e-5 turns into
  // d.c[1][0] = 4.0e-5. Terms with p = 0 vanish, which is why the loop starts at 1. The order
  // drops by one but never below 0.
  SipPolynomial d;
  d.order = a.order > 0 ? a.order - 1 : 0;
  for (int p = 1; p <= a.order; ++p) {
    for (int q = 0; p + q <= a.order; ++q) d.c[p - 1][q] = p * a.c[p][q];
  }
  return d;
}
SipPolynomial d_dv(const SipPolynomial& a) {
  // The same rule for v: c[0][2] = 0.8e-5 turns into d.c[0][1] = 1.6e-5, and the terms with q = 0
  // vanish.
  SipPolynomial d;
  d.order = a.order > 0 ? a.order - 1 : 0;
  for (int p = 0; p <= a.order; ++p) {
    for (int q = 1; p + q <= a.order; ++q) d.c[p][q - 1] = q * a.c[p][q];
  }
  return d;
}

// The pixel areas in undistorted pixels: the Jacobian determinant of
// (u, v) -> (u + A, v + B) integrated over each pixel with a 4 x 4
// Gauss-Legendre rule, exact for these polynomial degrees.
std::vector<double> jacobian_integrals(const skyweave::synth::SipModel& sip) {
  // The four entries of the Jacobian without their identity part; the 1 of u and of v is added to
  // `au` and `bv` where the determinant is formed.
  const SipPolynomial au = d_du(sip.a), av = d_dv(sip.a), bu = d_du(sip.b), bv = d_dv(sip.b);
  // Nodes and weights for the interval from -1 to 1. Four nodes are exact up to degree 7 along
  // each axis, while the determinant of an order 3 distortion has degree 4 at most.
  const double node[4] = {-0.8611363115940526, -0.3399810435848563, 0.3399810435848563,
                          0.8611363115940526};
  const double weight[4] = {0.3478548451374538, 0.6521451548625461, 0.6521451548625461,
                            0.3478548451374538};
  // Row by row like the pixels of the maps, with pixel (k, j) counted from 0 at j * kNx + k.
  std::vector<double> out(static_cast<size_t>(kNx * kNy));
  for (long j = 0; j < kNy; ++j) {
    for (long k = 0; k < kNx; ++k) {
      double sum = 0.0;
      for (int a = 0; a < 4; ++a) {
        for (int b = 0; b < 4; ++b) {
          // The pixel's centre is at FITS (k + 1, j + 1); it spans one pixel.
          const double du = k + 1.0 + 0.5 * node[a] - sip.crpix1;
          const double dv = j + 1.0 + 0.5 * node[b] - sip.crpix2;
          const double jac = (1.0 + sip_poly_eval(au, du, dv)) * (1.0 + sip_poly_eval(bv, du, dv)) -
                             sip_poly_eval(av, du, dv) * sip_poly_eval(bu, du, dv);
          // The factor 0.25 is the half pixel of both axes. The weights of an axis add up to 2, so
          // a determinant of 1 everywhere gives 0.25 * 2 * 2 = 1, the area of an undistorted
          // pixel.
          sum += 0.25 * weight[a] * weight[b] * jac;
        }
      }
      out[static_cast<size_t>(j * kNx + k)] = sum;
    }
  }
  return out;
}

// The nominal pixel area in square degrees. The determinant is negative for the usual frame with
// CD1_1 below 0, so the sign is dropped.
double abs_det(const std::array<double, 4>& cd) { return std::fabs(cd[0] * cd[3] - cd[1] * cd[2]); }

struct Maps {
  skyweave::synth::FitsImageData area, relative;
};

// Writes the frame, runs the program once for both maps and reads them back. The exit status is
// checked with EXPECT because the ASSERT macros can't be used in a function that returns a value.
Maps run_maps(const TempDir& d, const FrameDescription& frame) {
  skyweave::synth::write_frame(d.file("frame.fits"), frame);
  const ProgramResult r =
      cellspan_test::run_cellspan(d, {"-i", "frame.fits", "-o", "area.fits", "-or", "rel.fits"});
  EXPECT_EQ(r.exit_status, 0) << r.output;
  return {skyweave::synth::read_fits_image(d.file("area.fits")),
          skyweave::synth::read_fits_image(d.file("rel.fits"))};
}

struct DistortedFrame {
  const char* what;
  FrameDescription frame;
};

// One distortion with known coefficients, one seeded, and one seeded with a skewed CD matrix,
// where an error in the off-diagonal elements would show.
std::vector<DistortedFrame> distorted_frames() {
  std::vector<DistortedFrame> frames;
  FrameDescription order2 = cellspan_test::base_frame();
  SipPolynomial a, b;
  a.order = b.order = 2;
  a.c[2][0] = 2.0e-5;
  a.c[1][1] = -1.2e-5;
  a.c[0][2] = 0.8e-5;
  b.c[2][0] = -0.6e-5;
  b.c[1][1] = 1.5e-5;
  b.c[0][2] = 1.8e-5;
  skyweave::synth::set_frame_sip(order2, a, b, 0);
  frames.push_back({"order 2", order2});
  FrameDescription order3 = cellspan_test::base_frame();
  skyweave::synth::set_frame_sip(order3, 3, 1.5, 0, 7);
  frames.push_back({"seeded order 3", order3});
  FrameDescription skewed = cellspan_test::base_frame();
  const std::array<double, 4> cd = cellspan_test::skewed_cd();
  skewed.cd = cd;
  skyweave::synth::set_frame_sip(skewed, 3, 1.5, 0, 11);
  frames.push_back({"order 3, skewed CD", skewed});
  return frames;
}

// The relative map is compared with the integrals directly, as both are in units of the nominal
// pixel. The area map is divided by the integral times the nominal area, so its tolerance is a
// relative one.
TEST(CellspanMaps, EqualTheIntegralOfTheSipJacobian) {
  for (const DistortedFrame& c : distorted_frames()) {
    SCOPED_TRACE(c.what);
    TempDir d;
    const Maps maps = run_maps(d, c.frame);
    const std::vector<double> expected = jacobian_integrals(*c.frame.sip);
    const double scale = abs_det(skyweave::synth::frame_cd_matrix(c.frame)) * kArcsec2;
    // The loop below indexes the maps by the size of `expected`, so a map of another size must end
    // the test here.
    ASSERT_EQ(maps.area.pixels.size(), expected.size());
    double worst_relative = 0.0, worst_area = 0.0, spread = 0.0;
    for (size_t i = 0; i < expected.size(); ++i) {
      // Only the largest deviation is kept, so a failure prints one number instead of up to 51,200
      // lines.
      worst_relative = std::max(worst_relative, std::fabs(maps.relative.pixels[i] - expected[i]));
      worst_area =
          std::max(worst_area, std::fabs(maps.area.pixels[i] / (expected[i] * scale) - 1.0));
      spread = std::max(spread, std::fabs(expected[i] - 1.0));
    }
    // Floats just above 1 are about 1.2e-7 apart, so this allows roughly two steps. The relative
    // rounding error of a float is at most about 6e-8, which the limit of the area map leaves room
    // for.
    EXPECT_LE(worst_relative, 2.5e-7);
    EXPECT_LE(worst_area, 1e-7);
    // The distortion changes the areas well beyond the tolerances.
    EXPECT_GT(spread, 1e-3);
  }
}

// The shoelace of the outline's corners (mapped by the test's own SIP
// evaluation) is the frame's area: the interior edges cancel.
TEST(CellspanMaps, SumToTheAreaOfTheFramesOutline) {
  for (const DistortedFrame& c : distorted_frames()) {
    SCOPED_TRACE(c.what);
    TempDir d;
    const Maps maps = run_maps(d, c.frame);
    std::vector<std::pair<double, double>> outline;
    // The outline goes once round the frame through every pixel corner on its edge, 2 * (256 +
    // 200) = 912 points. Each loop starts on a corner of the frame and stops one point short of
    // the next, so no point appears twice. Going only from corner to corner of the frame would cut
    // off the bend that the distortion gives the edges.
    for (long i = 0; i < kNx; ++i) outline.push_back({i + 0.5, 0.5});
    for (long j = 0; j < kNy; ++j) outline.push_back({kNx + 0.5, j + 0.5});
    for (long i = kNx; i > 0; --i) outline.push_back({i + 0.5, kNy + 0.5});
    for (long j = kNy; j > 0; --j) outline.push_back({0.5, j + 0.5});
    double twice = 0.0;
    for (size_t k = 0; k < outline.size(); ++k) {
      const auto& p = outline[k];
      // The remainder joins the last point to the first and so closes the outline.
      const auto& q = outline[(k + 1) % outline.size()];
      double x0, y0, x1, y1;
      skyweave::synth::sip_forward(*c.frame.sip, p.first, p.second, &x0, &y0);
      skyweave::synth::sip_forward(*c.frame.sip, q.first, q.second, &x1, &y1);
      twice += x0 * y1 - x1 * y0;
    }
    // The shoelace sum is twice the signed area in undistorted pixels. Its sign depends on the
    // direction of the walk, and the determinant turns pixels into square degrees.
    const double outline_area =
        0.5 * std::fabs(twice) * abs_det(skyweave::synth::frame_cd_matrix(c.frame)) * kArcsec2;
    double sum = 0.0;
    for (double v : maps.area.pixels) sum += v;
    EXPECT_NEAR(sum / outline_area, 1.0, 1e-6);
  }
}

// With all coefficients 0 every pixel must have the same area, so each value is compared exactly
// with one number instead of within a tolerance.
TEST(CellspanMaps, WithoutDistortionTheAreaIsTheNominalPixel) {
  struct Case {
    const char* what;
    std::array<double, 4> cd;
  };
  const double c = 0.8660254037844386, s = 0.5;
  // The nominal areas are 1.1 * 1.44 = 1.584 arcsec^2 for the diagonal matrix, 1.44 for the
  // rotated one, as a rotation keeps the area, and 1.4364 for the skewed one.
  const std::vector<Case> cases = {
      {"diagonal", {-cellspan_test::kPixelDeg, 0.0, 0.0, 1.1 * cellspan_test::kPixelDeg}},
      {"rotated",
       {-cellspan_test::kPixelDeg * c, -cellspan_test::kPixelDeg * s, -cellspan_test::kPixelDeg * s,
        cellspan_test::kPixelDeg * c}},
      {"skewed", cellspan_test::skewed_cd()},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TempDir d;
    FrameDescription frame = cellspan_test::base_frame();
    frame.cd = k.cd;
    cellspan_test::set_zero_sip(&frame);
    const Maps maps = run_maps(d, frame);
    // Computed in double and rounded to float once at the end; the exact comparison below needs
    // the value as it is stored in a float map.
    const float nominal = static_cast<float>(abs_det(k.cd) * kArcsec2);
    const float diagonal = static_cast<float>(std::fabs(k.cd[0] * k.cd[3]) * kArcsec2);
    for (size_t i = 0; i < maps.area.pixels.size(); ++i) {
      if (k.cd[1] == 0.0) {
        ASSERT_EQ(maps.area.pixels[i], diagonal) << i;
      } else {
        ASSERT_EQ(maps.area.pixels[i], nominal) << i;
      }
      // One float step of 1: the area and the ratio are rounded to float.
      ASSERT_NEAR(maps.relative.pixels[i], 1.0, 1.2e-7) << i;
    }
  }
}

// A CD matrix of 0 has no pixel area: both maps are 0 and the run says why.
TEST(CellspanMaps, ANominalAreaOfZeroGivesMapsOfZero) {
  TempDir d;
  FrameDescription frame = cellspan_test::base_frame();
  // The four keywords are present with the value 0, so read_cd_matrix accepts them: it asks
  // whether each was read and not what it holds.
  frame.cd = std::array<double, 4>{0.0, 0.0, 0.0, 0.0};
  cellspan_test::set_zero_sip(&frame);
  skyweave::synth::write_frame(d.file("frame.fits"), frame);
  const ProgramResult r =
      cellspan_test::run_cellspan(d, {"-i", "frame.fits", "-o", "area.fits", "-or", "rel.fits"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  EXPECT_NE(r.output.find("nominal pixel area is 0\n"), std::string::npos) << r.output;
  for (const char* name : {"area.fits", "rel.fits"}) {
    const auto map = skyweave::synth::read_fits_image(d.file(name));
    // NaN is not equal to 0, so a ratio computed as 0 / 0 would fail here.
    for (double v : map.pixels) ASSERT_EQ(v, 0.0) << name;
  }
}

// The input's pixels, NaN included, never change a bit of the maps.
TEST(CellspanMaps, PixelValuesDoNotMatter) {
  FrameDescription frame = cellspan_test::base_frame();
  skyweave::synth::set_frame_sip(frame, 3, 1.5, 0, 7);
  // Two directories, since both runs use the same file names.
  TempDir plain, noisy;
  const Maps a = run_maps(plain, frame);
  frame.background = 40.0;
  frame.noise_sigma = 5.0;
  frame.random_stars.count = 20;
  // Spreads 50 NaN pixels over the frame: k = 0 gives (0, 0) and k = 7 gives (259 % 256, 77) = (3,
  // 77). They are all different, because 37 is odd and its multiples repeat modulo 256 only after
  // 256 steps.
  for (long k = 0; k < 50; ++k) frame.nan_pixels.push_back({(k * 37) % kNx, (k * 11) % kNy});
  const Maps b = run_maps(noisy, frame);
  // Compares the vectors element by element without a tolerance. A NaN that reached a map would
  // fail too, as it is not equal to itself.
  EXPECT_EQ(a.area.pixels, b.area.pixels);
  EXPECT_EQ(a.relative.pixels, b.relative.pixels);
}

// One row of corners kept from row to row gives the bits of the four
// corners undistorted pixel by pixel.
TEST(CellspanMaps, KeptCornersGiveThePerPixelBits) {
  FrameDescription frame = cellspan_test::base_frame();
  frame.cd = cellspan_test::skewed_cd();
  skyweave::synth::set_frame_sip(frame, 3, 1.5, 0, 3);
  DistCoeff coeff{};
  // The result 1 means that the coefficients were read, as Read_Input expects of the file version.
  // Without them the comparison would have nothing to work on.
  ASSERT_EQ(initdata_byheader(skyweave::synth::frame_header_string(frame).c_str(), &coeff), 1);
  const std::array<double, 4> cd = skyweave::synth::frame_cd_matrix(frame);
  std::vector<double> kept(static_cast<size_t>(kNx * kNy));
  // Called directly and not through the program, so the results are doubles in square degrees,
  // before any rounding to float.
  pix_sky_area_map(kNx, kNy, &coeff, cd.data(), kept.data());
  const double det = cd[0] * cd[3] - cd[1] * cd[2];
  for (long j = 0; j < kNy; ++j) {
    for (long i = 0; i < kNx; ++i) {
      // The corners go round the pixel in order, as the shoelace needs; swapping two of them would
      // make the edges cross and give a wrong area.
      const double u[4] = {i + 0.5, i + 1.5, i + 1.5, i + 0.5};
      const double v[4] = {j + 0.5, j + 0.5, j + 1.5, j + 1.5};
      // The corners come back as doubles and are widened before they are multiplied. The exact
      // comparison depends on this precision.
      long double x[4], y[4];
      for (int c = 0; c < 4; ++c) {
        double xc, yc;
        undistort(u[c], v[c], &coeff, &xc, &yc);
        x[c] = xc;
        y[c] = yc;
      }
      // The grouping of the four terms matters, since adding them in another order can round
      // differently and change the last bit.
      const long double s = (x[0] * y[1] - x[1] * y[0]) + (x[1] * y[2] - x[2] * y[1]) +
                            (x[2] * y[3] - x[3] * y[2]) + (x[3] * y[0] - x[0] * y[3]);
      // The determinant is multiplied in before the value is rounded to double, and the sign is
      // dropped last.
      ASSERT_EQ(kept[static_cast<size_t>(j * kNx + i)],
                std::fabs(static_cast<double>(s * 0.5L * det)))
          << i << "," << j;
    }
  }
}

std::vector<std::string> keys_of(const std::vector<std::string>& cards) {
  std::vector<std::string> keys;
  for (const std::string& c : cards) {
    // A FITS card holds its keyword in the first 8 columns, padded with blanks. For a blank
    // keyword find_last_not_of returns npos, and adding 1 makes it 0, so the whole text is erased.
    std::string k = c.substr(0, 8);
    k.erase(k.find_last_not_of(' ') + 1);
    keys.push_back(k);
  }
  return keys;
}

TEST(CellspanHeaders, CardsInOrderReadBackByOutsideReaders) {
  TempDir d;
  FrameDescription frame = cellspan_test::base_frame();
  skyweave::synth::set_frame_sip(frame, 3, 1.5, 0, 7);
  // A card of the input that is absent from the expected list: the maps must not take over the
  // frame's whole header.
  frame.extra_cards.push_back(skyweave::synth::fits_card("OBJECT", "field 7"));
  const Maps maps = run_maps(d, frame);
  // The full list in order, so an additional, missing or moved card fails. It holds no SIP
  // keywords, in keeping with the CTYPE values without their suffix.
  const std::vector<std::string> expected = {
      "SIMPLE",   "BITPIX",   "NAXIS",    "NAXIS1",  "NAXIS2",  "BUNIT",    "CD1_1",
      "CD1_2",    "CD2_1",    "CD2_2",    "CRPIX1",  "CRPIX2",  "CTYPE1",   "CTYPE2",
      "CRVAL1",   "CRVAL2",   "HISTORY",  "DATE",    "CZSPROC", "CZNVERSN", "CZNIMAGE",
      "CZNRTIME", "CZNINFIL", "CZNOUTFL", "CZNOURFL"};
  for (const auto* map : {&maps.area, &maps.relative}) {
    EXPECT_EQ(keys_of(map->cards), expected);
    // The FITS code for 32-bit floating point pixels.
    EXPECT_EQ(map->bitpix, -32);
    EXPECT_EQ(skyweave::synth::keyword_string(map->cards, "CTYPE1"), "RA---TAN");
    EXPECT_EQ(skyweave::synth::keyword_string(map->cards, "CTYPE2"), "DEC--TAN");
    // Compared exactly, so the value must survive being written to a card and read again without
    // losing a bit.
    EXPECT_EQ(skyweave::synth::keyword_double(map->cards, "CRVAL1"), frame.ra);
    EXPECT_EQ(skyweave::synth::keyword_double(map->cards, "CRPIX1"), frame.sip->crpix1);
    EXPECT_EQ(skyweave::synth::keyword_string(map->cards, "CZSPROC"), "cellspan");
    EXPECT_EQ(skyweave::synth::keyword_double(map->cards, "CZNVERSN"), 1.0);
    // Both maps name the relative map, the area map included.
    EXPECT_EQ(skyweave::synth::keyword_string(map->cards, "CZNOURFL"), "rel.fits");
  }
  EXPECT_EQ(skyweave::synth::keyword_string(maps.area.cards, "BUNIT"), "arcsec^2");
  // The card is there but empty, because a ratio has no unit.
  EXPECT_EQ(skyweave::synth::keyword_string(maps.relative.cards, "BUNIT"), "");
  EXPECT_NE(skyweave::synth::find_card(maps.area.cards, "HISTORY")->find("cellspan: sky area"),
            std::string::npos);
  for (const char* name : {"area.fits", "rel.fits"}) {
    const ProgramResult v =
        skyweave::testing::run_program("/usr/bin/fitsverify", {"-q", d.file(name)});
    EXPECT_EQ(v.exit_status, 0) << name << v.output;
  }
  // astropy takes the maps' WCS for the frame's linear one.
  const ProgramResult py = skyweave::testing::run_python(
      skyweave::testing::source_dir() + "/frametools/cellspan/tests/maps_readback.py",
      {d.file("area.fits"), d.file("rel.fits")});
  // Stands after the checks that don't need Python, so those have run even where the test is
  // skipped.
  if (py.exit_status == skyweave::testing::kPythonModuleMissing) GTEST_SKIP() << "no astropy";
  ASSERT_EQ(py.exit_status, 0) << py.output;
  const skyweave::WcsPtr wcs = skyweave::synth::frame_wcs(frame);
  double ra = 0.0, dec = 0.0;
  // The sky position of the centre of the first pixel, taken from the frame itself, is what
  // astropy has to find in both maps.
  pix2wcs(wcs.get(), 1.0, 1.0, &ra, &dec);
  // The units are quoted as the script prints them. The quotes also make the empty unit a word
  // that the stream can read; without them the following fields would move up by one.
  const std::vector<std::pair<const skyweave::synth::FitsImageData*, std::string>> files = {
      {&maps.area, "'arcsec^2'"}, {&maps.relative, "''"}};
  std::istringstream lines(py.output);
  for (const auto& [map, unit] : files) {
    SCOPED_TRACE(unit);
    long nx = 0, ny = 0;
    std::string bunit, ctype1;
    double sum = 0.0, got_ra = 0.0, got_dec = 0.0;
    // The script prints one line for each map in the order of its arguments, so `files` has to
    // keep that order.
    ASSERT_TRUE(lines >> nx >> ny >> bunit >> ctype1 >> sum >> got_ra >> got_dec) << py.output;
    EXPECT_EQ(nx, kNx);
    EXPECT_EQ(ny, kNy);
    EXPECT_EQ(bunit, unit);
    EXPECT_EQ(ctype1, "RA---TAN");
    double own = 0.0;
    for (double v : map->pixels) own += v;
    EXPECT_NEAR(sum / own, 1.0, 1e-9);  // printed with 10 digits
    // 1e-8 degrees is 0.000036 arcsec, far below the pixel size of 1.2 arcsec.
    EXPECT_NEAR(got_ra, ra, 1e-8);
    EXPECT_NEAR(got_dec, dec, 1e-8);
  }
}

// Lists the whole directory, so a relative map under a default name or a leftover temporary file
// would also fail.
TEST(CellspanHeaders, TheRelativeMapIsWrittenOnlyWhenNamed) {
  TempDir d;
  FrameDescription frame = cellspan_test::base_frame();
  cellspan_test::set_zero_sip(&frame);
  skyweave::synth::write_frame(d.file("frame.fits"), frame);
  const ProgramResult r = cellspan_test::run_cellspan(d, {"-i", "frame.fits", "-o", "area.fits"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const std::vector<std::string> files = {"area.fits", "frame.fits"};
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(d.path())) {
    found.push_back(e.path().filename().string());
  }
  // The order in which a directory is listed is unspecified, so the names are sorted before they
  // are compared.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, files);
  const auto area = skyweave::synth::read_fits_image(d.file("area.fits"));
  // The area map must not name a relative map that was not asked for.
  EXPECT_FALSE(skyweave::synth::find_card(area.cards, "CZNOURFL").has_value());
}

}  // namespace
