// starblank as a program: the masks it writes against masks the test
// computes from first principles, the bits and pixel types, the point
// sources of every kind, SkyToPlane on SIP masks, and the errors that end
// a run before any output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "synth/fits_frames.h"
#include "synth/fits_readback.h"
#include "synth/tarn_tables.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using skyweave::synth::FrameDescription;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;

// The macro has to be defined by the build; run() passes the directory on with -a.
const std::string kAncillary = SKYWEAVE_ANCILLARY_DIR;

// A point given in the mask's own FITS pixels (NoTransform), or on the sky.
struct Pt {
  double x, y;
};

// Sets only the size; the other fields keep the defaults of FrameDescription, and a test that
// needs a rotation or a scale changes the returned copy.
FrameDescription mask_frame(long nx, long ny) {
  FrameDescription f;
  f.nx = nx;
  f.ny = ny;
  return f;
}

// A 16-bit mask of nx x ny zeros (or with `set` bits), its name in the list.
std::string write_zero_mask(const TempDir& d, const std::string& name, long nx, long ny,
                            int bitpix = 16,
                            const std::vector<skyweave::synth::MaskBits>& set = {}) {
  // The file is written inside the temporary directory, but the bare name is returned, because the
  // lists and the expected output names such as out_m.fits are built from it.
  skyweave::synth::write_mask(d.file(name), mask_frame(nx, ny), set, bitpix);
  return name;
}

// A point table of double columns `xname`, `yname`.
void write_points(const TempDir& d, const std::string& name, const std::vector<Pt>& points,
                  const std::string& xname = "RA", const std::string& yname = "Dec") {
  skyweave::synth::TarnTableSpec spec;
  // The default names RA and Dec are found without -xname and -yname; other names need both
  // options.
  spec.columns = {{xname, 22, "double"}, {yname, 22, "double"}};
  for (const Pt& p : points) {
    char x[32], y[32];
    // Fifteen significant digits take at most 22 characters, as in -1.23456789012345e-308, which
    // fits the column width and leaves room in the buffer.
    std::snprintf(x, sizeof x, "%.15g", p.x);
    std::snprintf(y, sizeof y, "%.15g", p.y);
    spec.rows.push_back({x, y});
  }
  skyweave::synth::write_tarn_table(d, name, spec);
}

ProgramResult run(const TempDir& d, std::vector<std::string> args) {
  // args is a copy, so a caller can use its own vector again for the next run.
  args.insert(args.end(), {"-a", kAncillary});
  return skyweave::testing::run_program("starblank", args, d.path(), 30);
}

int npsmaskd(const skyweave::synth::FitsImageData& image) {
  // A missing keyword gives -1, which no expected count equals, so it fails the comparison instead
  // of passing for 0.
  return static_cast<int>(skyweave::synth::keyword_long(image.cards, "NPSMASKD").value_or(-1));
}

// The pixels of the 0-based position p (pixel k covers [k, k + 1)) that a
// circle of radius r marks: those whose square's nearest point to p lies
// within r.
bool in_circle(double px, double py, long i, long j, int r) {
  // Clamping the position to the pixel's square gives the nearest point of that square, or the
  // position itself when it lies inside. For p = (5.5, 5.5) and r = 1, pixel 4 has its nearest
  // edge at 5, 0.5 away, so the corner (4, 4) has 0.25 + 0.25 <= 1 and is marked; pixel 3 is 1.5
  // away and is not.
  const double nx = std::clamp(px, static_cast<double>(i), i + 1.0);
  const double ny = std::clamp(py, static_cast<double>(j), j + 1.0);
  return (nx - px) * (nx - px) + (ny - py) * (ny - py) <= static_cast<double>(r) * r;
}

// A box of w x h about the pixel holding p, even sizes one pixel wider.
bool in_box(double px, double py, long i, long j, int w, int h) {
  // Integer halves give the extra pixel of even sizes: w = 4 allows offsets -2 to 2, five columns,
  // and h = 3 allows -1 to 1, three rows. The floor agrees with the program's cut toward zero for
  // positions from 0 up, which are the ones compared here.
  return std::abs(i - static_cast<long>(std::floor(px))) <= w / 2 &&
         std::abs(j - static_cast<long>(std::floor(py))) <= h / 2;
}

// Lists the non-zero pixels as "column,row" from 0, row by row. A list compared without sorting
// has to be written in that same order.
std::vector<std::string> marked(const skyweave::synth::FitsImageData& image) {
  std::vector<std::string> out;
  for (long j = 0; j < image.ny(); ++j) {
    for (long i = 0; i < image.nx(); ++i) {
      if (image.pixels[static_cast<size_t>(j * image.nx() + i)] != 0) {
        out.push_back(std::to_string(i) + "," + std::to_string(j));
      }
    }
  }
  return out;
}

// The Part's own cases: one point, NoTransform, on a 100 x 100 mask.
TEST(StarblankMasks, SinglePointCases) {
  // count is the expected NPSMASKD, marked_count the number of non-zero pixels. A marked_count of
  // -1 asks for the comparison with in_circle instead, which is fixed at radius 25.
  struct Case {
    const char* what;
    Pt point;  // 0-based
    std::vector<std::string> shape;
    int count;
    std::vector<std::string> pixels;  // the marked pixels, or empty: compare count only
    int marked_count;
  };
  // At the corner (5, 5) the offsets -1, 0 and 1 lie 0, 0 and 1 away, so of the 3 x 3 pixels only
  // (6, 6), with 1 + 1 > 1, stays clear: 8. Box 4 x 3 covers 5 x 3 = 15. If the box won over the
  // circle, the fifth case would give 81 and not 9. The point at -20.5 is cut to pixel -20: radius
  // 5 reaches only -15 and is not counted, while radius 25 reaches 5 and is.
  const std::vector<Case> cases = {
      {"a pixel corner, radius 1",
       {5.0, 5.0},
       {"-psr", "1"},
       1,
       {"4,4", "5,4", "6,4", "4,5", "5,5", "6,5", "4,6", "5,6"},
       8},
      {"a pixel centre, radius 1", {5.5, 5.5}, {"-psr", "1"}, 1, {}, 9},
      {"radius 0", {5.3, 5.7}, {"-psr", "0"}, 1, {"5,5"}, 1},
      {"box 4 x 3", {10.2, 10.6}, {"-psx", "4", "-psy", "3"}, 1, {}, 15},
      {"the circle wins over the box",
       {5.5, 5.5},
       {"-psr", "1", "-psx", "9", "-psy", "9"},
       1,
       {},
       9},
      {"20 px outside, radius 5", {-20.5, 50.5}, {"-psr", "5"}, 0, {}, 0},
      {"20 px outside, radius 25", {-20.5, 50.5}, {"-psr", "25"}, 1, {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    // Each case has its own directory, so no output of an earlier case can be read by mistake.
    skyweave::synth::write_list_file(d.file("masks.lst"), {write_zero_mask(d, "m.fits", 100, 100)});
    // A word after an option that begins with "-" is no value: a negative
    // position comes from a table.
    write_points(d, "point.tbl", {{c.point.x + 0.5, c.point.y + 0.5}});
    std::vector<std::string> args = {"-i", "masks.lst", "-tr",  "NoTransform", "-bit",
                                     "3",  "-opr",      "out_", "-ip",         "point.tbl"};
    args.insert(args.end(), c.shape.begin(), c.shape.end());
    const ProgramResult r = run(d, args);
    ASSERT_EQ(r.exit_status, 0) << r.output;
    const auto out = skyweave::synth::read_fits_image(d.file("out_m.fits"));
    EXPECT_EQ(npsmaskd(out), c.count);
    const std::vector<std::string> got = marked(out);
    if (!c.pixels.empty()) {
      // Compared in order, which works because the expected list is written row by row like the
      // result of marked().
      EXPECT_EQ(got, c.pixels);
    }
    if (c.marked_count >= 0) {
      EXPECT_EQ(static_cast<int>(got.size()), c.marked_count);
    } else {
      // Marked pixels lie inside the mask and within the radius.
      EXPECT_FALSE(got.empty());
      // Every pixel is checked both ways: those within 25 have to be set and all others clear, so
      // a disc cut at the wrong mask edge fails.
      for (long j = 0; j < 100; ++j) {
        for (long i = 0; i < 100; ++i) {
          EXPECT_EQ(out.pixels[static_cast<size_t>(j * 100 + i)] != 0,
                    in_circle(c.point.x, c.point.y, i, j, 25))
              << i << "," << j;
        }
      }
    }
  }
}

// 200 seeded points (and a few far outside) on a 128 x 128 mask: the output
// equals, pixel by pixel, the mask the test computes.
TEST(StarblankMasks, SeededPointsEqualTheMaskFromFirstPrinciples) {
  // The fixed seed makes a failure repeatable. The standard fixes the generator's sequence but not
  // how the distribution turns it into doubles, so another standard library may test other points.
  std::mt19937_64 random(2026);
  std::uniform_real_distribution<double> on_mask(0.0, 128.0);
  std::vector<Pt> points;  // 0-based
  for (int k = 0; k < 200; ++k) points.push_back({on_mask(random), on_mask(random)});
  // Each lies more than 30 pixels off the mask, and the largest radius is 12, so none of them may
  // mark a pixel or be counted.
  std::vector<Pt> far = {{-40.3, 60.2}, {170.7, 10.1}, {64.0, -33.3}, {20.5, 200.9}};
  struct Shape {
    std::vector<std::string> args;
    int r, w, h;  // r < 0: a box
  };
  // Radius 0 marks just the pixel that holds the point, and the 4 x 3 box covers both an even and
  // an odd size. The numbers after the arguments have to match them, since the expected mask is
  // computed from the numbers alone.
  const std::vector<Shape> shapes = {{{"-psr", "0"}, 0, 0, 0},
                                     {{"-psr", "1"}, 1, 0, 0},
                                     {{"-psr", "5"}, 5, 0, 0},
                                     {{"-psr", "12"}, 12, 0, 0},
                                     {{"-psx", "4", "-psy", "3"}, -1, 4, 3},
                                     {{"-psx", "5", "-psy", "5"}, -1, 5, 5}};
  // All shapes share one directory and one input mask; each run writes out_m.fits anew, and it is
  // read back before the next run.
  TempDir d;
  skyweave::synth::write_list_file(d.file("masks.lst"), {write_zero_mask(d, "m.fits", 128, 128)});
  std::vector<Pt> fits_points;
  for (const std::vector<Pt>* set : {&points, &far}) {
    // The table holds FITS positions, where the first pixel's centre is 1.0, while the test counts
    // from the pixel's lower edge at 0.0. That centre is 0.5 here, so half a pixel is added.
    for (const Pt& p : *set) fits_points.push_back({p.x + 0.5, p.y + 0.5});
  }
  write_points(d, "points.tbl", fits_points, "px", "py");
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.args[1]);
    std::vector<std::string> args = {"-i",     "masks.lst", "-tr",    "NoTransform", "-bit",
                                     "0",      "-opr",      "out_",   "-ip",         "points.tbl",
                                     "-xname", "px",        "-yname", "py"};
    args.insert(args.end(), s.args.begin(), s.args.end());
    const ProgramResult r = run(d, args);
    ASSERT_EQ(r.exit_status, 0) << r.output;
    const auto out = skyweave::synth::read_fits_image(d.file("out_m.fits"));
    // All 200 points on the mask count, whatever the shape, even where their marks overlap; a
    // count of 204 would mean that the far points were counted too.
    EXPECT_EQ(npsmaskd(out), 200);
    int differ = 0;
    for (long j = 0; j < 128; ++j) {
      for (long i = 0; i < 128; ++i) {
        // A pixel is expected when any point covers it, as the program sets the same bit again
        // without effect.
        bool expected = false;
        for (const Pt& p : points) {
          expected = expected ||
                     (s.r >= 0 ? in_circle(p.x, p.y, i, j, s.r) : in_box(p.x, p.y, i, j, s.w, s.h));
        }
        // Adds 1 for each pixel that is set but not expected, or expected but not set, so a
        // failure reports one total and not thousands of lines.
        differ += (out.pixels[static_cast<size_t>(j * 128 + i)] != 0) != expected;
      }
    }
    // The program measures distances in float and the test in double. No difference at all is
    // allowed, which holds as long as no point puts a pixel's edge within rounding of the radius;
    // keep this in mind when changing the seed or the radii.
    EXPECT_EQ(differ, 0);
  }
}

// The bit, the output's pixel type and what copy mode keeps.
TEST(StarblankMasks, BitsAndTypes) {
  // marked and kept are compared as the signed values read back from the file, so bit 15 shows as
  // -32768.
  struct Case {
    const char* what;
    int input_bitpix;
    std::string bit;
    bool copy;
    int bitpix;     // of the output
    double marked;  // value of the marked pixel (3, 3)
    double kept;    // value of the unmarked pixel (0, 0)
  };
  // Without copying, the mask value picks the type: bit 3 gives 8, which fits a byte, and bit 8
  // gives 256, the first that needs 16 bits. In copy mode the input's type stays and the new bit
  // is added to what is there: 0x4105 | 8 is 0x410D, and 0x85 | 2 is 0x87.
  const std::vector<Case> cases = {
      {"bit 3: a byte mask", 16, "3", false, 8, 8, 0},
      {"bit 8: a 16-bit mask", 16, "8", false, 16, 256, 0},
      {"bit 15: the sign bit", 16, "15", false, 16, -32768, 0},
      {"copy keeps every bit of a 16-bit mask", 16, "3", true, 16, 0x4105 | 8, 0x4101},
      {"copy of a byte mask with a low bit", 8, "1", true, 8, 0x85 | 2, 0x81},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    std::vector<skyweave::synth::MaskBits> bits;
    if (c.copy) {
      // Every pixel starts non-zero, so the unmarked pixel (0, 0) shows whether the data were
      // copied or zeroed. The 16-bit fill also has bits above the low byte, which would be lost if
      // the output became a byte mask.
      const long fill = c.input_bitpix == 8 ? 0x81 : 0x4101;
      skyweave::synth::write_mask(d.file("m.fits"), mask_frame(8, 8), {{3, 3, 4}}, c.input_bitpix,
                                  fill);
    } else {
      write_zero_mask(d, "m.fits", 8, 8, c.input_bitpix);
    }
    skyweave::synth::write_list_file(d.file("masks.lst"), {"m.fits"});
    // The FITS position (4, 4) is the centre of pixel (3, 3) counted from 0, and radius 0 marks
    // that pixel alone.
    std::vector<std::string> args = {"-i",   "masks.lst", "-tr",  "NoTransform", "-bit", c.bit,
                                     "-opr", "out_",      "-psr", "0",           "-x",   "4",
                                     "-y",   "4"};
    if (c.copy) args.insert(args.end(), {"-use", "copy_input_data"});
    const ProgramResult r = run(d, args);
    ASSERT_EQ(r.exit_status, 0) << r.output;
    const auto out = skyweave::synth::read_fits_image(d.file("out_m.fits"));
    EXPECT_EQ(out.bitpix, c.bitpix);
    // Pixels are stored row by row, so (3, 3) of the 8-wide mask is element 27.
    EXPECT_EQ(out.pixels[3 * 8 + 3], c.marked);
    EXPECT_EQ(out.pixels[0], c.kept);
    EXPECT_EQ(npsmaskd(out), 1);
  }
}

TEST(StarblankMasks, HeaderModeOutputCarriesTheMasksHeader) {
  TempDir d;
  FrameDescription frame = mask_frame(16, 16);
  // The rotation makes the CD matrix differ from a plain scaling, so CD2_1 is worth comparing;
  // FRAMEID stands for cards that have nothing to do with the coordinates.
  frame.crota2 = 12.0;
  frame.extra_cards.push_back(skyweave::synth::fits_card("FRAMEID", 4711));
  skyweave::synth::write_mask(d.file("m.fits"), frame, {}, 16);
  skyweave::synth::write_list_file(d.file("masks.lst"), {"m.fits"});
  // The output is named by a list here and not by a prefix, the other way to satisfy header mode.
  skyweave::synth::write_list_file(d.file("out.lst"), {"marked.fits"});
  const ProgramResult r = run(d, {"-i", "masks.lst", "-o", "out.lst", "-tr", "NoTransform", "-bit",
                                  "4", "-psr", "2", "-x", "8", "-y", "8"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const auto in = skyweave::synth::read_fits_image(d.file("m.fits"));
  const auto out = skyweave::synth::read_fits_image(d.file("marked.fits"));
  for (const char* key :
       {"CTYPE1", "CTYPE2", "CRVAL1", "CRVAL2", "CRPIX1", "CD1_1", "CD2_1", "FRAMEID"}) {
    EXPECT_EQ(skyweave::synth::find_card(out.cards, key), skyweave::synth::find_card(in.cards, key))
        << key;
  }
  // The mask value for bit 4 is 16, so the output is a byte mask although its input has 16 bits;
  // the copied header must not bring the input's BITPIX along.
  EXPECT_EQ(out.bitpix, 8);
  EXPECT_TRUE(skyweave::synth::find_card(out.cards, "SBKVERSN").has_value());
  // The echo shows the mask value, not the bit number.
  EXPECT_EQ(skyweave::synth::keyword_long(out.cards, "SBKBIT").value_or(-1), 16);
}

// A point image's non-zero pixels are points; with a single point both are
// marked in every mask.
TEST(StarblankMasks, PointImageAndSinglePointInEveryMask) {
  TempDir d;
  // The values 1, 7 and 2 differ on purpose: being non-zero is what makes a point, and the value
  // has no part in the bit that is set. Pixel (2, 3) becomes the FITS point (3, 4) and marks (2,
  // 3) again under NoTransform.
  const std::vector<skyweave::synth::MaskBits> sources = {{2, 3, 1}, {10, 12, 7}, {30, 30, 2}};
  skyweave::synth::write_mask(d.file("points.fits"), mask_frame(32, 32), sources, 16);
  // Two masks in one list show that the points, collected once, are applied to each mask and that
  // the count starts again from 0 for each.
  skyweave::synth::write_list_file(d.file("masks.lst"), {write_zero_mask(d, "a.fits", 32, 32),
                                                         write_zero_mask(d, "b.fits", 32, 32)});
  for (bool single : {false, true}) {
    SCOPED_TRACE(single ? "with a single point" : "point image alone");
    std::vector<std::string> args = {"-i",   "masks.lst", "-tr",  "NoTransform",
                                     "-bit", "1",         "-opr", "out_",
                                     "-psr", "0",         "-im",  "points.fits"};
    // The FITS position (21, 6) is pixel (20, 5) counted from 0. It is none of the image's points,
    // so the count rises from 3 to 4.
    if (single) args.insert(args.end(), {"-x", "21", "-y", "6"});
    const ProgramResult r = run(d, args);
    ASSERT_EQ(r.exit_status, 0) << r.output;
    for (const char* name : {"out_a.fits", "out_b.fits"}) {
      const auto out = skyweave::synth::read_fits_image(d.file(name));
      std::vector<std::string> expected = {"2,3", "10,12", "30,30"};
      if (single) expected.push_back("20,5");
      std::vector<std::string> got = marked(out);
      // Sorted as text on both sides, because "20,5" is appended at the end while marked() lists
      // it by its row.
      std::sort(expected.begin(), expected.end());
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, expected) << name;
      EXPECT_EQ(npsmaskd(out), single ? 4 : 3);
    }
  }
}

// Sky positions of chosen pixels of SIP masks, computed by the test, mark
// discs at those pixels: at most two boundary pixels differ per point.
TEST(StarblankMasks, SkyToPlaneOnSipMasks) {
  TempDir d;
  std::vector<FrameDescription> frames;
  // The two frames differ in rotation, centre and distortion. One transformer serves the whole
  // run, so marks made with the first mask's header would land wrong in the second.
  for (int k = 0; k < 2; ++k) {
    FrameDescription f = mask_frame(128, 128);
    // The scale is 1.2 arcseconds per pixel, written in degrees; the negative first value makes
    // right ascension fall as x grows.
    f.cdelt1 = -1.2 / 3600.0;
    f.cdelt2 = 1.2 / 3600.0;
    f.crota2 = 25.0 * k;
    f.ra = 150.0 + 0.002 * k;
    skyweave::synth::set_frame_sip(f, 3, 2.0, 4, 5 + k);
    frames.push_back(f);
    skyweave::synth::write_mask(d.file("m" + std::to_string(k) + ".fits"), f, {}, 16);
  }
  skyweave::synth::write_list_file(d.file("masks.lst"), {"m0.fits", "m1.fits"});
  // Points near the corners of the first frame (0-based), on the sky.
  const std::vector<Pt> chosen = {{6.3, 7.7}, {120.2, 5.6}, {8.8, 119.4}, {118.5, 121.5}};
  std::vector<Pt> sky;
  for (const Pt& p : chosen) {
    double ra = 0, dec = 0;
    // The helper takes FITS pixels, hence the added half pixel; it is taken off again where the
    // sky positions are turned back into pixels below.
    skyweave::synth::frame_pixel_to_sky(frames[0], p.x + 0.5, p.y + 0.5, &ra, &dec);
    sky.push_back({ra, dec});
  }
  write_points(d, "sky.tbl", sky);
  const ProgramResult r = run(d, {"-i", "masks.lst", "-tr", "SkyToPlane", "-bit", "5", "-opr",
                                  "out_", "-psr", "4", "-ip", "sky.tbl"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const auto out =
        skyweave::synth::read_fits_image(d.file("out_m" + std::to_string(k) + ".fits"));
    std::vector<Pt> expected;
    // The positions are computed from each frame's own description and not taken from chosen,
    // since the same sky position falls on another pixel of the second mask.
    for (const Pt& s : sky) {
      double x = 0, y = 0;
      ASSERT_TRUE(skyweave::synth::frame_sky_to_pixel(frames[k], s.x, s.y, &x, &y));
      expected.push_back({x - 0.5, y - 0.5});
    }
    int differ = 0, touching = 0;
    for (const Pt& p : expected) {
      // A disc of radius 4 can reach a 128-pixel mask only from within 4 pixels of its edges,
      // hence the limits -4 and 132. In the turned second frame a corner point may fall outside
      // them and is then not expected in NPSMASKD.
      touching += p.x > -4 && p.x < 132 && p.y > -4 && p.y < 132;
    }
    for (long j = 0; j < 128; ++j) {
      for (long i = 0; i < 128; ++i) {
        bool want = false;
        for (const Pt& p : expected) want = want || in_circle(p.x, p.y, i, j, 4);
        differ += (out.pixels[static_cast<size_t>(j * 128 + i)] != 0) != want;
      }
    }
    // The program and the test each compute the sky transformation on their own, and a tiny shift
    // can carry a pixel's edge across the radius. The limit is 8 pixels for the four points, far
    // less than one misplaced disc would cost.
    EXPECT_LE(differ, 2 * static_cast<int>(expected.size()));
    EXPECT_EQ(npsmaskd(out), touching);
  }
}

// Read in binary, so that two results are equal only when the files are, byte for byte. A file
// that can't be opened gives an empty string, which differs from the content saved before the run.
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every error ends the run with its message and code, writes no output and
// leaves the masks as they were.
TEST(StarblankErrors, EachEndsTheRunBeforeAnyOutput) {
  // The code holds the function in its upper 16 bits and the message in its lower 16. For 0x250049
  // the output has to name function 0x0025 and message 0x0049, and the exit status is the low
  // byte, 73.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string message;
    long code;
  };
  const std::vector<std::string> base = {"-i", "masks.lst", "-tr", "NoTransform", "-opr", "out_"};
  // Takes the base arguments by value and appends the case's own, so base and no_prefix stay
  // unchanged for the cases that follow.
  auto with = [&](std::vector<std::string> extra, std::vector<std::string> b) {
    b.insert(b.end(), extra.begin(), extra.end());
    return b;
  };
  const std::vector<std::string> no_prefix = {"-i", "masks.lst", "-tr", "NoTransform"};
  // The values 1e308 and abc fail while the cell is read, so they carry function 0x26, while 16 is
  // read well and refused by Process::Parse under 0x25. Negative sizes come from namelist files,
  // because a word that begins with "-" is not taken as an option's value. The copy case without
  // prefix gets past the driver's check, and its outputs then have the very names of the masks.
  const std::vector<Case> cases = {
      {"Mask_Bit missing", with({"-psr", "1", "-x", "3", "-y", "3"}, base),
       "Have to specify the bit to set", 0x250040},
      {"neither box nor radius", with({"-bit", "1", "-psx", "3", "-x", "3", "-y", "3"}, base),
       "Have to specify either the box or the circle radius to mask", 0x250040},
      {"Mask_Bit 16", with({"-bit", "16", "-psr", "1", "-x", "3", "-y", "3"}, base),
       "Mask_Bit should be from 0 to 15", 0x250049},
      {"Mask_Bit 1e308", with({"-bit", "1e308", "-psr", "1", "-x", "3", "-y", "3"}, base),
       "the value of Mask_Bit lies outside the range of a short '1e308'", 0x260049},
      {"Mask_Bit abc", with({"-bit", "abc", "-psr", "1", "-x", "3", "-y", "3"}, base),
       "couldn't read a short from the value of Mask_Bit 'abc'", 0x260049},
      {"a box width of -1",
       with({"-n", "box.nl", "-bit", "1", "-psy", "3", "-x", "3", "-y", "3"}, base),
       "MaskBox_Xsize should not be negative", 0x250049},
      {"a radius of -1", with({"-n", "radius.nl", "-bit", "1", "-x", "3", "-y", "3"}, base),
       "Mask_Radius should not be negative", 0x250049},
      {"header mode without prefix or list",
       with({"-bit", "1", "-psr", "1", "-x", "3", "-y", "3"}, no_prefix),
       "If copy_header is requested then have to have either output prefix or output list",
       0x270040},
      {"one single-point value", with({"-bit", "1", "-psr", "1", "-x", "3"}, base),
       "SinglePoint_X and SinglePoint_Y have to be given together", 0x270048},
      {"a coordinate column missing",
       with({"-bit", "1", "-psr", "1", "-ip", "points.tbl", "-yname", "decl"}, base),
       "coordinate columns are mandatory in the input table", 0x270040},
      {"no points at all", with({"-bit", "1", "-psr", "1"}, base),
       "coordinate columns are mandatory in the input table", 0x270040},
      {"list lengths that differ",
       with({"-bit", "1", "-psr", "1", "-x", "3", "-y", "3", "-o", "three.lst"}, base),
       "The list of input and output image should have the same number of files", 0x420048},
      {"copy mode on a float mask",
       {"-i", "float.lst", "-tr", "NoTransform", "-opr", "out_", "-bit", "1", "-psr", "1", "-x",
        "3", "-y", "3", "-use", "copy_input_data"},
       "The data to be copied should byte or short",
       0x420055},
      {"copy mode on a byte mask with bit 9",
       {"-i", "byte.lst", "-tr", "NoTransform", "-opr", "out_", "-bit", "9", "-psr", "1", "-x", "3",
        "-y", "3", "-use", "copy_input_data"},
       "Mask_Bit does not fit into the byte mask",
       0x420055},
      {"copy mode writing over the masks",
       with({"-bit", "1", "-psr", "1", "-x", "3", "-y", "3", "-use", "copy_input_data"}, no_prefix),
       "output would replace its input", 0x270040},
      {"an output list naming an input",
       with({"-bit", "1", "-psr", "1", "-x", "3", "-y", "3", "-o", "same.lst"}, no_prefix),
       "output would replace its input", 0x270040},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case gets all the files, whether it uses them or not, so that only the arguments
    // differ between the cases.
    TempDir d;
    const std::vector<std::string> masks = {
        write_zero_mask(d, "a.fits", 16, 16), write_zero_mask(d, "b.fits", 16, 16),
        write_zero_mask(d, "c.fits", 16, 16), write_zero_mask(d, "d.fits", 16, 16)};
    skyweave::synth::write_list_file(d.file("masks.lst"), masks);
    skyweave::synth::write_list_file(d.file("three.lst"), {"x.fits", "y.fits", "z.fits"});
    // Four names, as many as there are masks, so that the length check passes and the run gets as
    // far as comparing names. The input a.fits stands third: the two names before it must not have
    // been written when it is found.
    skyweave::synth::write_list_file(d.file("same.lst"), {"w.fits", "x.fits", "a.fits", "z.fits"});
    skyweave::synth::FrameDescription flt = mask_frame(16, 16);
    skyweave::synth::write_frame(d.file("f.fits"), flt);
    skyweave::synth::write_list_file(d.file("float.lst"), {"f.fits"});
    write_zero_mask(d, "byte.fits", 16, 16, 8);
    skyweave::synth::write_list_file(d.file("byte.lst"), {"byte.fits"});
    write_points(d, "points.tbl", {{3, 3}});
    skyweave::synth::write_text_file(
        d.file("box.nl"), skyweave::synth::class_namelist("STARBLANK", {{"MaskBox_Xsize", "-1"}}));
    skyweave::synth::write_text_file(
        d.file("radius.nl"), skyweave::synth::class_namelist("STARBLANK", {{"Mask_Radius", "-1"}}));
    // The contents are saved before the run, to show afterwards that no mask was touched.
    std::vector<std::string> before;
    for (const std::string& m : masks) before.push_back(file_bytes(d.file(m)));
    const ProgramResult r = run(d, c.args);
    char lines[96];
    // Only the lower 16 bits are printed as the message; the function is looked for separately
    // below, so the two may stand on different lines.
    std::snprintf(lines, sizeof lines, "Status Message: 0x%04lx", c.code & 0xFFFF);
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(lines), std::string::npos) << r.output;
    std::snprintf(lines, sizeof lines, "from Function 0x%04lx", c.code >> 16);
    EXPECT_NE(r.output.find(lines), std::string::npos) << r.output;
    EXPECT_EQ(r.exit_status, static_cast<int>(c.code & 0xFF)) << r.output;
    // Looks for anything made with the prefix and for the first names of the two output lists; all
    // other files in the directory were put there by the test itself.
    for (const auto& e : fs::directory_iterator(d.path())) {
      const std::string name = e.path().filename().string();
      EXPECT_TRUE(name.rfind("out_", 0) != 0 && name != "w.fits" && name != "x.fits") << name;
    }
    for (size_t k = 0; k < masks.size(); ++k) EXPECT_EQ(file_bytes(d.file(masks[k])), before[k]);
  }
}

TEST(StarblankRun, WithoutArgumentsPrintsTheUsage) {
  // Calls run_program directly, since run() would add -a and the command line would no longer be
  // empty.
  const ProgramResult r = skyweave::testing::run_program("starblank", {});
  EXPECT_NE(r.output.find("Usage: starblank\n       -n <input_namelist_fname> (Optional)\n"
                          "       -i ImageListName (Namelist or required)\n"),
            std::string::npos)
      << r.output;
  // The line break inside the parentheses is part of the usage text and is matched exactly.
  EXPECT_NE(r.output.find("       -ip PointSourceList (Optional, \nrequired if "
                          "SinglePoint_X,SinglePoint_Y are not given)\n"),
            std::string::npos);
  EXPECT_NE(r.output.find("       -use Input_Use (Optional, the options are "
                          "copy_input_header(default) and copy_input_data)\n"),
            std::string::npos);
  EXPECT_NE(r.output.find("       -v  (verbose output)          \n"), std::string::npos);
  // The unknown option comes first and a known one follows, and the message has to name the
  // unknown one as it was typed.
  const ProgramResult unknown =
      skyweave::testing::run_program("starblank", {"-zz", "-i", "none.lst"});
  EXPECT_NE(unknown.output.find("argument on the command line \"-zz\" is not known\n"),
            std::string::npos);
}

}  // namespace
