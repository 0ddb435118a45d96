// The frame geometry: transforms between frames and the grid reference
// frame (GRF) against libwcs computed here, the three ways of giving the
// GRF, SIP round trips, and the errors of the frames and the GRF.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "pixcore/file.h"
#include "starfit/border.h"
#include "starfit/descriptors.h"
#include "starfit/tests/starfit_test_support.h"
#include "starfit/twoplane_transformation.h"
#include "synth/fits_frames.h"
#include "synth/tarn_tables.h"
#include "synth/text_files.h"

namespace {

using skyweave::synth::FrameDescription;
using skyweave::synth::FrameProjection;
using starfit::TwoPlane_Transformation;

// A 400 x 400 GRF of 0.72" pixels, its reference point on exact values.
FrameDescription grf_frame() {
  // grf_table writes these same numbers as keyword lines, so a change here has to be made there
  // too.
  FrameDescription g;
  g.nx = g.ny = 400;
  g.form = skyweave::synth::LinearForm::kCdeltCrota;
  g.ra = 150.0;
  g.dec = 2.0;
  g.crpix1 = 200.5;
  g.crpix2 = 200.5;
  g.cdelt1 = -0.0002;
  g.cdelt2 = 0.0002;
  return g;
}

// A 64 x 64 frame of 1.2" pixels inside the GRF, turned by `rotation`.
FrameDescription frame(FrameProjection projection, double rotation, bool flipped = false) {
  // The reference point lies 0.004 degrees in RA and 0.003 in Dec from the GRF's. At 0.0002
  // degrees per pixel that is about 20 pixels towards smaller x and 15 towards larger y, near
  // (180.5, 215.5). `flipped` makes CDELT1 positive, which mirrors the x axis.
  FrameDescription f;
  f.nx = f.ny = 64;
  f.projection = projection;
  f.ra = 150.004;
  f.dec = 2.003;
  f.cdelt1 = (flipped ? 1.2 : -1.2) / 3600.0;
  f.cdelt2 = 1.2 / 3600.0;
  f.crota2 = rotation;
  return f;
}

// Holds the GRF image that most tests name, and builds geometries in the order the class needs:
// command line, GRF, then frames.
class FrameGeometry : public starfit_test::StarfitTest {
 protected:
  void SetUp() override {
    StarfitTest::SetUp();
    skyweave::synth::write_frame(dir.file("grf.fits"), grf_frame());
  }

  // Gives the GRF as the header of a table instead of an image. With `ctypes` the projection is
  // named by CTYPE1 and CTYPE2 as well as PROJTYPE, and without it by PROJTYPE alone.
  std::string grf_table(const std::string& name, bool ctypes) {
    skyweave::synth::TarnTableSpec spec;
    spec.keyword_lines = {"\\char PROJTYPE = TAN",  "\\real CRVAL1 = 150.0",
                          "\\real CRVAL2 = 2.0",    "\\real CRPIX1 = 200.5",
                          "\\real CRPIX2 = 200.5",  "\\real CDELT1 = -0.0002",
                          "\\real CDELT2 = 0.0002", "\\real CROTA2 = 0.0",
                          "\\int NAXIS1 = 400",     "\\int NAXIS2 = 400"};
    if (ctypes) {
      spec.keyword_lines.push_back("\\char CTYPE1 = RA---TAN");
      spec.keyword_lines.push_back("\\char CTYPE2 = DEC--TAN");
    }
    // The keyword lines carry the whole GRF; the single column only makes the file a table.
    spec.columns = {{"dummy", 6, "int"}};
    return skyweave::synth::write_tarn_table(dir, name, spec);
  }

  // A geometry with the GRF `grf` and the frames set up in slots 0.. in order.
  std::unique_ptr<TwoPlane_Transformation> geometry(const std::string& grf,
                                                    const std::vector<FrameDescription>& frames,
                                                    const std::vector<std::string>& words = {}) {
    // The namelist and the words must be in place before the geometry is built, since its
    // constructor and InitializeGRF are given descriptors to look up there.
    run_with({"GRF_Filename = " + grf}, words);
    auto t = std::make_unique<TwoPlane_Transformation>(starfit::UseRefinedPointingLabel,
                                                       static_cast<int>(frames.size()));
    t->InitializeGRF(starfit::GRFLabel);
    for (size_t k = 0; k < frames.size(); ++k) {
      // The names repeat from call to call, so a second geometry in the same test overwrites the
      // frame files of the first.
      const std::string path = dir.file("frame" + std::to_string(k) + ".fits");
      skyweave::synth::write_frame(path, frames[k]);
      t->GetFitsHeader(path.c_str(), static_cast<int>(k), static_cast<int>(k));
    }
    return t;
  }
};

TEST_F(FrameGeometry, TransformsEqualLibwcsThroughTheSky) {
  // An unturned frame, a turned one, a SIN projection turned the other way, and a mirrored one.
  const std::vector<FrameDescription> frames = {
      frame(FrameProjection::kTan, 0.0), frame(FrameProjection::kTan, 33.0),
      frame(FrameProjection::kSin, -70.0), frame(FrameProjection::kTan, 10.0, true)};
  auto t = geometry(dir.file("grf.fits"), frames);
  const skyweave::WcsPtr grf = skyweave::synth::frame_wcs(grf_frame());
  for (size_t k = 0; k < frames.size(); ++k) {
    SCOPED_TRACE(k);
    const skyweave::WcsPtr f = skyweave::synth::frame_wcs(frames[k]);
    // -3.7 and 80.0 lie outside the 64-pixel frame: the transforms have to hold there too and not
    // stop at its edges.
    for (const double x : {-3.7, 0.0, 12.25, 63.9, 80.0}) {
      for (const double y : {-1.0, 31.5, 64.2}) {
        double ra = 0, dec = 0, gx = 0, gy = 0;
        int off = 0;
        // Frame positions count from 0 at the outer edge of the first pixel, while libwcs puts
        // that pixel's centre at 1 and its edge at 0.5. Hence 0.5 is added on the frame side. GRF
        // positions are in libwcs's own count and take no shift.
        pix2wcs(f.get(), x + 0.5, y + 0.5, &ra, &dec);
        wcs2pix(grf.get(), ra, dec, &gx, &gy, &off);
        double tx = 0, ty = 0;
        ASSERT_EQ(t->DirectTransform(x, y, &tx, &ty, static_cast<int>(k)), 0);
        EXPECT_NEAR(tx, gx, 1e-6);
        EXPECT_NEAR(ty, gy, 1e-6);
        double bx = 0, by = 0;
        // Starts from libwcs's GRF position and not from tx and ty, so an error in DirectTransform
        // cannot cancel one in InverseTransform.
        ASSERT_EQ(t->InverseTransform(gx, gy, &bx, &by, static_cast<int>(k)), 0);
        EXPECT_NEAR(bx, x, 1e-6);
        EXPECT_NEAR(by, y, 1e-6);
      }
    }
  }
  // Frame pixels over GRF pixels, signed: the flipped frame's x ratio is
  // negative. The ratios come from the first frame.
  EXPECT_NEAR(t->PixelRatioX(), (-1.2 / 3600) / -0.0002, 1e-12);
  // Both ratios come to 5/3, as the first frame's axes run the same way as the GRF's.
  EXPECT_NEAR(t->PixelRatioY(), (1.2 / 3600) / 0.0002, 1e-12);
}

TEST_F(FrameGeometry, SipRoundTripsStayWithinTheInverseFit) {
  FrameDescription f = frame(FrameProjection::kTan, 25.0);
  skyweave::synth::set_frame_sip(f, 3, 1.5, 4, 7);
  auto t = geometry(dir.file("grf.fits"), {f});
  // The recorded residual is in frame pixels, over the frame.
  const double limit = f.sip->inverse_residual_px + 1e-9;
  // The round trip ends in GRF pixels while the limit is in frame pixels, so the distance is
  // divided by 5/3. The ratio is signed, hence the absolute value.
  const double grf_per_frame_px = std::fabs(t->PixelRatioX());
  double worst = 0.0;
  int tried = 0;
  // The uneven steps sample many different fractions of a pixel.
  for (double gx = 150; gx <= 290; gx += 7.3) {
    for (double gy = 150; gy <= 280; gy += 6.1) {
      double x = 0, y = 0, bx = 0, by = 0;
      // The trip begins in the GRF so that the fitted inverse distortion is applied first.
      // DirectTransform then shows how far its result missed.
      ASSERT_EQ(t->InverseTransform(gx, gy, &x, &y, 0), 0);
      // The residual was recorded over the frame only, so points that land outside it have no
      // limit to meet.
      if (x < 0 || x > 64 || y < 0 || y > 64) continue;
      ++tried;
      ASSERT_EQ(t->DirectTransform(x, y, &bx, &by, 0), 0);
      worst = std::max(worst, std::hypot(bx - gx, by - gy) / grf_per_frame_px);
    }
  }
  // Without this count, a grid that missed the frame would skip every point and still pass.
  EXPECT_GT(tried, 100);
  EXPECT_LE(worst, limit);
}

TEST_F(FrameGeometry, TheThreeFormsOfTheGrfGiveTheSameTransforms) {
  const std::vector<FrameDescription> frames = {frame(FrameProjection::kTan, 15.0)};
  auto from_image = geometry(dir.file("grf.fits"), frames);
  auto with_ctypes = geometry(grf_table("grf_ctype.tbl", true), frames);
  auto with_projtype = geometry(grf_table("grf_proj.tbl", false), frames);
  for (const double x : {0.0, 17.3, 60.9}) {
    for (const double y : {2.0, 44.4}) {
      // Index 0 is the image form, which the two table forms are compared with.
      double gx[3], gy[3];
      from_image->DirectTransform(x, y, &gx[0], &gy[0], 0);
      with_ctypes->DirectTransform(x, y, &gx[1], &gy[1], 0);
      with_projtype->DirectTransform(x, y, &gx[2], &gy[2], 0);
      for (int k = 1; k < 3; ++k) {
        EXPECT_NEAR(gx[k], gx[0], 1e-9) << k;
        EXPECT_NEAR(gy[k], gy[0], 1e-9) << k;
      }
    }
  }
}

TEST_F(FrameGeometry, TheGrfCopyOutlivesTheGeometry) {
  // The geometry is a temporary that is gone at the end of this statement, so the copy must not
  // depend on anything it owned.
  starfit::WcsClonePtr copy = geometry(grf_table("grf.tbl", false), {})->CopyGRF();
  ASSERT_TRUE(copy);
  const skyweave::WcsPtr grf = skyweave::synth::frame_wcs(grf_frame());
  double ra = 0, dec = 0, expected_ra = 0, expected_dec = 0;
  pix2wcs(copy.get(), 17.0, 321.5, &ra, &dec);
  pix2wcs(grf.get(), 17.0, 321.5, &expected_ra, &expected_dec);
  EXPECT_NEAR(ra, expected_ra, 1e-10);
  EXPECT_NEAR(dec, expected_dec, 1e-10);
}

TEST_F(FrameGeometry, RefinedPointingMovesTheFrameFromItsFirstUse) {
  FrameDescription f = frame(FrameProjection::kTan, 0.0);
  FrameDescription refined = f;
  // The shift is 0.001 degrees in RA and -0.0005 in Dec, or about 5 and 2.5 GRF pixels.
  refined.ra += 0.001;
  refined.dec -= 0.0005;
  // Both frames use the same linear form and CT2RFND repeats the rotation of 0, so only the
  // pointing differs between them.
  f.form = refined.form = skyweave::synth::LinearForm::kCdeltCrota;
  f.extra_cards = {skyweave::synth::fits_card("RARFND", refined.ra),
                   skyweave::synth::fits_card("DECRFND", refined.dec),
                   skyweave::synth::fits_card("CT2RFND", 0.0)};
  const auto plain = geometry(dir.file("grf.fits"), {f});
  // The same frame as `plain`; the switch alone decides whether the refined cards are used.
  const auto moved = geometry(dir.file("grf.fits"), {f}, {"-refpoint"});
  const auto expected = geometry(dir.file("grf.fits"), {refined});
  double px, py, mx, my, ex, ey;
  plain->DirectTransform(10.0, 20.0, &px, &py, 0);
  moved->DirectTransform(10.0, 20.0, &mx, &my, 0);
  expected->DirectTransform(10.0, 20.0, &ex, &ey, 0);
  // The shift is about 5.6 GRF pixels. This check shows that the cards are left alone without the
  // switch, and that the agreement below is not trivial.
  EXPECT_GT(std::hypot(px - ex, py - ey), 1.0);
  EXPECT_NEAR(mx, ex, 1e-6);
  EXPECT_NEAR(my, ey, 1e-6);
}

// Errors end the run; stdout goes to stderr so the death test sees it.
void expect_failure(const std::function<void()>& statement, const std::string& message, long code) {
  // The statement runs in a child process. stdout is flushed before it is redirected, so that text
  // buffered earlier does not end up in the matched output. A statement that returns reaches
  // exit(0) and fails the test, because the expected codes have a non-zero low byte. An exit
  // status keeps only eight bits: 0x45005C arrives as 0x5C.
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(2, 1);
        statement();
        std::exit(0);
      },
      ::testing::ExitedWithCode(code & 0xFF), starfit_test::fatal_pattern(message, code));
}

TEST_F(FrameGeometry, BadFramesEndTheRun) {
  expect_failure(
      [&] {
        auto t = geometry(dir.file("grf.fits"), {frame(FrameProjection::kZea, 0.0)});
        double gx, gy;
        t->DirectTransform(1.0, 1.0, &gx, &gy, 0);
      },
      "ERROR: STARFIT: only TAN and SIN are implemented \n", 0x45005C);
  FrameDescription flat = frame(FrameProjection::kTan, 0.0);
  // The zero pixel size is set through CDELT1, so the frame has to be written in the CDELT form.
  flat.form = skyweave::synth::LinearForm::kCdeltCrota;
  flat.cdelt1 = 0.0;
  skyweave::synth::write_frame(dir.file("flat.fits"), flat);
  skyweave::synth::write_list_file(dir.file("images.lst"), {dir.file("flat.fits")});
  expect_failure(
      [&] {
        // No frame is loaded here: the flat image reaches the geometry only through the list that
        // ComputePixelRatio reads.
        auto t = geometry(dir.file("grf.fits"), {});
        pixcore::File list(dir.file("images.lst").c_str(), pixcore::kRequired);
        list.Open("r");
        t->ComputePixelRatio(list);
      },
      "ERROR: STARFIT: input image has zero pixel size " + dir.file("flat.fits") + "\n", 0x420042);
  expect_failure(
      [&] {
        auto t = geometry(dir.file("grf.fits"), {frame(FrameProjection::kTan, 0.0)});
        // The geometry was built for one frame, so a last argument of 1 is already past its end.
        t->GetFitsHeader(dir.file("frame0.fits").c_str(), 0, 1);
      },
      "ERROR: STARFIT: not enough images in image list \n", 0x42005E);
  // Frame positions are taken to whole pixels: a reference pixel beyond any
  // frame would carry them past the int range.
  FrameDescription far = frame(FrameProjection::kTan, 0.0);
  // Finite, but far beyond both the 1e9 limit and what an int can hold.
  far.crpix1 = 1e300;
  expect_failure(
      [&] { geometry(dir.file("grf.fits"), {far}); },
      "ERROR: STARFIT: CRPIX1 or CRPIX2 lies outside -1e9 to 1e9 " + dir.file("frame0.fits") + "\n",
      0x450049);
}

// Positions beyond the int range, and NaN, fall outside every frame.
TEST(PixelOf, HoldsPositionsBeyondTheIntRangeAtItsEnds) {
  EXPECT_EQ(starfit::pixel_of(2.5), 2);
  // Rounds down and not towards zero: -0.5 gives -1, so a position just off the lower edge is not
  // taken for pixel 0.
  EXPECT_EQ(starfit::pixel_of(-0.5), -1);
  EXPECT_EQ(starfit::pixel_of(1e300), std::numeric_limits<int>::max());
  EXPECT_EQ(starfit::pixel_of(-1e300), std::numeric_limits<int>::min());
  // C++ does not define the conversion of NaN to int, so pixel_of has to settle this case before
  // it converts.
  EXPECT_EQ(starfit::pixel_of(std::nan("")), std::numeric_limits<int>::min());
}

}  // namespace
