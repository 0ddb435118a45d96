// stampcut as a program: stamps against the image blocks the test cuts
// itself about its own SIP inversion of the truth positions, the three
// outputs with their names and keywords, NoTransform stamps, the stack's
// checks and the errors that end a run before any output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/table/tarn.h"
#include "synth/fits_frames.h"
#include "synth/fits_readback.h"
#include "synth/tarn_tables.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/folder_files.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using skyweave::synth::FitsImageData;
using skyweave::synth::FrameDescription;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;

// The folder of the class library's ancillary files, set by the build as a macro.
const std::string kAncillary = SKYWEAVE_ANCILLARY_DIR;

// Runs stampcut in the test's folder, so that the arguments can use bare file names. The -a option
// goes last: the first occurrence of an option is the one read, so a test could still give its
// own.
ProgramResult run(const TempDir& d, std::vector<std::string> args) {
  args.insert(args.end(), {"-a", kAncillary});
  return skyweave::testing::run_program("stampcut", args, d.path(), 30);
}

// A 96 x 96 TAN-SIP frame of 1.2" pixels (SIP about 1.5 px at the
// corners), dithered and turned by its number.
FrameDescription sip_frame(int k) {
  FrameDescription f;
  f.nx = f.ny = 96;
  // Frames 0 to 3 form a 2 x 2 grid of pointings. A step of 0.004 degrees is 14.4 arcsec, or 12
  // pixels of 1.2 arcsec, so the frames overlap widely but not wholly; frame 3 is shifted in both
  // directions and turned by 45 degrees.
  f.ra = 150.0 + 0.004 * (k % 2);
  f.dec = 2.0 + 0.004 * (k / 2);
  f.cdelt1 = -1.2 / 3600.0;
  f.cdelt2 = 1.2 / 3600.0;
  f.crota2 = 15.0 * k;
  f.background = 10.0;
  skyweave::synth::set_frame_sip(f, 3, 1.5, 4, 40 + k);
  return f;
}

// Empty when the header lacks the keyword. Calling value() on that throws, which fails the test
// rather than comparing with a made-up number.
std::optional<double> number(const FitsImageData& image, const char* key) {
  return skyweave::synth::keyword_double(image.cards, key);
}

// The keywords of a header in their order, from the first of `first` on.
std::vector<std::string> keys_from(const FitsImageData& image, const std::string& first) {
  std::vector<std::string> keys;
  bool on = false;
  for (const std::string& c : image.cards) {
    // A card holds its keyword in the first 8 characters, padded with blanks: "BUNIT   " is
    // trimmed to "BUNIT". For a blank keyword the search gives npos, npos + 1 is 0, and the name
    // becomes empty.
    std::string k = c.substr(0, 8);
    k.erase(k.find_last_not_of(' ') + 1);
    // Once the first key is met, every later card counts, whatever its keyword.
    on = on || k == first;
    if (on) keys.push_back(k);
  }
  return keys;
}

// Twelve significant digits leave nine decimals for a right ascension near 150 degrees, far finer
// than a pixel of 1.2 arcsec.
std::string fmt(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.12g", v);
  return b;
}

// The columns are named ra and dec even when the points are pixel positions, so that the runs can
// leave out the column options. The case that looks for a missing column asks for "decl" instead.
void write_points(const TempDir& d, const std::string& name,
                  const std::vector<std::pair<double, double>>& points) {
  skyweave::synth::TarnTableSpec spec;
  spec.columns = {{"ra", 22, "double"}, {"dec", 22, "double"}};
  for (const auto& [x, y] : points) spec.rows.push_back({fmt(x), fmt(y)});
  skyweave::synth::write_tarn_table(d, name, spec);
}

// Four dithered SIP frames with a star at each truth position, each with
// its own mask (N_Masks 1) rejecting a few pixels.
class StampcutStack : public ::testing::Test {
 protected:
  void SetUp() override {
    // Truth positions on the sky: near the middle of frame 0, at its
    // corner, and far away.
    const FrameDescription f0 = sip_frame(0);
    // Positions are taken in frame 0's pixels and turned into sky positions through its full
    // distortion, so the tests know where the points must come out.
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{48.3, 47.6}, {4.4, 5.7}}) {
      double ra = 0, dec = 0;
      skyweave::synth::frame_pixel_to_sky(f0, x, y, &ra, &dec);
      sky.push_back({ra, dec});
    }
    // This point is about a degree away, while a frame is 96 x 1.2 = 115.2 arcsec wide, so it
    // falls on none of them.
    sky.push_back({151.0, 3.0});
    std::vector<std::string> names, masks;
    for (int k = 0; k < 4; ++k) {
      FrameDescription f = sip_frame(k);
      for (const auto& [ra, dec] : sky) {
        double x = 0, y = 0;
        // Stars up to 20 pixels off the frame are kept as well, because their light may reach onto
        // it. The limit 116 is 96 + 20.
        if (skyweave::synth::frame_sky_to_pixel(f, ra, dec, &x, &y) && x > -20 && x < 116 &&
            y > -20 && y < 116) {
          f.stars.push_back({x, y, 5000.0, 1.3});
        }
      }
      // The description is stored with its stars added, since expected_stamp computes the pixels
      // again from it.
      frames.push_back(f);
      names.push_back("f" + std::to_string(k) + ".fits");
      masks.push_back("m" + std::to_string(k) + ".fits");
      skyweave::synth::write_frame(dir.file(names.back()), f);
      // Each entry is column, row and mask value, counted from 0. With -mv1 4 the two pixels of
      // value 4 are rejected, while the one at (50, 50) with value 1 has to stay in the stamps.
      skyweave::synth::write_mask(dir.file(masks.back()), f,
                                  {{10, 12, 4}, {50, 50, 1}, {55, 52, 4}});
    }
    skyweave::synth::write_list_file(dir.file("images.lst"), names);
    skyweave::synth::write_list_file(dir.file("masks.lst"), masks);
    write_points(dir, "points.tbl", sky);
  }

  // The run's options; `extra` comes first, so that it wins (the first
  // occurrence of an option is the one read).
  std::vector<std::string> base(std::vector<std::string> extra) const {
    std::vector<std::string> args = {
        "-i",   "images.lst", "-nmask", "1",  "-m1", "masks.lst", "-mv1", "4", "-psx",   "15",
        "-psy", "15",         "-os",    "st", "-oc", "c",         "-ot",  "t", "-olist", "out.lst"};
    args.insert(args.begin(), extra.begin(), extra.end());
    return args;
  }

  // The stamp the test cuts itself from frame k about the 0-based position
  // (px, py): the image's pixels, NaN off the image and where the mask
  // rejects them.
  std::vector<double> expected_stamp(int k, double px, double py, int half) const {
    // The pixels are computed anew from the frame's description, not read back from the file that
    // stampcut was given.
    const FrameDescription& f = frames[static_cast<size_t>(k)];
    const std::vector<double> pixels = skyweave::synth::frame_pixels(f);
    const long ix = static_cast<long>(std::floor(px)), iy = static_cast<long>(std::floor(py));
    std::vector<double> out;
    // Rows run outside and columns inside, the order in which a stamp's pixels are stored: for a
    // half width of 7, element 0 is the pixel (ix - 7, iy - 7) and element 112 the centre.
    for (long row = iy - half; row <= iy + half; ++row) {
      for (long col = ix - half; col <= ix + half; ++col) {
        const bool in = row >= 0 && col >= 0 && row < f.ny && col < f.nx;
        const bool masked = (col == 10 && row == 12) || (col == 55 && row == 52);
        // The test for being on the image comes first, so that the pixel array is not indexed
        // outside its range. The value goes through float because stampcut holds its images as
        // floats; without this the exact comparison would fail on rounding.
        out.push_back(in && !masked
                          ? static_cast<double>(static_cast<float>(pixels[row * f.nx + col]))
                          : NAN);
      }
    }
    return out;
  }

  TempDir dir;
  std::vector<FrameDescription> frames;
  std::vector<std::pair<double, double>> sky;
};

// NaN equals nothing, not even itself, so a pair of NaNs has to be accepted explicitly. Other
// values must be equal to the last bit, since a stamp is a copy and no interpolation.
bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// Repeats for each point and frame the choice that CropImages makes, and compares each stamp that
// should exist with the test's own cut. The stamps are expected in the order of the frames.
TEST_F(StampcutStack, SkyStampsEqualTheTestsOwnCut) {
  const ProgramResult r = run(dir, base({"-tr", "SkyToPlane", "-ip", "points.tbl"}));
  ASSERT_EQ(r.exit_status, 0) << r.output;
  for (size_t p = 0; p < sky.size(); ++p) {
    SCOPED_TRACE(p + 1);
    std::vector<int> covering;
    for (int k = 0; k < 4; ++k) {
      double x = 0, y = 0;
      if (!skyweave::synth::frame_sky_to_pixel(frames[k], sky[p].first, sky[p].second, &x, &y))
        continue;
      // FITS positions put the centre of the first pixel at 1.0. Here pixel 0 spans 0 to 1 with
      // its centre at 0.5, so floor gives the index of the pixel that holds the point.
      const double px = x - 0.5, py = y - 0.5;
      const long ix = static_cast<long>(std::floor(px)), iy = static_cast<long>(std::floor(py));
      // A stamp exists as soon as one of its pixels lies on the frame. With a half width of 7, ix
      // = -7 still reaches column 0 and ix = -8 does not; at the other end 102 reaches column 95
      // and 103 misses.
      if (iy + 7 < 0 || iy - 7 >= 96 || ix + 7 < 0 || ix - 7 >= 96) continue;
      covering.push_back(k);
      // Stamps are numbered by the images that hold the point, not by the image's place in the
      // list: if frame 0 misses, frame 1 gives stamp 1 with IMAGE_N 2.
      const int n = static_cast<int>(covering.size());
      const std::string name = "st_" + std::to_string(p + 1) + "_" + std::to_string(n) + ".fits";
      const FitsImageData stamp = skyweave::synth::read_fits_image(dir.file(name));
      const std::vector<double> want = expected_stamp(k, px, py, 7);
      ASSERT_EQ(stamp.pixels.size(), want.size());
      int differ = 0;
      for (size_t j = 0; j < want.size(); ++j) differ += !same(stamp.pixels[j], want[j]);
      EXPECT_EQ(differ, 0) << name;
      // The tolerance of 0.01 pixel leaves room for the difference between the test's inversion of
      // the distortion and stampcut's.
      EXPECT_NEAR(number(stamp, "ARRAY_X").value(), px, 0.01);
      EXPECT_NEAR(number(stamp, "ARRAY_Y").value(), py, 0.01);
      // Compared with the file's own ARRAY_X, so that the inversion difference drops out and a
      // tighter limit can hold. A point in the middle of its pixel has px - ix = 0.5 and gives
      // CRPIX 8, the middle of 15 columns counted from 1.
      EXPECT_NEAR(number(stamp, "CRPIX1").value(), number(stamp, "ARRAY_X").value() - ix + 7.5,
                  1e-4);
      EXPECT_NEAR(number(stamp, "CRPIX2").value(), number(stamp, "ARRAY_Y").value() - iy + 7.5,
                  1e-4);
      EXPECT_EQ(number(stamp, "IMAGE_N").value(), k + 1);
      EXPECT_EQ(number(stamp, "PS_N").value(), static_cast<double>(p + 1));
      // A star well inside: its centroid in the stamp is at CRPIX.
      if (ix >= 7 && iy >= 7 && ix + 7 < 96 && iy + 7 < 96 && p == 0) {
        double sx = 0, sy = 0, s = 0;
        for (int j = 0; j < 15; ++j) {
          for (int i = 0; i < 15; ++i) {
            // The background of 10 is taken off first; otherwise it would draw the centroid
            // towards the middle of the stamp. The weights are i + 1 and j + 1 because CRPIX
            // counts from 1.
            const double v = stamp.pixels[static_cast<size_t>(j * 15 + i)] - 10.0;
            if (std::isnan(v)) continue;
            sx += v * (i + 1);
            sy += v * (j + 1);
            s += v;
          }
        }
        EXPECT_NEAR(sx / s, number(stamp, "CRPIX1").value(), 0.03);
        EXPECT_NEAR(sy / s, number(stamp, "CRPIX2").value(), 0.03);
      }
    }
    const std::string line = std::to_string(covering.size()) + " images contained point #" +
                             std::to_string(p + 1) + " with coordinates: ";
    EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
    // One stamp more than the frames that hold the point must not exist.
    EXPECT_FALSE(fs::exists(dir.file("st_" + std::to_string(p + 1) + "_" +
                                     std::to_string(covering.size() + 1) + ".fits")));
    // The cube and the table belong to the point, so a point on no frame must leave neither
    // behind.
    EXPECT_EQ(fs::exists(dir.file("ccube_" + std::to_string(p + 1) + ".fits")), !covering.empty());
    EXPECT_EQ(fs::exists(dir.file("tlist_" + std::to_string(p + 1) + ".tbl")), !covering.empty());
  }
  // The far point is in no image, yet consumes its number.
  EXPECT_NE(r.output.find("0 images contained point #3 with coordinates: "), std::string::npos);
}

// The stamp files' keywords in order, the cube with its WCS from the first
// stamp's own image, and the table's rows.
TEST_F(StampcutStack, OutputsCarryTheirKeywordsInOrder) {
  // A point well inside frame 4 whose stamp misses image 1: its first
  // stamp is not from image 1.
  double ra = 0, dec = 0;
  // The search walks over frame 3 in steps of 4 pixels and stops at the first position that fits.
  // Both loops test found before another round, so ra and dec keep the values of that position.
  bool found = false;
  for (double fy = 10.3; fy < 88 && !found; fy += 4) {
    for (double fx = 10.6; fx < 88 && !found; fx += 4) {
      double x = 0, y = 0;
      skyweave::synth::frame_pixel_to_sky(frames[3], fx, fy, &ra, &dec);
      // The limits leave a margin beyond the half width of 7. For x > 106 the pixel index is at
      // least 105, and 105 - 7 = 98 lies past column 95; for x < -9 the index is at most -10, and
      // -10 + 7 is still negative.
      found = skyweave::synth::frame_sky_to_pixel(frames[0], ra, dec, &x, &y) &&
              (x > 106 || y > 106 || x < -9 || y < -9);
    }
  }
  ASSERT_TRUE(found);
  write_points(dir, "one.tbl", {{ra, dec}});
  const ProgramResult r = run(dir, base({"-tr", "SkyToPlane", "-ip", "one.tbl"}));
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const FitsImageData first = skyweave::synth::read_fits_image(dir.file("st_1_1.fits"));
  const int source = static_cast<int>(number(first, "IMAGE_N").value());
  // If the first stamp came from image 1, the check below that the cube's matrix is not image 1's
  // would mean nothing.
  EXPECT_GT(source, 1);
  const std::vector<std::string> order = {"CRVAL1",  "CRVAL2", "CRPIX1", "CRPIX2", "ARRAY_X",
                                          "ARRAY_Y", "CTYPE1", "CTYPE2", "CD1_1",  "CD1_2",
                                          "CD2_1",   "CD2_2",  "BUNIT"};
  // The list is cut to the length of the expected one, so that keywords after BUNIT are not
  // compared. The minimum keeps a header that is too short from being filled up with empty names.
  std::vector<std::string> got = keys_from(first, "CRVAL1");
  got.resize(std::min(got.size(), order.size()));
  EXPECT_EQ(got, order);
  EXPECT_EQ(skyweave::synth::keyword_string(first.cards, "CTYPE1").value_or(""), "RA---TAN");
  // The frames carry no BUNIT, so this is the unit stampcut assumes for them.
  EXPECT_EQ(skyweave::synth::keyword_string(first.cards, "BUNIT").value_or(""), "DN");
  const FitsImageData source_image =
      skyweave::synth::read_fits_image(dir.file("f" + std::to_string(source - 1) + ".fits"));
  const FitsImageData cube = skyweave::synth::read_fits_image(dir.file("ccube_1.fits"));
  const FitsImageData image_1 = skyweave::synth::read_fits_image(dir.file("f0.fits"));
  for (const char* key : {"CD1_1", "CD1_2", "CD2_1", "CD2_2"}) {
    EXPECT_NEAR(number(cube, key).value(), number(source_image, key).value(), 1e-12) << key;
  }
  // Shows that the two matrices can be told apart: image 1 is not turned, while a frame turned by
  // 15 degrees has a CD1_2 of about 8.6e-5 in size, well above the limit.
  EXPECT_GT(std::fabs(number(cube, "CD1_2").value() - number(image_1, "CD1_2").value()), 1e-6);
  EXPECT_EQ(number(cube, "CRPIX1"), number(first, "CRPIX1"));
  // ARRAY_X is a position in one source image, while the planes of a cube may come from several.
  EXPECT_FALSE(skyweave::synth::find_card(cube.cards, "ARRAY_X").has_value());
  // Counts the stamp files up to the first gap in their numbers.
  int stamps = 0;
  while (fs::exists(dir.file("st_1_" + std::to_string(stamps + 1) + ".fits"))) ++stamps;
  EXPECT_EQ(cube.nz(), stamps);
  if (stamps == 1) {
    EXPECT_EQ(cube.naxes.size(), 2u);
  }
  for (int k = 1; k <= stamps; ++k) {
    const FitsImageData s =
        skyweave::synth::read_fits_image(dir.file("st_1_" + std::to_string(k) + ".fits"));
    // Keyword IMGk tells which image plane k was cut from, and has to agree with the IMAGE_N of
    // stamp file k.
    EXPECT_EQ(number(cube, ("IMG" + std::to_string(k)).c_str()), number(s, "IMAGE_N"));
    // A plane has 15 x 15 = 225 pixels, so plane 2 takes the elements 225 to 449.
    const std::vector<double> plane(cube.pixels.begin() + (k - 1) * 225,
                                    cube.pixels.begin() + k * 225);
    for (size_t j = 0; j < plane.size(); ++j) EXPECT_TRUE(same(plane[j], s.pixels[j]));
  }
  // The output list names the stamp files in writing order.
  std::vector<std::string> listed;
  for (int k = 1; k <= stamps; ++k) listed.push_back("st_1_" + std::to_string(k) + ".fits");
  std::string text;
  for (const std::string& l : listed) text += l + "\n";
  EXPECT_EQ(skyweave::synth::read_text_file(dir.file("out.lst")), text);
  // The table, read back with the TARN reader: one row a stamp, starting
  // with its image number, a NaN pixel as -1.0e8; one FITS_Filename a stamp.
  TblFileInfo* info = nullptr;
  // The handle is negative when the table cannot be opened; the calls below depend on a valid one.
  const int h = tbl_open(dir.file("tlist_1.tbl").c_str(), &info);
  ASSERT_GE(h, 0);
  int rows = 0;
  tbl_numcheck(h, &rows);
  EXPECT_EQ(rows, stamps);
  EXPECT_EQ(info->ncols, 15 * 15 + 2);  // Row, Col0 .. Col225
  // Col0 holds the image number, so pixel j of the stamp is in the column j + 1 places after the
  // first: pixel 0 in Col1, pixel 224 in Col225.
  const int col0 = tbl_column(h, "Col0");
  ASSERT_GE(col0, 0);
  for (int k = 0; k < stamps; ++k) {
    const FitsImageData s =
        skyweave::synth::read_fits_image(dir.file("st_1_" + std::to_string(k + 1) + ".fits"));
    double image = 0;
    ASSERT_EQ(tbl_colval(h, k, col0, 1, &image), 0);
    EXPECT_EQ(image, number(s, "IMAGE_N").value());
    for (int j = 0; j < 225; ++j) {
      double v = 0;
      ASSERT_EQ(tbl_colval(h, k, col0 + 1 + j, 1, &v), 0);
      if (std::isnan(s.pixels[static_cast<size_t>(j)])) {
        EXPECT_EQ(v, -1.0e8);
      } else {
        // The table holds its numbers as text with limited digits, so they are compared to one
        // part in a thousand, with a small floor for values near zero.
        EXPECT_NEAR(v, s.pixels[static_cast<size_t>(j)], 1e-3 * std::fabs(v) + 1e-6);
      }
    }
  }
  int filenames = 0;
  char name[kTblKeyTextSize], value[kTblKeyTextSize];
  // The keyword occurs once for every stamp, so all the keys are walked through rather than one
  // looked up by name.
  for (int k = 0; k < info->nkeys; ++k) {
    tbl_keyinfo(h, k, name, value);
    filenames += std::string(name) == "FITS_Filename";
  }
  EXPECT_EQ(filenames, stamps);
  tbl_close(h);
}

// The same point is given once as a sky position and once as a pixel of a reference frame; both
// runs must cut identical stamps.
TEST_F(StampcutStack, PlaneToPlanePointsGiveTheSameStamps) {
  // GRF pixels of the first truth position through frame 0's own grid.
  FrameDescription grf = sip_frame(0);
  // The reference grid has no distortion and is larger than the frames. Its centre, (200 + 1) / 2
  // = 100.5, keeps frame 0's pointing.
  grf.sip.reset();
  grf.nx = grf.ny = 200;
  grf.crpix1 = grf.crpix2 = 100.5;
  skyweave::synth::write_frame(dir.file("grf.fits"), grf);
  double gx = 0, gy = 0;
  ASSERT_TRUE(skyweave::synth::frame_sky_to_pixel(grf, sky[0].first, sky[0].second, &gx, &gy));
  write_points(dir, "grf_points.tbl", {{gx, gy}});
  // The two runs share a folder. Their -os prefixes come ahead of the one in base and so win,
  // which keeps the stamp files of both apart.
  ASSERT_EQ(run(dir, base({"-tr", "SkyToPlane", "-ip", "points.tbl", "-os", "sky"})).exit_status,
            0);
  const ProgramResult r =
      run(dir,
          base({"-tr", "PlaneToPlane", "-grf", "grf.fits", "-ip", "grf_points.tbl", "-os", "grf"}));
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const FitsImageData a = skyweave::synth::read_fits_image(dir.file("sky_1_1.fits"));
  const FitsImageData b = skyweave::synth::read_fits_image(dir.file("grf_1_1.fits"));
  for (size_t j = 0; j < a.pixels.size(); ++j) EXPECT_TRUE(same(a.pixels[j], b.pixels[j]));
  // CRVAL has to hold the sky position found from the reference pixel, not the pixel itself. The
  // limit of 1e-7 degrees is 0.00036 arcsec.
  EXPECT_NEAR(number(b, "CRVAL1").value(), sky[0].first, 1e-7);
  EXPECT_NEAR(number(b, "CRVAL2").value(), sky[0].second, 1e-7);
}

// NoTransform: the point is an image pixel position, the stamp WCS a
// linear pixel one with no celestial keywords.
TEST(Stampcut, NoTransformStamps) {
  struct Case {
    const char* what;
    std::string psx, psy;
    long nx, ny;
  };
  // The size of 10 is lowered to 9, while 7 and 1 are odd and stay. The second case is the
  // smallest stamp there is, with half widths of 0.
  const std::vector<Case> cases = {{"10 x 7", "10", "7", 9, 7}, {"1 x 1", "1", "1", 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    FrameDescription f;
    f.nx = f.ny = 40;
    // Stars and noise make neighbouring pixels differ, so that a stamp centred one pixel off would
    // be noticed.
    f.random_stars.count = 5;
    f.background = 3.0;
    f.noise_sigma = 1.0;
    skyweave::synth::write_frame(d.file("a.fits"), f);
    // Both files hold the same image, so both stamps can be checked against one set of pixels.
    skyweave::synth::write_frame(d.file("b.fits"), f);
    // A list whose last line has no line end names every image.
    skyweave::synth::write_list_file(d.file("images.lst"), {"a.fits", "b.fits"}, false);
    const ProgramResult r = run(d, {"-i", "images.lst", "-tr", "NoTransform", "-x", "10", "-y",
                                    "20", "-psx", c.psx, "-psy", c.psy, "-os", "s"});
    ASSERT_EQ(r.exit_status, 0) << r.output;
    const std::vector<double> pixels = skyweave::synth::frame_pixels(f);
    for (int k = 1; k <= 2; ++k) {
      const FitsImageData s =
          skyweave::synth::read_fits_image(d.file("s_1_" + std::to_string(k) + ".fits"));
      ASSERT_EQ(s.nx(), c.nx);
      ASSERT_EQ(s.ny(), c.ny);
      // Centred on pixel (9, 19).
      const long hx = c.nx / 2, hy = c.ny / 2;
      EXPECT_EQ(s.pixels[static_cast<size_t>(hy * c.nx + hx)],
                static_cast<double>(static_cast<float>(pixels[19 * 40 + 9])));
      // CRVAL repeats the point as it was given, counted from 1. The point lies on the centre of
      // its pixel: 0-based it is 9.5, and 9.5 - 9 + hx + 0.5 = hx + 1, which is 5 for a width of
      // 9.
      EXPECT_EQ(number(s, "CRVAL1"), 10.0);
      EXPECT_EQ(number(s, "CRVAL2"), 20.0);
      EXPECT_NEAR(number(s, "CRPIX1").value(), hx + 1.0, 1e-6);
      for (const char* key : {"CTYPE1", "CTYPE2", "CD1_1", "CDELT1", "CROTA2"}) {
        EXPECT_FALSE(skyweave::synth::find_card(s.cards, key).has_value()) << key;
      }
    }
  }
}

// A point whose pixel lies 3 columns beyond the last one: a stamp only when
// the half width reaches back into the image, NaN (-1.0e8 in the table)
// where it does not.
TEST(Stampcut, PointBeyondTheEdge) {
  // The point's pixel is column 22 of an image that ends at column 19. A width of 5 starts at 22 -
  // 2 = 20 and misses; a width of 7 starts at 22 - 3 = 19 and takes in one column.
  for (int psx : {5, 7}) {
    SCOPED_TRACE(psx);
    TempDir d;
    FrameDescription f;
    f.nx = f.ny = 20;
    f.background = 4.0;
    skyweave::synth::write_frame(d.file("a.fits"), f);
    skyweave::synth::write_list_file(d.file("images.lst"), {"a.fits"});
    // 0-based (22.4, 10.5): ix = nx + 2.
    const ProgramResult r =
        run(d, {"-i", "images.lst", "-tr", "NoTransform", "-x", "22.9", "-y", "11", "-psx",
                std::to_string(psx), "-psy", "3", "-os", "s", "-ot", "t", "-oc", "c"});
    // A point that gives no stamp is not an error: the run ends with status 0 for both widths.
    ASSERT_EQ(r.exit_status, 0) << r.output;
    ASSERT_EQ(fs::exists(d.file("s_1_1.fits")), psx == 7);
    if (psx != 7) continue;
    const FitsImageData s = skyweave::synth::read_fits_image(d.file("s_1_1.fits"));
    for (int j = 0; j < 3; ++j) {
      for (int i = 0; i < 7; ++i) {
        const double v = s.pixels[static_cast<size_t>(j * 7 + i)];
        if (i == 0) {
          EXPECT_EQ(v, 4.0);  // column 19, the last of the image
        } else {
          EXPECT_TRUE(std::isnan(v)) << i;
        }
      }
    }
    // The reference pixel follows the point, not the part of the stamp that is on the image: it is
    // 3.9 here, in the blank area.
    EXPECT_NEAR(skyweave::synth::keyword_double(s.cards, "CRPIX1").value(), 22.4 - 22 + 3.5, 1e-5);
    // A cube of one stamp has two axes.
    const FitsImageData cube = skyweave::synth::read_fits_image(d.file("ccube_1.fits"));
    EXPECT_EQ(cube.naxes, (std::vector<long>{7, 3}));
    EXPECT_EQ(skyweave::synth::keyword_long(cube.cards, "IMG1").value_or(0), 1);
    TblFileInfo* info = nullptr;
    const int h = tbl_open(d.file("tlist_1.tbl").c_str(), &info);
    ASSERT_GE(h, 0);
    double first = 0, second = 0;
    // Col1 is the stamp's first pixel, which lies on image column 19; Col2 is the next one,
    // already off the image.
    tbl_colval(h, 0, tbl_column(h, "Col1"), 1, &first);
    tbl_colval(h, 0, tbl_column(h, "Col2"), 1, &second);
    EXPECT_EQ(first, 4.0);
    EXPECT_EQ(second, -1.0e8);
    tbl_close(h);
  }
}

// The stack's checks, and the errors that end a run before any output.
TEST(Stampcut, StackChecksAndErrors) {
  // The code is the full status value of the expected error; -1 stands for a case whose code is
  // not compared.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string message;
    long code;
  };
  const std::vector<std::string> ok = {"-i",   "images.lst", "-tr",  "NoTransform",
                                       "-psx", "5",          "-psy", "5"};
  // Takes both lists by value and appends, so ok itself stays as it is for the next case. Since
  // the first occurrence of an option wins, cases that change or drop one of ok's options spell
  // out the whole command.
  auto with = [](std::vector<std::string> b, std::vector<std::string> extra) {
    b.insert(b.end(), extra.begin(), extra.end());
    return b;
  };
  const std::vector<Case> cases = {
      {"a second image of another unit",
       with({"-i", "units.lst", "-tr", "NoTransform", "-psx", "5", "-psy", "5"},
            {"-os", "s", "-x", "5", "-y", "5"}),
       "All the images have to be of the same BUNIT", 0x55},
      {"no CTYPE1",
       with({"-i", "noctype.lst", "-tr", "NoTransform", "-psx", "5", "-psy", "5"},
            {"-os", "s", "-x", "5", "-y", "5"}),
       "Keyword CTYPE1 is missing in the header of ", 0x40},
      {"CDELT without CROTA2 and no CD",
       with({"-i", "nocrota.lst", "-tr", "NoTransform", "-psx", "5", "-psy", "5"},
            {"-os", "s", "-x", "5", "-y", "5"}),
       "Neither CDELT nor CD-matrix is in the header of ", 0x40},
      {"a second mask list too short",
       with(ok, {"-os", "s", "-x", "5", "-y", "5", "-nmask", "2", "-m1", "masks3.lst", "-mv1", "1",
                 "-m2", "masks2.lst", "-mv2", "1"}),
       "don't have so many lines in the file", -1},
      {"only SinglePoint_Y, with a table", with(ok, {"-os", "s", "-y", "5", "-ip", "points.tbl"}),
       "SinglePoint_X and SinglePoint_Y have to be given together", 0x270048},
      {"no output prefix", with(ok, {"-x", "5", "-y", "5"}),
       "no output requested, no point running", 0x250040},
      {"a coordinate column missing", with(ok, {"-os", "s", "-ip", "points.tbl", "-yname", "decl"}),
       "coordinate columns are mandatory in the input table", 0x270040},
      {"no X size",
       {"-i", "images.lst", "-tr", "NoTransform", "-psy", "5", "-os", "s", "-x", "5", "-y", "5"},
       "PostStamp X size is not given",
       0x250040},
      {"size 0",
       {"-i", "images.lst", "-tr", "NoTransform", "-psx", "0", "-psy", "5", "-os", "s", "-x", "5",
        "-y", "5"},
       "PostStamp X size should be at least 1",
       0x250049},
      {"a stamp too wide for the table",
       {"-i", "images.lst", "-tr", "NoTransform", "-psx", "101", "-psy", "101", "-os", "s", "-ot",
        "t", "-x", "5", "-y", "5"},
       "PostStamp too large for the stamp table",
       0x250049},
      // Names no file can take, refused before the stamp files are written.
      {"a cube name too long for a folder entry",
       with(ok, {"-os", "s", "-oc", std::string(260, 'c'), "-x", "5", "-y", "5"}),
       "couldn't create output file " + std::string(260, 'c') + "cube_1.fits: File name too long",
       0x1E0069},
      {"an output list name too long",
       with(ok, {"-os", "s", "-olist", std::string(260, 'l'), "-x", "5", "-y", "5"}),
       "couldn't create output file " + std::string(260, 'l') + ": File name too long", 0x1E0069},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case gets a fresh folder with the full set of inputs, whichever of them it uses, so
    // the cases do not depend on their order.
    TempDir d;
    FrameDescription f;
    f.nx = f.ny = 16;
    for (const char* n : {"a.fits", "b.fits", "c.fits"}) skyweave::synth::write_frame(d.file(n), f);
    FrameDescription jy = f;
    jy.extra_cards.push_back(skyweave::synth::fits_card("BUNIT", "MJy/sr"));
    skyweave::synth::write_frame(d.file("jy.fits"), jy);
    FrameDescription dn = f;
    dn.extra_cards.push_back(skyweave::synth::fits_card("BUNIT", "DN"));
    skyweave::synth::write_frame(d.file("dn.fits"), dn);
    FrameDescription noctype = f;
    noctype.omit_keywords = {"CTYPE1"};
    skyweave::synth::write_frame(d.file("noctype.fits"), noctype);
    // Writes the CDELT form, so there is no CD matrix to fall back on, and then drops CROTA2,
    // without which the CDELT form is incomplete.
    FrameDescription nocrota = f;
    nocrota.form = skyweave::synth::LinearForm::kCdeltCrota;
    nocrota.omit_keywords = {"CROTA2"};
    skyweave::synth::write_frame(d.file("nocrota.fits"), nocrota);
    // The good list mixes images without BUNIT and one that says DN. It passes the unit check, so
    // the cases that use it get as far as their own error.
    skyweave::synth::write_list_file(d.file("images.lst"), {"a.fits", "dn.fits", "c.fits"});
    skyweave::synth::write_list_file(d.file("units.lst"), {"a.fits", "dn.fits", "jy.fits"});
    skyweave::synth::write_list_file(d.file("noctype.lst"), {"a.fits", "noctype.fits"});
    skyweave::synth::write_list_file(d.file("nocrota.lst"), {"a.fits", "nocrota.fits"});
    for (const char* n : {"m1.fits", "m2.fits", "m3.fits"})
      skyweave::synth::write_mask(d.file(n), f, {});
    // The list of two is one line short for three images, so the run fails at the third image
    // although the first mask list is complete.
    skyweave::synth::write_list_file(d.file("masks3.lst"), {"m1.fits", "m2.fits", "m3.fits"});
    skyweave::synth::write_list_file(d.file("masks2.lst"), {"m1.fits", "m2.fits"});
    write_points(d, "points.tbl", {{5, 5}});
    // Taken after the inputs are written and before the run, so that any difference is stampcut's
    // doing.
    const auto before = skyweave::testing::folder_files(d.path());
    const ProgramResult r = run(d, c.args);
    // Nothing written, no temporary left, the inputs as they were.
    skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(d.path()));
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_NE(r.exit_status, 0);
    if (c.code >= 0) {
      char line[64];
      // The message shows the lower 16 bits of the code: 0x250040 appears as 0x0040.
      std::snprintf(line, sizeof line, "Status Message: 0x%04lx", c.code & 0xFFFF);
      EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
      // A process can hand back one byte, so the exit status is the lowest byte of the code:
      // 0x250040 gives 0x40, which is 64. A code whose lowest byte is 0 has to end as 255, or the
      // failure would look like success.
      EXPECT_EQ(r.exit_status, c.code & 0xFF ? static_cast<int>(c.code & 0xFF) : 255);
    }
    for (const auto& e : fs::directory_iterator(d.path())) {
      // No input's name starts with "s_" or "t", so a file that does would be a stamp or a table
      // of the failed run.
      const std::string name = e.path().filename().string();
      EXPECT_TRUE(name.rfind("s_", 0) != 0 && name.rfind("t", 0) != 0) << name;
    }
  }
  // A first image without BUNIT and a second saying "DN" are one stack.
  TempDir d;
  FrameDescription f;
  f.nx = f.ny = 16;
  skyweave::synth::write_frame(d.file("a.fits"), f);
  FrameDescription dn = f;
  dn.extra_cards.push_back(skyweave::synth::fits_card("BUNIT", "DN"));
  skyweave::synth::write_frame(d.file("dn.fits"), dn);
  skyweave::synth::write_list_file(d.file("images.lst"), {"a.fits", "dn.fits"});
  EXPECT_EQ(run(d, with(ok, {"-os", "s", "-x", "5", "-y", "5"})).exit_status, 0);
  // The second stamp proves that the image saying DN was accepted into the stack and cut as well.
  EXPECT_TRUE(fs::exists(d.file("s_1_2.fits")));
}

// The mask options are known by stem and number: -m1 and -mv12 pass without a warning, while -m
// without a number and -mva with a letter are named as unknown.
TEST(Stampcut, UnknownArgumentsAreNamed) {
  struct Case {
    const char* word;
    bool warned;
  };
  const Case cases[] = {
      {"-m1", false}, {"-mv12", false}, {"-m", true}, {"-mva", true}, {"-vv", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    // No images are needed here: the test looks for the warning in the output and leaves the exit
    // status aside.
    const ProgramResult r = skyweave::testing::run_program("stampcut", {c.word, "-i", "none.lst"});
    const std::string warning =
        std::string("argument on the command line \"") + c.word + "\" is not known\n";
    EXPECT_EQ(r.output.find(warning) != std::string::npos, c.warned) << r.output;
  }
}

}  // namespace
