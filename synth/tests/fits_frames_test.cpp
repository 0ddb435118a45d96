// Properties of the synthetic FITS frames that other tests rely on.
#include "synth/fits_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "synth/fits_readback.h"
#include "synth/temp_dir.h"
#include "tests/support/pixels_near.h"

using namespace skyweave::synth;
using skyweave::WcsPtr;
using skyweave::testing::pixels_near;

namespace {

// Angular distance in arcseconds.
double separation_arcsec(double ra1, double dec1, double ra2, double dec2) {
  const double d2r = 0.017453292519943295;
  double c = std::sin(dec1 * d2r) * std::sin(dec2 * d2r) +
             std::cos(dec1 * d2r) * std::cos(dec2 * d2r) * std::cos((ra1 - ra2) * d2r);
  return std::acos(std::min(1.0, c)) / d2r * 3600.0;
}

FrameDescription rotated_frame() {
  FrameDescription f;
  f.nx = 80;
  f.ny = 60;
  f.ra = 210.25;
  f.dec = -35.5;
  f.cdelt1 = -1.2 / 3600;
  f.cdelt2 = 1.2 / 3600;
  f.crota2 = 27.0;
  return f;
}

struct WcsCase {
  FrameProjection projection;
  LinearForm form;
  bool coorflip;
  bool sip;
  const char* ptype;
};

}  // namespace

// Every header form (projection, CD or CDELT/CROTA2, first axis RA or DEC,
// with or without SIP) gives a header string of valid 80-character cards,
// identical to the written file's header, from which wcsinit builds the
// intended projection; without distortion all forms describe the same sky.
TEST(FitsFrames, HeaderFormsAreValidAndDescribeTheSameSky) {
  const WcsCase cases[] = {
      {FrameProjection::kTan, LinearForm::kCd, false, false, "TAN"},
      {FrameProjection::kTan, LinearForm::kCdeltCrota, false, false, "TAN"},
      {FrameProjection::kTan, LinearForm::kCd, true, false, "TAN"},
      {FrameProjection::kTan, LinearForm::kCdeltCrota, true, false, "TAN"},
      {FrameProjection::kTan, LinearForm::kCd, false, true, "TAN"},
      {FrameProjection::kTan, LinearForm::kCd, true, true, "TAN"},
      {FrameProjection::kSin, LinearForm::kCd, false, false, "SIN"},
      {FrameProjection::kSin, LinearForm::kCdeltCrota, true, true, "SIN"},
      {FrameProjection::kZea, LinearForm::kCd, false, false, "ZEA"},
      {FrameProjection::kZea, LinearForm::kCdeltCrota, true, false, "ZEA"},
  };
  TempDir dir;
  for (const WcsCase& c : cases) {
    SCOPED_TRACE(std::string(c.ptype) + (c.form == LinearForm::kCd ? " CD" : " CDELT") +
                 (c.coorflip ? " flipped" : "") + (c.sip ? " SIP" : ""));
    FrameDescription f = rotated_frame();
    f.projection = c.projection;
    f.form = c.form;
    f.coorflip = c.coorflip;
    if (c.sip) set_frame_sip(f, 2, 1.5, 3);

    std::string header = frame_header_string(f);
    ASSERT_EQ(header.size() % 80, 0u);
    ASSERT_EQ(header.compare(header.size() - 80, 3, "END"), 0);
    for (char ch : header) ASSERT_TRUE(ch >= 32 && ch <= 126) << "non-printable byte in a card";
    write_frame(dir.file("f.fits"), f);
    EXPECT_EQ(split_header_string(header), read_fits_cards(dir.file("f.fits")));

    std::vector<std::string> cards = split_header_string(header);
    std::string t1 = std::string(c.coorflip ? "DEC--" : "RA---") + c.ptype + (c.sip ? "-SIP" : "");
    EXPECT_EQ(keyword_string(cards, "CTYPE1"), t1);
    EXPECT_EQ(keyword_double(cards, "CRVAL1"), c.coorflip ? f.dec : f.ra);

    WcsPtr wcs = frame_wcs(f, /*libwcs_applies_sip=*/true);
    EXPECT_STREQ(wcs->ptype, c.ptype);
    EXPECT_EQ(wcs->coorflip, c.coorflip ? 1 : 0);
    EXPECT_EQ(wcs->distcode, c.sip ? DISTORT_SIRTF : DISTORT_NONE);
    EXPECT_DOUBLE_EQ(wcs->nxpix, 80);

    // The same sky as the plain frame of the same projection (SIP off).
    FrameDescription plain = rotated_frame();
    plain.projection = c.projection;
    WcsPtr ref = frame_wcs(plain);
    WcsPtr lin = frame_wcs(f);
    for (double x : {1.0, 40.5, 80.0})
      for (double y : {1.0, 33.0, 60.0}) {
        double ra, dec, ra0, dec0;
        pix2wcs(lin.get(), x, y, &ra, &dec);
        pix2wcs(ref.get(), x, y, &ra0, &dec0);
        EXPECT_LT(separation_arcsec(ra, dec, ra0, dec0), 1e-6) << "at " << x << "," << y;
      }
  }
}

// Stars placed at sky positions through a SIP frame are rendered where
// libwcs, applying the header's own SIP, puts those sky positions.
TEST(FitsFrames, StarsLandWhereTheWcsSays) {
  for (bool coorflip : {false, true}) {
    SCOPED_TRACE(coorflip ? "first axis DEC" : "first axis RA");
    FrameDescription f = rotated_frame();
    f.coorflip = coorflip;
    set_frame_sip(f, 3, 2.5, 4, 7);
    const double sky[3][2] = {{210.25, -35.5}, {210.254, -35.504}, {210.246, -35.496}};
    WcsPtr sipwcs = frame_wcs(f, /*libwcs_applies_sip=*/true);
    for (const auto& sp : sky) {
      FrameDescription one = f;  // one star per image, so neighbours do not bias the centroid
      one.stars = {star_at_sky(f, sp[0], sp[1], 5000.0, 1.3)};
      const SyntheticStar& s = one.stars[0];
      ASSERT_GT(s.x, 12);
      ASSERT_LT(s.x, f.nx - 12);
      ASSERT_GT(s.y, 12);
      ASSERT_LT(s.y, f.ny - 12);
      std::vector<double> img = frame_model(one);
      // Flux and centroid of a 21 x 21 box around the star.
      double sum = 0, sx = 0, sy = 0;
      long cx = std::lround(s.x) - 1, cy = std::lround(s.y) - 1;
      for (long iy = cy - 10; iy <= cy + 10; ++iy)
        for (long ix = cx - 10; ix <= cx + 10; ++ix) {
          double v = img[iy * f.nx + ix];
          sum += v;
          sx += v * (ix + 1);
          sy += v * (iy + 1);
        }
      EXPECT_NEAR(sum, 5000.0, 1e-6);
      double ra, dec;
      pix2wcs(sipwcs.get(), sx / sum, sy / sum, &ra, &dec);
      EXPECT_LT(separation_arcsec(ra, dec, sp[0], sp[1]), 1e-6);
      frame_pixel_to_sky(f, s.x, s.y, &ra, &dec);
      EXPECT_LT(separation_arcsec(ra, dec, sp[0], sp[1]), 1e-6);
    }
  }
}

// Every pixel type is written as asked (BZERO for unsigned 16) and reads
// back exactly as frame_pixels predicts, blanks and clamping included.
TEST(FitsFrames, PixelTypesRoundTrip) {
  struct Case {
    int bitpix;
    bool unsigned16;
    double background;
    long blank;  // read-back value of a NaN pixel; 1 for NaN
  };
  const Case cases[] = {
      {8, false, 40.0, 0},         {16, false, -200.0, -32768}, {16, true, 300.0, 0},
      {32, false, 1e5, INT32_MIN}, {-32, false, 1.25, 1},       {-64, false, 1.25, 1},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE("BITPIX " + std::to_string(c.bitpix) + (c.unsigned16 ? " unsigned" : ""));
    FrameDescription f;
    f.nx = 33;
    f.ny = 21;
    f.bitpix = c.bitpix;
    f.unsigned16 = c.unsigned16;
    f.background = c.background;
    f.noise_sigma = 3.0;
    f.stars = {{12.3, 8.7, 1e6, 1.1}};  // peak well above the 8- and 16-bit ranges
    f.nan_pixels = {{2, 3}, {32, 20}};
    write_frame(dir.file("t.fits"), f);
    FitsImageData img = read_fits_image(dir.file("t.fits"));
    EXPECT_EQ(img.bitpix, c.bitpix);
    EXPECT_EQ(img.naxes, (std::vector<long>{33, 21}));
    EXPECT_EQ(keyword_double(img.cards, "BZERO"),
              c.unsigned16 ? std::optional<double>(32768.0) : std::nullopt);
    std::vector<double> expected = frame_pixels(f);
    EXPECT_TRUE(pixels_near(img.pixels, expected, f.nx, f.ny, 0.0));
    double blank = img.pixels[3 * f.nx + 2];
    if (c.blank == 1) {
      EXPECT_TRUE(std::isnan(blank));
    } else {
      EXPECT_EQ(blank, c.blank);
      EXPECT_EQ(keyword_long(img.cards, "BLANK"), c.unsigned16 ? -32768 : c.blank);
    }
    if (c.bitpix > 0 && c.bitpix < 32) {  // the star's peak is clamped to the type's maximum
      double peak = *std::max_element(img.pixels.begin(), img.pixels.end());
      EXPECT_EQ(peak, c.bitpix == 8 ? 255 : (c.unsigned16 ? 65535 : 32767));
    }
  }
}

// The same description gives the same pixels; a new noise or star seed
// changes them; the planes of a cube carry the same model with their own noise.
TEST(FitsFrames, SeededContentIsReproducible) {
  FrameDescription f;
  f.nx = 40;
  f.ny = 30;
  f.nz = 3;
  f.bitpix = -64;
  f.background = 10.0;
  f.noise_sigma = 0.5;
  f.noise_seed = 42;
  f.random_stars.count = 5;
  f.random_stars.seed = 9;
  std::vector<double> a = frame_pixels(f);
  EXPECT_EQ(a, frame_pixels(f));
  ASSERT_EQ(a.size(), 40u * 30u * 3u);

  std::vector<SyntheticStar> stars = frame_stars(f);
  ASSERT_EQ(stars.size(), 5u);
  for (const SyntheticStar& s : stars) {
    EXPECT_GE(s.x, 5.5);
    EXPECT_LE(s.x, 35.5);
    EXPECT_GE(s.flux, 100.0);
    EXPECT_LE(s.sigma, 2.0);
  }

  FrameDescription g = f;
  g.noise_seed = 43;
  EXPECT_NE(a, frame_pixels(g));
  g = f;
  g.random_stars.seed = 10;
  EXPECT_NE(frame_stars(g)[0].x, stars[0].x);

  // Planes: equal model, different noise, mean noise near 0 and rms near sigma.
  std::vector<double> model = frame_model(f);
  const size_t plane = 40 * 30;
  double sum = 0, sum2 = 0;
  for (size_t k = 0; k < a.size(); ++k) {
    double d = a[k] - model[k % plane];
    sum += d;
    sum2 += d * d;
  }
  EXPECT_NE(a[0], a[plane]);
  EXPECT_NEAR(sum / a.size(), 0.0, 0.05);
  EXPECT_NEAR(std::sqrt(sum2 / a.size()), 0.5, 0.03);
}

TEST(FitsFrames, CubeUncertaintyAndMaskFiles) {
  TempDir dir;
  FrameDescription f;
  f.nx = 20;
  f.ny = 12;
  f.nz = 4;
  f.noise_sigma = 0.75;
  f.nan_pixels = {{5, 6, 2}};
  write_frame(dir.file("cube.fits"), f);
  FitsImageData cube = read_fits_image(dir.file("cube.fits"));
  EXPECT_EQ(cube.naxes, (std::vector<long>{20, 12, 4}));
  EXPECT_EQ(cube.nz(), 4);
  EXPECT_TRUE(std::isnan(cube.pixels[2 * 240 + 6 * 20 + 5]));
  EXPECT_FALSE(std::isnan(cube.pixels[1 * 240 + 6 * 20 + 5]));

  write_uncertainty_image(dir.file("unc.fits"), f);
  FitsImageData unc = read_fits_image(dir.file("unc.fits"));
  EXPECT_EQ(unc.bitpix, -32);
  EXPECT_EQ(unc.naxes, cube.naxes);
  EXPECT_TRUE(pixels_near(unc.pixels, uncertainty_pixels(f), 20, 12, 0.0));
  EXPECT_EQ(unc.pixels[0], 0.75);
  EXPECT_EQ(keyword_double(unc.cards, "CRPIX1"), 10.5);

  const std::vector<MaskBits> bits = {{0, 0, 1}, {19, 11, 0x4000}, {0, 0, 4}};
  for (int bitpix : {8, 16, 32}) {
    SCOPED_TRACE("mask BITPIX " + std::to_string(bitpix));
    std::vector<MaskBits> set = bits;
    if (bitpix == 8) set[1].bits = 0x40;
    if (bitpix == 32) set[1].bits = 0x40000;
    write_mask(dir.file("mask.fits"), f, set, bitpix, 2);
    FitsImageData mask = read_fits_image(dir.file("mask.fits"));
    EXPECT_EQ(mask.bitpix, bitpix);
    EXPECT_EQ(mask.naxes, (std::vector<long>{20, 12}));
    EXPECT_EQ(mask.pixels, mask_pixels(f, set, 2));
    EXPECT_EQ(mask.pixels[0], 7);
    EXPECT_EQ(mask.pixels[5], 2);
  }
  EXPECT_THROW(write_mask(dir.file("bad.fits"), f, {{1, 1, 0x10000}}, 16), std::out_of_range);
  EXPECT_THROW(write_mask(dir.file("bad.fits"), f, {{20, 1, 1}}, 16), std::out_of_range);
}

// Extra cards are appended, omitted keywords dropped (for tests of missing
// keywords), and the SIP cards carry the model's coefficients.
TEST(FitsFrames, ExtraOmittedAndSipCards) {
  FrameDescription f;
  set_frame_sip(f, 3, 1.0, 4, 3);
  f.extra_cards = {fits_card("EXPTIME", 12.5, "[s]"), fits_card("INSTRUME", std::string("KORU")),
                   fits_card("CHNLNUM", 2), fits_card("SIMULATD", true), "COMMENT free text"};
  f.omit_keywords = {"B_ORDER", "CRPIX2", "NOSUCHKY"};
  std::vector<std::string> cards = split_header_string(frame_header_string(f));
  EXPECT_EQ(keyword_double(cards, "EXPTIME"), 12.5);
  EXPECT_EQ(keyword_string(cards, "INSTRUME"), "KORU");
  EXPECT_EQ(keyword_long(cards, "CHNLNUM"), 2);
  EXPECT_EQ(keyword_value_text(cards, "SIMULATD"), "T");
  EXPECT_TRUE(find_card(cards, "COMMENT"));
  EXPECT_FALSE(find_card(cards, "B_ORDER"));
  EXPECT_FALSE(find_card(cards, "CRPIX2"));
  EXPECT_EQ(keyword_long(cards, "A_ORDER"), 3);
  EXPECT_EQ(keyword_long(cards, "AP_ORDER"), 4);
  EXPECT_FALSE(find_card(cards, "A_1_0"));  // forward terms below degree 2 are 0 and not written
  EXPECT_TRUE(find_card(cards, "AP_1_0"));  // the fitted reverse has every term
  for (int p = 0; p <= 3; ++p)
    for (int q = 0; p + q <= 3; ++q)
      if (p + q >= 2) {
        std::string key = "A_" + std::to_string(p) + "_" + std::to_string(q);
        EXPECT_EQ(keyword_double(cards, key), f.sip->a.c[p][q]) << key;
      }
  EXPECT_EQ(keyword_double(cards, "BP_2_2"), f.sip->bp.c[2][2]);

  // The CTYPE card keeps its value free of blanks up to the closing quote.
  EXPECT_EQ(find_card(cards, "CTYPE1")->substr(0, 25), "CTYPE1  = 'RA---TAN-SIP' ");
  FrameDescription plain;
  std::vector<std::string> pc = split_header_string(frame_header_string(plain));
  EXPECT_EQ(find_card(pc, "CTYPE1")->substr(0, 21), "CTYPE1  = 'RA---TAN' ");

  // An extra card plus an omitted keyword replaces a WCS card.
  plain.extra_cards = {fits_card("CTYPE1", std::string("RA---TAN-TPV"))};
  plain.omit_keywords = {"CTYPE1"};
  pc = split_header_string(frame_header_string(plain));
  EXPECT_EQ(keyword_string(pc, "CTYPE1"), "RA---TAN-TPV");
  EXPECT_EQ(std::count_if(pc.begin(), pc.end(),
                          [](const std::string& c) { return c.compare(0, 8, "CTYPE1  ") == 0; }),
            1);
}
