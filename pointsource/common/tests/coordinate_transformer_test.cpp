// The point transformer in-process, both variants: points given on the sky,
// in GRF pixels or in the image's own pixels found in each image's grid,
// against positions the test computes with its own SIP evaluation and
// libwcs on records without distortion.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "pixcore/file.h"
#include "pixcore/tests/test_support.h"
#include "pointsource/common/coordinate_transformer.h"
#include "synth/fits_frames.h"
#include "synth/tarn_tables.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

namespace {

using pointsource::CoordinateTransformer;
using skyweave::synth::FrameDescription;

char const* kRefined[] = {"Use_Refined_Pointing", "refpoint", "TSTREFIN"};
char const* kType[] = {"TransformationType", "tr", "TSTTRANS"};
char const* kGrf[] = {"GRF_Filename", "grf", "TSTGRF"};

// A 128 x 128 frame of 1.2" pixels near (150, 2), turned 20 degrees; with
// `sip` an order-3 distortion of 2 px at the corners.
FrameDescription image_frame(bool sip, double ra = 150.0, double rotation = 20.0) {
  FrameDescription f;
  f.nx = f.ny = 128;
  f.ra = ra;
  f.dec = 2.0;
  f.cdelt1 = -1.2 / 3600.0;
  f.cdelt2 = 1.2 / 3600.0;
  f.crota2 = rotation;
  if (sip) skyweave::synth::set_frame_sip(f, 3, 2.0, 4, 7);
  return f;
}

// A 400 x 400 GRF of 1" pixels over the images.
FrameDescription grf_frame(bool sip) {
  FrameDescription g;
  g.nx = g.ny = 400;
  g.ra = 150.0;
  g.dec = 2.0;
  g.form = skyweave::synth::LinearForm::kCdeltCrota;
  g.crpix1 = g.crpix2 = 200.5;
  if (sip) skyweave::synth::set_frame_sip(g, 3, 1.5, 4, 11);
  return g;
}

// Detector positions near the corners (FITS pixels), where SIP is largest.
const double kCorners[][2] = {{2.0, 3.0}, {126.5, 2.0}, {3.0, 127.0}, {125.0, 126.0}, {64.5, 64.5}};

class Transformer : public pixcore_test::PixcoreTest {
 protected:
  // The command line the cells read.
  void words(std::vector<std::string> w) {
    w.insert(w.begin(), "tool");
    argv_ = std::make_unique<pixcore_test::Argv>(w);
    pixcore::object::Argc = argv_->argc();
    pixcore::object::Argv = argv_->argv();
  }
  std::string write(const std::string& name, const FrameDescription& f) {
    skyweave::synth::write_frame(dir.file(name), f);
    return dir.file(name);
  }
  std::string grf_table(bool with_crota2 = true) {
    skyweave::synth::TarnTableSpec spec;
    spec.keyword_lines = {"\\char PROJTYPE = TAN",
                          "\\real CRVAL1 = 150.0",
                          "\\real CRVAL2 = 2.0",
                          "\\real CRPIX1 = 200.5",
                          "\\real CRPIX2 = 200.5",
                          "\\real CDELT1 = -0.000277777777777778",
                          "\\real CDELT2 = 0.000277777777777778",
                          "\\int NAXIS1 = 400",
                          "\\int NAXIS2 = 400"};
    if (with_crota2) spec.keyword_lines.push_back("\\real CROTA2 = 0.0");
    spec.columns = {{"dummy", 6, "int"}};
    return skyweave::synth::write_tarn_table(dir, "grf.tbl", spec);
  }

  skyweave::synth::TempDir dir;

 private:
  std::unique_ptr<pixcore_test::Argv> argv_;
};

// Both variants over the same images: the all-images one set up from a
// list, the one-image one set up anew for each image.
struct Variants {
  std::unique_ptr<CoordinateTransformer> all;
  std::unique_ptr<CoordinateTransformer> one;
};

Variants make_variants(const std::vector<std::string>& images, const std::string& list_path) {
  Variants v;
  v.all = std::make_unique<CoordinateTransformer>(kRefined, kType, static_cast<int>(images.size()));
  v.all->InitializeGRF(kGrf);
  pixcore::File list(list_path.c_str(), pixcore::kRequired);
  list.Open("r");
  v.all->GetFitsHeader(list);
  list.Close();
  v.one = std::make_unique<CoordinateTransformer>(kRefined, kType);
  v.one->InitializeGRF(kGrf);
  return v;
}

// Maps (x, y) into image i with both variants; both must agree exactly.
int map_both(Variants& v, const std::vector<std::string>& images, int i, double x, double y,
             double* ox, double* oy) {
  v.one->GetFitsHeader(images[i].c_str());
  double ax = 0, ay = 0;
  const int r_all = v.all->Transform(x, y, &ax, &ay, i);
  const int r_one = v.one->Transform(x, y, ox, oy);
  EXPECT_EQ(r_all, r_one);
  if (r_all == pointsource::kPointMapped) {
    EXPECT_EQ(ax, *ox);
    EXPECT_EQ(ay, *oy);
  }
  return r_one;
}

TEST_F(Transformer, NoTransformGivesTheFirstPixelsCentreInEveryImage) {
  const std::vector<std::string> images = {write("a.fits", image_frame(true)),
                                           write("b.fits", image_frame(false))};
  skyweave::synth::write_list_file(dir.file("images.lst"), images);
  words({"-tr", "NoTransform", "-grf", dir.file("missing.fits")});
  Variants v = make_variants(images, dir.file("images.lst"));
  for (int i = 0; i < 2; ++i) {
    double x = 0, y = 0;
    EXPECT_EQ(map_both(v, images, i, 1.0, 1.0, &x, &y), pointsource::kPointMapped);
    EXPECT_EQ(x, 0.5);
    EXPECT_EQ(y, 0.5);
  }
}

// Sky positions of detector pixels, computed by the test, come back to the
// same pixels; each image is distorted with its own coefficients, a plain
// one not at all.
TEST_F(Transformer, SkyToPlaneFindsEachImagesOwnPixels) {
  const std::vector<FrameDescription> frames = {
      image_frame(true), image_frame(false, 150.01, -35.0), image_frame(true, 149.99, 75.0)};
  std::vector<std::string> images;
  for (size_t i = 0; i < frames.size(); ++i) {
    images.push_back(write("f" + std::to_string(i) + ".fits", frames[i]));
  }
  skyweave::synth::write_list_file(dir.file("images.lst"), images);
  words({"-tr", "SkyToPlane", "-grf", dir.file("missing.fits")});
  Variants v = make_variants(images, dir.file("images.lst"));
  for (size_t i = 0; i < frames.size(); ++i) {
    for (const auto& c : kCorners) {
      double ra = 0, dec = 0, x = 0, y = 0;
      skyweave::synth::frame_pixel_to_sky(frames[i], c[0], c[1], &ra, &dec);
      ASSERT_EQ(map_both(v, images, static_cast<int>(i), ra, dec, &x, &y),
                pointsource::kPointMapped);
      EXPECT_NEAR(x, c[0] - 0.5, 0.005) << i;
      EXPECT_NEAR(y, c[1] - 0.5, 0.005) << i;
    }
  }
  // Behind the tangent plane: no position, and NaN rather than a stale one.
  double x = 0, y = 0;
  EXPECT_EQ(map_both(v, images, 1, 330.0, -2.0, &x, &y), pointsource::kPointUnmappable);
  EXPECT_TRUE(std::isnan(x) && std::isnan(y));
  // Outside the image is no failure.
  EXPECT_EQ(map_both(v, images, 1, 150.2, 2.0, &x, &y), pointsource::kPointMapped);
}

// GRF pixels through the sky into the image, both for a GRF table and for
// a GRF image with a SIP distortion of its own.
TEST_F(Transformer, PlaneToPlaneThroughATableOrASipGrf) {
  const FrameDescription frame = image_frame(true);
  const std::vector<std::string> images = {write("f.fits", frame)};
  skyweave::synth::write_list_file(dir.file("images.lst"), images);
  for (bool sip_grf : {false, true}) {
    SCOPED_TRACE(sip_grf ? "SIP GRF image" : "GRF table");
    const FrameDescription grf = grf_frame(sip_grf);
    const std::string grf_path = sip_grf ? write("grf.fits", grf) : grf_table();
    words({"-tr", "PlaneToPlane", "-grf", grf_path});
    Variants v = make_variants(images, dir.file("images.lst"));
    for (const auto& c : kCorners) {
      double ra = 0, dec = 0, gx = 0, gy = 0, x = 0, y = 0;
      skyweave::synth::frame_pixel_to_sky(frame, c[0], c[1], &ra, &dec);
      ASSERT_TRUE(skyweave::synth::frame_sky_to_pixel(grf, ra, dec, &gx, &gy));
      ASSERT_EQ(map_both(v, images, 0, gx, gy, &x, &y), pointsource::kPointMapped);
      EXPECT_NEAR(x, c[0] - 0.5, 0.005);
      EXPECT_NEAR(y, c[1] - 0.5, 0.005);
      if (sip_grf) {
        double back_ra = 0, back_dec = 0;
        EXPECT_EQ(v.all->ConvertXYtoRADec(gx, gy, &back_ra, &back_dec), 0);
        EXPECT_NEAR(back_ra, ra, 1e-7);
        EXPECT_NEAR(back_dec, dec, 1e-7);
      }
    }
  }
}

TEST_F(Transformer, RefinedPointingOnAHeaderWithoutItKeepsThePointing) {
  const FrameDescription frame = image_frame(false);
  const std::vector<std::string> images = {write("f.fits", frame)};
  skyweave::synth::write_list_file(dir.file("images.lst"), images);
  words({"-tr", "SkyToPlane", "-refpoint"});
  Variants v = make_variants(images, dir.file("images.lst"));
  EXPECT_EQ(v.all->RefinedPointing(), 1);
  double ra = 0, dec = 0, x = 0, y = 0;
  skyweave::synth::frame_pixel_to_sky(frame, 10.0, 20.0, &ra, &dec);
  ASSERT_EQ(map_both(v, images, 0, ra, dec, &x, &y), pointsource::kPointMapped);
  EXPECT_NEAR(x, 9.5, 1e-6);
  EXPECT_NEAR(y, 19.5, 1e-6);
}

// A death-test pattern: the message, then the log's two code lines.
std::string fatal(const std::string& message, long code) {
  if (code < 0) return pixcore_test::literal(message);
  char lines[96];
  std::snprintf(lines, sizeof lines,
                "Status Message: 0x%04lx\n[^\n]* from Function 0x%04lx:", code & 0xFFFF,
                code >> 16);
  return pixcore_test::literal(message) + ".*" + lines;
}

bool failed(int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; }

// Every error ends the run with its message and code; the GRF is never
// read for SkyToPlane or NoTransform (the missing GRF above).
TEST_F(Transformer, ErrorsEndTheRun) {
  const std::string image = write("f.fits", image_frame(false));
  FrameDescription zea = image_frame(false);
  zea.projection = skyweave::synth::FrameProjection::kZea;
  const std::string zea_image = write("zea.fits", zea);
  const std::string grf_fits = write("grf.fits", grf_frame(false));
  const std::string no_crota2 = grf_table(false);
  struct Case {
    const char* what;
    std::vector<std::string> words;
    std::string image;
    const char* message;
    long code;  // -1: the table reader's own
  };
  const std::vector<Case> cases = {
      {"type in lower case", {"-tr", "skytoplane"}, image, "input type unknown", 0x26005F},
      {"no type", {}, image, "transform type is not set", 0x260040},
      {"no GRF for PlaneToPlane", {"-tr", "PlaneToPlane"}, image, "missing GRF_filename", 0x450040},
      {"a .fit GRF",
       {"-tr", "PlaneToPlane", "-grf", "grf.fit"},
       image,
       "unrecognized file type for GRF file",
       0x450047},
      {"a GRF table without CROTA2",
       {"-tr", "PlaneToPlane", "-grf", no_crota2},
       image,
       "couldn't read ",
       -1},
      {"ZEA with PlaneToPlane",
       {"-tr", "PlaneToPlane", "-grf", grf_fits},
       zea_image,
       "only TAN and SIN are implemented",
       0x45005C},
      {"an image that does not open",
       {"-tr", "SkyToPlane"},
       dir.file("none.fits"),
       "error reading fitsheader",
       0x450047},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> w = c.words;
    w.insert(w.end(), {"-anc", SKYWEAVE_ANCILLARY_DIR});
    words(w);
    EXPECT_EXIT(
        {
          std::fflush(stdout);
          dup2(2, 1);  // the death test reads standard error
          CoordinateTransformer t(kRefined, kType);
          t.InitializeGRF(kGrf);
          t.GetFitsHeader(c.image.c_str());
          std::exit(0);
        },
        failed, fatal(c.message, c.code));
  }
}

}  // namespace
