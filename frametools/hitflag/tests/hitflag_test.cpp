// hitflag as a program: both tables against the test's own breadth-first
// fill of a designed mask (both neighbour rules), the small cases, the
// mends, the tables' read-back, and the errors that end a run before any
// table is written; the centroid in-process.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "frametools/common/tests/frame_tool_test_support.h"
#include "frametools/hitflag/hitflag.h"
#include "synth/fits_frames.h"
#include "synth/regridded_frames.h"
#include "synth/seeded_random.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"
#include "tests/support/tables/astropy_table.h"
#include "tests/support/tables/tarn_readback.h"

namespace {

namespace fs = std::filesystem;
using skyweave::synth::FrameDescription;
using skyweave::synth::MaskBits;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;

// Compares false with everything, so a pixel holding it can never win a search made with >.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Runs hitflag with the scene's temporary directory; limit_s bounds the run in seconds, so that a
// fill that never ends fails its test and does not hang the suite.
ProgramResult run(const TempDir& d, std::vector<std::string> args, unsigned limit_s = 60) {
  return frametools_test::run_tool("hitflag", d, std::move(args), limit_s);
}

using frametools_test::plain_frame;

// A mask and its companion image.
struct Scene {
  long nx = 128, ny = 128;
  std::vector<long> mask;
  std::vector<float> image;
  // A new scene has no flagged pixel and an image of 1 throughout, so a test only sets the pixels
  // it cares about.
  Scene(long w, long h) : nx(w), ny(h), mask(static_cast<size_t>(w * h), 0), image(static_cast<size_t>(w * h), 1.0f) {}
  // Bits accumulate over repeated calls on one pixel, while the image value is replaced by the
  // latest. Coordinates count from 0 and are not checked against the size.
  void set(long x, long y, long bits, float value) {
    mask[static_cast<size_t>(y * nx + x)] |= bits;
    image[static_cast<size_t>(y * nx + x)] = value;
  }
  // Writes mask.fits and image.fits into the directory. Only -32, the FITS code for 32-bit floats,
  // takes the float path; any other value gives a 16-bit integer image.
  void write(const TempDir& d, int image_bitpix = -32) const {
    std::vector<MaskBits> bits;
    for (long i = 0; i < nx * ny; ++i)
      if (mask[static_cast<size_t>(i)] != 0) bits.push_back(MaskBits{i % nx, i / nx, mask[static_cast<size_t>(i)]});
    skyweave::synth::write_mask(d.file("mask.fits"), plain_frame(nx, ny), bits);
    if (image_bitpix == -32) {
      skyweave::synth::write_float_image(d.file("image.fits"), plain_frame(nx, ny), image);
      return;
    }
    // Integer pixels: the same values as a 16-bit image.
    FrameDescription f = plain_frame(nx, ny);
    f.bitpix = 16;
    std::vector<MaskBits> values;
    // Every pixel is listed, zeros too. The values must be finite and fit 16 bits once rounded,
    // because lround has no defined result for NaN; the caller replaces NaN beforehand.
    for (long i = 0; i < nx * ny; ++i) values.push_back(MaskBits{i % nx, i / nx, std::lround(image[static_cast<size_t>(i)])});
    skyweave::synth::write_mask(d.file("image.fits"), f, values);
  }
};

// ------------------------------------------------------------- the model

struct Detection {
  // Counted from 0, unlike the tables. They start as the seed and move to the brightest pixel once
  // the group is complete.
  long x, y;
  float flux;
  std::vector<std::pair<long, long>> pixels;  // in fill order
};

// The test's own breadth-first fill in the visiting order of the rule.
std::vector<Detection> model(const Scene& s, long pattern, bool corners) {
  std::vector<char> taken(s.mask.size(), 0);
  // The neighbour order is part of what is tested: it fixes the order of det.pixels, which
  // expect_tables compares with the complete table row by row.
  std::vector<std::pair<int, int>> order;
  if (corners) {
    // Runs down each column of the 3 x 3 block, from dx = -1 to dx = 1. The block includes (0, 0),
    // which does no harm because the centre pixel is already taken when its neighbours are tried.
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) order.emplace_back(dx, dy);
  } else {
    order = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  }
  // Does no bounds check, so callers must test the coordinates first. One shared bit is enough: a
  // mask value of 20 with pattern 5 gives 4, which is flagged.
  auto flagged = [&](long x, long y) { return (s.mask[static_cast<size_t>(y * s.nx + x)] & pattern) != 0; };
  std::vector<Detection> out;
  // Rows outside and columns inside, as in Hitscans: the scan order decides each group's seed and
  // its detection number.
  for (long y = 0; y < s.ny; ++y) {
    for (long x = 0; x < s.nx; ++x) {
      if (!flagged(x, y) || taken[static_cast<size_t>(y * s.nx + x)]) continue;
      Detection det{x, y, 0.0f, {}};
      std::deque<std::pair<long, long>> queue = {{x, y}};
      taken[static_cast<size_t>(y * s.nx + x)] = 1;
      while (!queue.empty()) {
        const auto [cx, cy] = queue.front();
        queue.pop_front();
        det.pixels.emplace_back(cx, cy);
        for (const auto& [dx, dy] : order) {
          const long px = cx + dx, py = cy + dy;
          // The order of the tests matters: the bounds come first, since taken and flagged would
          // otherwise be indexed outside the frame.
          if (px < 0 || py < 0 || px >= s.nx || py >= s.ny || taken[static_cast<size_t>(py * s.nx + px)] || !flagged(px, py)) continue;
          // Marked when queued, not when visited. Otherwise a pixel with two queued neighbours
          // would enter the queue twice and be listed twice.
          taken[static_cast<size_t>(py * s.nx + px)] = 1;
          queue.emplace_back(px, py);
        }
      }
      for (const auto& [px, py] : det.pixels) {
        const float v = s.image[static_cast<size_t>(py * s.nx + px)];
        // Strictly greater, starting from 0: of the values 3, 7, 7 the second pixel wins, and a
        // group with only NaN or negative values keeps its seed and flux 0.
        if (v > det.flux) det.flux = v, det.x = px, det.y = py;
      }
      out.push_back(det);
    }
  }
  return out;
}

// Reads a table's cells back as text and converts them on request. A missing row or column throws
// through at(), which fails the test with an exception and avoids a read past the end.
struct Cells {
  skyweave::testing::TarnCells t;
  explicit Cells(const std::string& path) : t(skyweave::testing::read_tarn_cells(path)) {}
  // strtod gives 0 for text that is not a number, whereas stol below throws, so a damaged cell
  // shows up differently in the two.
  double num(size_t r, size_t c) const { return std::strtod(t.rows.at(r).at(c).c_str(), nullptr); }
  long integer(size_t r, size_t c) const { return std::stol(t.rows.at(r).at(c)); }
};

// Compares both tables of a finished run with the model's detections. A failed ASSERT leaves only
// this function, so the calling test carries on after it.
void expect_tables(const TempDir& d, const Scene& s, const std::vector<Detection>& dets) {
  const Cells table(d.file("detections.tbl"));
  EXPECT_EQ(table.t.names, (std::vector<std::string>{"srcid", "x", "y", "flux"}));
  // Stops here on a wrong row count, because the loop below indexes the rows by detection.
  ASSERT_EQ(table.t.rows.size(), dets.size());
  size_t pixels = 0;
  for (size_t i = 0; i < dets.size(); ++i) {
    EXPECT_EQ(table.integer(i, 0), static_cast<long>(i + 1));
    EXPECT_EQ(table.num(i, 1), dets[i].x + 1.0) << "detection " << i + 1;
    EXPECT_EQ(table.num(i, 2), dets[i].y + 1.0) << "detection " << i + 1;
    // The tolerance is relative: a flux of 80 may be off by 0.04008, while a flux of 0 must match
    // exactly. The positions above are compared without tolerance.
    EXPECT_NEAR(table.num(i, 3), dets[i].flux, 5.01e-4 * std::fabs(dets[i].flux)) << "detection " << i + 1;
    pixels += dets[i].pixels.size();
  }
  const auto keys = skyweave::testing::read_tarn_keywords(d.file("detections.tbl"));
  // Keywords are compared as text, so the count must be written as a plain integer.
  EXPECT_EQ(keys.at("N_Detections"), std::to_string(dets.size()));
  EXPECT_EQ(keys.at("N_Detected_Pixels"), std::to_string(pixels));
  const Cells complete(d.file("complete.tbl"));
  EXPECT_EQ(complete.t.names, (std::vector<std::string>{"pixid", "srcid", "x", "y", "flux"}));
  ASSERT_EQ(complete.t.rows.size(), pixels);
  // Runs on across groups and is never set back, since pixid numbers the pixels of the whole
  // table.
  size_t r = 0;
  for (size_t i = 0; i < dets.size(); ++i) {
    for (const auto& [x, y] : dets[i].pixels) {
      EXPECT_EQ(complete.integer(r, 0), static_cast<long>(r + 1));
      EXPECT_EQ(complete.integer(r, 1), static_cast<long>(i + 1));
      EXPECT_EQ(complete.integer(r, 2), x + 1);
      EXPECT_EQ(complete.integer(r, 3), y + 1);
      // The full mask value is expected, not just the selected bits: a pixel with 4 | 16 is listed
      // as 20 although the pattern is 5.
      EXPECT_EQ(complete.integer(r, 4), s.mask[static_cast<size_t>(y * s.nx + x)]) << "pixel row " << r + 1;
      ++r;
    }
  }
}

// ----------------------------------------------------------- the fixture

constexpr long kPattern = 5;  // bits 0 and 2; bit 4 is not selected

// Builds the same scene on each call, because the generator starts from a fixed seed. The draws
// follow one sequence, so a draw added or removed early on changes everything drawn after it.
Scene designed_scene() {
  Scene s(128, 128);
  skyweave::synth::SeededRandom random(11);
  for (float& v : s.image) v = static_cast<float>(random.uniform(0.5, 100.0));
  // Unlike Scene::set, this flags a pixel and leaves its random positive image value in place.
  auto keep = [&](long x, long y, long bits) { s.mask[static_cast<size_t>(y * 128 + x)] |= bits; };
  keep(0, 0, 1);                                       // pixel (0, 0) and a neighbour
  keep(1, 0, 4);
  keep(20, 20, 1);                                     // single pixels
  keep(40, 22, 4);
  keep(60, 24, 16);                                    // bit 4 only: not selected
  // These two pixels join under sides_and_corners but do not touch by a side, so the two rules
  // give different groupings.
  keep(30, 40, 1), keep(31, 41, 4);                    // a pair touching at a corner
  for (long x = 50; x < 60; ++x) keep(x, 0, 1);        // the four borders
  // 20 & 5 is 4, so these pixels are selected even though they also carry an unselected bit.
  for (long x = 70; x < 75; ++x) keep(x, 127, 4 | 16);
  for (long y = 60; y < 66; ++y) keep(0, y, 1);
  for (long y = 80; y < 84; ++y) keep(127, y, 5);
  for (long x = 90; x < 93; ++x)                       // values all negative
    for (long y = 90; y < 92; ++y) s.set(x, y, 1, -static_cast<float>(random.uniform(1, 50)));
  for (long x = 100; x < 104; ++x) s.set(x, 100, 4, kNaN);  // NaN throughout
  for (int g = 0; g < 60; ++g) {                       // seeded groups of 1-6 pixels
    // Starts stay at or below 115 and each group takes only a few steps right or down, which keeps
    // it inside the 128 x 128 frame. Groups may overlap or touch; the model sees the same merged
    // mask.
    long x = 5 + static_cast<long>(random.uniform(0, 110)), y = 5 + static_cast<long>(random.uniform(0, 110));
    // Half the groups get bit 0, and the rest are split evenly between bit 2 alone and bit 2 with
    // the unselected bit 4.
    const long bits = random.uniform() < 0.5 ? 1 : (random.uniform() < 0.5 ? 4 : 20);
    for (int k = 0, n = 1 + static_cast<int>(random.uniform(0, 6)); k < n; ++k) {
      keep(x, y, bits);
      if (random.uniform() < 0.5) ++x;
      else ++y;
    }
  }
  return s;
}

// The pattern is spelled out here and must stay equal to kPattern, which the model is given. The
// file names are relative to the directory of the run.
std::vector<std::string> table_args(bool corners) {
  return {"-i", "mask.fits", "-ii", "image.fits", "-bit", "5", "-o", "detections.tbl", "-oc",
          "complete.tbl", "-tyn", corners ? "sides_and_corners" : "sides_only"};
}

TEST(Hitflag, TablesMatchTheTestsOwnFill) {
  const Scene s = designed_scene();
  for (bool corners : {false, true}) {
    SCOPED_TRACE(corners ? "sides_and_corners" : "sides_only");
    // A fresh directory for each rule, so the second pass cannot read tables left by the first.
    TempDir d;
    s.write(d);
    const ProgramResult r = run(d, table_args(corners));
    ASSERT_EQ(r.exit_status, 0) << r.output;
    const auto dets = model(s, kPattern, corners);
    size_t pixels = 0;
    for (const auto& det : dets) pixels += det.pixels.size();
    // Large enough: two 64-bit counts take at most 40 digits, and the fixed text needs fewer than
    // 40 characters more.
    char line[96];
    std::snprintf(line, sizeof line, "%zu detections with a total of %zu pixels\n", dets.size(), pixels);
    EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
    expect_tables(d, s, dets);
    // The negative and the NaN groups are listed at their seeds with flux 0.
    int at_seed = 0;
    for (const auto& det : dets) {
      if ((det.x == 90 && det.y == 90) || (det.x == 100 && det.y == 100)) {
        EXPECT_EQ(det.flux, 0.0f);
        ++at_seed;
      }
    }
    // This also guards the fixture: a random group joined to either block would bring in a
    // positive pixel, move the detection off its seed and lower this count.
    EXPECT_EQ(at_seed, 2);
  }
}

// A 16-bit copy of an integer-valued image gives the same tables.
TEST(Hitflag, SixteenBitImageGivesTheSameTables) {
  Scene s = designed_scene();
  // Scaling by 100 keeps two decimals as integers, from about -5000 to 10000, which fits 16 bits.
  // NaN becomes 0, which still does not exceed the starting flux of 0, so that group stays at its
  // seed.
  for (float& v : s.image) v = std::isnan(v) ? 0.0f : std::round(v * 100.0f);
  // Both image types are checked against the same model, which stands in for comparing the two
  // runs with each other.
  for (int bitpix : {-32, 16}) {
    TempDir d;
    s.write(d, bitpix);
    ASSERT_EQ(run(d, table_args(false)).exit_status, 0);
    expect_tables(d, s, model(s, kPattern, false));
  }
}

TEST(Hitflag, TablesReadBackThroughAstropy) {
  if (!skyweave::testing::astropy_available()) GTEST_SKIP() << "astropy is not installed";
  TempDir d;
  designed_scene().write(d);
  ASSERT_EQ(run(d, table_args(false)).exit_status, 0);
  EXPECT_TRUE(skyweave::testing::astropy_reads_as_we_do({d.file("detections.tbl"), d.file("complete.tbl")}));
  const Cells det(d.file("detections.tbl")), complete(d.file("complete.tbl"));
  // Detection positions and flux are real columns, while the complete table is integer throughout
  // because its flux is a mask value.
  EXPECT_EQ(det.t.types, (std::vector<std::string>{"i", "r", "r", "r"}));
  EXPECT_EQ(complete.t.types, (std::vector<std::string>{"i", "i", "i", "i", "i"}));
}

// ------------------------------------------------------------ small cases

struct SmallCase {
  const char* name;
  std::vector<std::pair<long, long>> pixels;  // flagged with bit 2
  std::vector<std::string> options;
  long detections;
  // Counted from 1 as the table has them, while pixels above count from 0: a flagged (3, 3) is
  // expected at 4, 4.
  long first_x, first_y;  // the first detection's x and y in the table
};

TEST(Hitflag, SmallCases) {
  const std::vector<SmallCase> cases = {
      {"corner pair, sides only", {{3, 3}, {4, 4}}, {}, 2, 4, 4},
      {"corner pair, sides and corners", {{3, 3}, {4, 4}}, {"-tyn", "sides_and_corners"}, 1, 4, 4},
      {"pixel (0, 0)", {{0, 0}}, {}, 1, 1, 1},
      {"Detection_Min_Area 100 keeps a one-pixel group", {{7, 2}}, {"-min", "100"}, 1, 8, 3},
      {"no selected bit", {}, {}, 0, 0, 0},
  };
  for (const SmallCase& c : cases) {
    TempDir d;
    Scene s(16, 16);
    for (const auto& [x, y] : c.pixels) s.set(x, y, 4, 2.0f);
    // A decoy outside pattern 5: if it were counted, the case without a selected bit would report
    // one detection.
    s.set(9, 9, 16, 5.0f);  // bit 4, not selected
    s.write(d);
    const ProgramResult r = run(d, frametools_test::with_options(
                                       {"-i", "mask.fits", "-ii", "image.fits", "-bit", "5", "-o",
                                        "detections.tbl", "-oc", "complete.tbl"},
                                       c.options));
    ASSERT_EQ(r.exit_status, 0) << c.name << "\n" << r.output;
    const Cells det(d.file("detections.tbl"));
    ASSERT_EQ(static_cast<long>(det.t.rows.size()), c.detections) << c.name;
    EXPECT_EQ(skyweave::testing::read_tarn_keywords(d.file("detections.tbl")).at("N_Detections"),
              std::to_string(c.detections)) << c.name;
    // The table still exists, with no rows and a count of 0. There is no first row to look at, so
    // the case ends with the printed totals.
    if (c.detections == 0) {
      EXPECT_NE(r.output.find("0 detections with a total of 0 pixels\n"), std::string::npos) << c.name;
      continue;
    }
    EXPECT_EQ(det.num(0, 1), c.first_x) << c.name;
    EXPECT_EQ(det.num(0, 2), c.first_y) << c.name;
    EXPECT_EQ(det.num(0, 3), 2.0) << c.name;  // an image value
    EXPECT_EQ(Cells(d.file("complete.tbl")).integer(0, 4), 4) << c.name;  // the mask value
  }
}

TEST(Hitflag, WithoutTableNamesNothingIsWritten) {
  TempDir d;
  Scene s(16, 16);
  s.set(2, 2, 1, 3.0f);
  s.write(d);
  // Leaves out -o and -oc. The grouping still runs and prints its totals, so missing table names
  // are no error.
  const ProgramResult r = run(d, {"-i", "mask.fits", "-ii", "image.fits", "-bit", "1"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  EXPECT_NE(r.output.find("1 detections with a total of 1 pixels\n"), std::string::npos);
  for (const auto& e : fs::directory_iterator(d.path())) EXPECT_NE(e.path().extension(), ".tbl") << e.path();
}

// ----------------------------------------------------------------- mends

// More groups than a 16-bit label holds: 98,304 pairs, and a 512 x 512
// checkerboard (131,072 one-pixel groups, or one group with corners).
TEST(Hitflag, ManyGroupsEnd) {
  // Rows 0, 2, 4 and so on give 384 rows, each with 256 pairs starting at x = 0, 3, 6: 384 * 256 =
  // 98304. The empty column and row between pairs keep them apart under sides_only.
  Scene pairs(768, 768);
  for (long y = 0; y < 768; y += 2)
    for (long x = 0; x + 1 < 768; x += 3) pairs.mask[y * 768 + x] = pairs.mask[y * 768 + x + 1] = 1;
  // Flagged pixels meet only at corners, 256 in each of 512 rows, so the neighbour rule alone
  // decides between 131072 groups and a single one.
  Scene board(512, 512);
  for (long y = 0; y < 512; ++y)
    for (long x = y % 2; x < 512; x += 2) board.mask[y * 512 + x] = 1;
  struct Big {
    const Scene* s;
    const char* rule;
    const char* line;
  };
  for (const Big& b : {Big{&pairs, "sides_only", "98304 detections with a total of 196608 pixels\n"},
                       Big{&board, "sides_only", "131072 detections with a total of 131072 pixels\n"},
                       Big{&board, "sides_and_corners", "1 detections with a total of 131072 pixels\n"}}) {
    TempDir d;
    b.s->write(d);
    const ProgramResult r = run(d, {"-i", "mask.fits", "-ii", "image.fits", "-bit", "1", "-tyn", b.rule}, 30);
    // Checked before the exit status, because a run stopped by a signal has no exit status of its
    // own to report.
    ASSERT_EQ(r.term_signal, 0) << "the run did not end";
    ASSERT_EQ(r.exit_status, 0) << r.output;
    EXPECT_NE(r.output.find(b.line), std::string::npos) << r.output;
  }
}

// --------------------------------------------------------------- errors

struct ErrorCase {
  const char* name;
  // Changes to the common command line below. In the negative case -nobit leaves out the pattern
  // on the command line, so that the namelist's -4 is the one used.
  std::vector<std::string> options;
  std::string message;
  unsigned code;
};

TEST(Hitflag, ErrorsEndTheRunBeforeAnyTable) {
  const std::vector<ErrorCase> cases = {
      {"sizes differ", {"-ii", "wide.fits"}, "input image and input mask are of different sizes", 0x270048},
      {"no bit pattern", {"-nobit"}, "mask value is not given", 0x260040},
      {"a negative pattern", {"-nobit", "-n", "negative.nl"}, "mask value should be positive", 0x260049},
      {"no mask name", {"-noi"}, "missing input filename", 0x250057},
      {"no image name", {"-noii"}, "missing input filename", 0x250057},
  };
  for (const ErrorCase& c : cases) {
    TempDir d;
    Scene s(16, 16);
    s.set(2, 2, 1, 3.0f);
    s.write(d);
    // One column wider than the 16 x 16 mask, the smallest difference in width. It is written in
    // every case but named only by the first.
    skyweave::synth::write_float_image(d.file("wide.fits"), plain_frame(17, 16), std::vector<float>(17 * 16, 1.0f));
    skyweave::synth::write_text_file(d.file("negative.nl"),
                                     skyweave::synth::class_namelist("HITFLAG", {{"Detect_Bit_Pattern", "-4"}}));
    // An older table is put in place so the test can tell an untouched output from one that was
    // emptied or replaced.
    skyweave::synth::write_text_file(d.file("detections.tbl"), "older\n");
    const ProgramResult r = run(d, frametools_test::with_options(
                                       {"-i", "mask.fits", "-ii", "image.fits", "-bit", "1", "-o",
                                        "detections.tbl", "-oc", "complete.tbl"},
                                       c.options));
    // The exit status is the low byte of the code: 0x270048 gives 0x48, which is 72. The whole
    // code is looked for in the log below.
    EXPECT_EQ(r.exit_status, static_cast<int>(c.code & 0xFF)) << c.name << "\n" << r.output;
    EXPECT_NE(r.output.find("ERROR: HITFLAG: " + c.message), std::string::npos) << c.name << "\n" << r.output;
    EXPECT_TRUE(frametools_test::logged_code(r.output, c.code)) << c.name << "\n" << r.output;
    EXPECT_EQ(skyweave::synth::read_text_file(d.file("detections.tbl")), "older\n") << c.name;
    EXPECT_FALSE(fs::exists(d.file("complete.tbl"))) << c.name;
  }
}

TEST(Hitflag, UsageTextAndUnknownArguments) {
  TempDir d;
  // No arguments at all makes the tool print its usage and end with 0x4B, the low byte of
  // 0x1C004B.
  const ProgramResult usage = skyweave::testing::run_program("hitflag", {}, d.path(), 30);
  EXPECT_EQ(usage.exit_status, 0x4B);
  const std::string expected =
      "Usage: hitflag\n"
      "       -n <input_namelist_fname> (Optional)\n"
      "       -i Mask_In_Filename (Namelist or required)\n"
      "       -ii Image_In_Filename (Namelist or required)\n"
      "       -o Table_Out_Filename (Namelist or required)\n"
      "       -oc Complete_Table_Out (Optional)\n"
      "       -bit Detect_Bit_Pattern (Namelist or required)\n"
      "       -min Detection_Min_Area (Optional, default is 5)\n"
      "       -log Log_Filename (Optional)\n"
      "       -a Ancillary_File_Path (Optional)\n"
      "       -tyn Neighbor_Type (Optional, the choices are sides_only (default) and sides_and_corners)\n"
      "       -d  (prints debug statements) \n"
      "       -v  (verbose output)          \n"
      "       -vv (superverbose output)\n\n";
  // Only the beginning is compared, because the log of the error code is in the same output.
  EXPECT_EQ(usage.output.substr(0, expected.size()), expected);
  EXPECT_TRUE(frametools_test::logged_code(usage.output, 0x1C004B)) << usage.output;
  Scene s(16, 16);
  s.write(d);
  // -oo begins like -o, so this also shows that an option is matched as a whole. It is reported
  // and the run still ends normally.
  const ProgramResult r = run(d, {"-i", "mask.fits", "-ii", "image.fits", "-bit", "1", "-oo", "x"});
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_NE(r.output.find("argument on the command line \"-oo\" is not known\n"), std::string::npos);
  // A known option must not be reported along with the unknown one.
  EXPECT_EQ(r.output.find("\"-bit\" is not known"), std::string::npos);
}

// ------------------------------------------------------------ in-process

// The flux-weighted mean of the pixel centres and the largest flux.
TEST(Hitflag, CentroidIsTheFluxWeightedMeanOfPixelCentres) {
  hitflag::node n;
  // The ids can all be 0 because ComputeCentroid reads only position and flux. The fluxes 1, 3 and
  // 4 add up to 8, giving x = 34 / 8 = 4.25 and y = 36 / 8 = 4.5.
  n.AddPoint(2, 3, 0, 1.0f);
  n.AddPoint(4, 3, 0, 3.0f);
  n.AddPoint(4, 5, 0, 4.0f);
  n.ComputeCentroid();
  EXPECT_FLOAT_EQ(n.centroid_x, (2.5f * 1 + 4.5f * 3 + 4.5f * 4) / 8.0f);
  EXPECT_FLOAT_EQ(n.centroid_y, (3.5f * 1 + 3.5f * 3 + 5.5f * 4) / 8.0f);
  EXPECT_FLOAT_EQ(n.max_flux, 4.0f);
}

}  // namespace
