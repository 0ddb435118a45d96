// reachfind: the walks in-process on small images of known shape (one
// table of cases), the walks of a 64 x 64 field against the test's own
// walk of every row, the copy of three kinds of source table byte for
// byte with the echo, read back by the support library's reader and by
// astropy, and the errors that end a run before any output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "pointsource/reachfind/reachfind.h"
#include "support/table/tarn.h"
#include "synth/detection_list.h"
#include "synth/fits_frames.h"
#include "synth/fits_readback.h"
#include "synth/regridded_frames.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"
#include "tests/support/status_log.h"
#include "tests/support/tables/astropy_table.h"

namespace {

namespace fs = std::filesystem;
using skyweave::synth::FrameDescription;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;

const std::string kAncillary = SKYWEAVE_ANCILLARY_DIR;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

ProgramResult run(const TempDir& d, std::vector<std::string> args) {
  args.insert(args.end(), {"-a", kAncillary});
  return skyweave::testing::run_program("reachfind", args, d.path(), 60);
}

// One line of pixels: "#" stops (sigma 2 above value 1), "." continues
// (value 5 above sigma 1), "n" a NaN value, "s" a NaN sigma under value 0.
struct Line {
  std::vector<float> value, sigma;
};
Line line_of(const std::string& pattern) {
  Line l;
  for (char c : pattern) {
    l.value.push_back(c == '#' ? 1.0f : (c == 'n' ? kNaN : (c == 's' ? 0.0f : 5.0f)));
    l.sigma.push_back(c == '#' ? 2.0f : (c == 's' ? kNaN : 1.0f));
  }
  return l;
}

// An image whose row iy is `row` and whose column ix is `column` (the
// other pixels continue); the source pixel is where they cross.
struct Cross {
  std::vector<float> value, sigma;
  int nx, ny;
};
Cross cross(const std::string& row, const std::string& column, int ix, int iy) {
  Cross c;
  c.nx = static_cast<int>(row.size());
  c.ny = static_cast<int>(column.size());
  const Line r = line_of(row), k = line_of(column);
  c.value.assign(static_cast<size_t>(c.nx) * c.ny, 5.0f);
  c.sigma.assign(c.value.size(), 1.0f);
  for (int x = 0; x < c.nx; ++x) {
    c.value[static_cast<size_t>(iy) * c.nx + x] = r.value[static_cast<size_t>(x)];
    c.sigma[static_cast<size_t>(iy) * c.nx + x] = r.sigma[static_cast<size_t>(x)];
  }
  for (int y = 0; y < c.ny; ++y) {
    c.value[static_cast<size_t>(y) * c.nx + ix] = k.value[static_cast<size_t>(y)];
    c.sigma[static_cast<size_t>(y) * c.nx + ix] = k.sigma[static_cast<size_t>(y)];
  }
  return c;
}

struct WalkCase {
  const char* name;
  std::string row, column;  // through the source pixel
  int ix, iy;
  double ratio;
  int fit_x, fit_y;
};

const WalkCase kWalks[] = {
    // the source pixel itself below its uncertainty: right distance 0
    {"own_pixel_below", "..#..#....", ".#.#.....", 5, 3, 2.0, 1, 1},
    // a plateau to the right edge: the left stop at column 2 gives 2*(6-2)+1
    {"plateau_to_right_edge", "..#.......", "...#...#...", 6, 5, 2.0, 9, 5},
    // no stop on either side of either walk
    {"no_stop", "..........", ".......", 4, 3, 2.0, 0, 0},
    // only the row stops: FitY = FitX
    {"only_hx", "#.........", ".......", 3, 3, 2.0, 7, 7},
    // only the column stops: FitX = FitY
    {"only_hy", "..........", "#......", 3, 3, 2.0, 7, 7},
    // R = 2: 9 x 3 becomes 6 x 3, 3 x 9 becomes 3 x 6 (even after truncation)
    {"ratio_wide", "#.......#...", ".#.#....", 4, 2, 2.0, 6, 3},
    {"ratio_tall", ".#.#....", "#.......#...", 2, 4, 2.0, 3, 6},
    // R = 3 leaves 9 x 3
    {"ratio_3", "#.......#...", ".#.#....", 4, 2, 3.0, 9, 3},
    // NaN values and NaN uncertainties continue the walks
    {"nan_continue", "#.nsn.n.#.", "#.s.n.s#", 4, 3, 2.0, 9, 7},
};

class Walks : public ::testing::TestWithParam<WalkCase> {};

TEST_P(Walks, FitSizes) {
  const WalkCase& w = GetParam();
  const Cross c = cross(w.row, w.column, w.ix, w.iy);
  const reachfind::StopMap map(c.value.data(), c.sigma.data(), c.nx, c.ny);
  int fx = -1, fy = -1;
  reachfind::FitSize(map, w.ix, w.iy, w.ratio, &fx, &fy);
  EXPECT_EQ(fx, w.fit_x) << w.name;
  EXPECT_EQ(fy, w.fit_y) << w.name;
}

INSTANTIATE_TEST_SUITE_P(Reachfind, Walks, ::testing::ValuesIn(kWalks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReachfindWalk, SourceOffTheImageGetsZeroZero) {
  const Cross c = cross("#...#", "#...#", 2, 2);
  const reachfind::StopMap map(c.value.data(), c.sigma.data(), c.nx, c.ny);
  for (const auto& [ix, iy] : {std::pair{-1, 2}, {5, 2}, {2, -1}, {2, 5}}) {
    int fx = -1, fy = -1;
    reachfind::FitSize(map, ix, iy, 2.0, &fx, &fy);
    EXPECT_EQ(fx, 0);
    EXPECT_EQ(fy, 0);
  }
}

// The 64 x 64 field: five Gaussian sources on noise of sigma 1, the
// uncertainty image, a masked block (NaN), a coverage of 4 and the
// sources' FITS positions, one of them off the image.
constexpr int kN = 64;

FrameDescription field_frame() {
  FrameDescription f;
  f.nx = f.ny = kN;
  f.noise_sigma = 1.0;
  f.noise_seed = 5;
  f.stars = {{12.3, 14.6, 400, 1.2},
             {40.0, 20.2, 900, 2.0},
             {50.7, 49.5, 250, 1.0},
             {22.2, 44.8, 1500, 2.5},
             {33.6, 35.1, 600, 1.5}};
  return f;
}

const std::vector<std::pair<double, double>> kPositions = {
    {12.3, 14.6}, {40.0, 20.2}, {50.7, 49.5}, {22.2, 44.8}, {33.6, 35.1}, {70.0, 10.0}, {0.2, 9.0}};

struct Field {
  std::vector<float> value, sigma;
};

// The pixels as reachfind sees them: masked block NaN, sigma scaled by
// the square root of the coverage, the mean subtracted with -mean.
Field field_pixels(bool coverage, bool mean) {
  const FrameDescription f = field_frame();
  Field p;
  for (double v : skyweave::synth::frame_pixels(f)) p.value.push_back(static_cast<float>(v));
  for (int y = 30; y < 34; ++y) {
    for (int x = 20; x < 26; ++x) p.value[static_cast<size_t>(y) * kN + x] = kNaN;
  }
  if (mean) {
    double s = 0;
    long n = 0;
    for (float v : p.value) {
      if (!std::isnan(v)) s += v, ++n;
    }
    const float m = static_cast<float>(s / n);
    for (float& v : p.value) v -= m;
  }
  p.sigma.assign(p.value.size(), coverage ? 2.0f : 1.0f);
  return p;
}

// The test's own walk of one source: along the row from ix and from ix - 1,
// along the column likewise, nearer stop, ratio 2.
std::pair<int, int> own_walk(const Field& p, double x, double y) {
  const int ix = static_cast<int>(x - 0.5), iy = static_cast<int>(y - 0.5);
  if (x - 0.5 <= -1 || ix >= kN || y - 0.5 <= -1 || iy >= kN) return {0, 0};
  auto stop = [&](int cx, int cy) {
    const size_t i = static_cast<size_t>(cy) * kN + cx;
    return !std::isnan(p.value[i]) && p.sigma[i] > p.value[i];
  };
  auto nearer = [](int right, int left) {
    if (right >= 0 && left >= 0) return std::min(right, left);
    return right >= 0 ? right : left;
  };
  int right = -1, left = -1, up = -1, down = -1;
  for (int c = ix; c < kN && right < 0; ++c)
    if (stop(c, iy)) right = c - ix;
  for (int c = ix - 1; c >= 0 && left < 0; --c)
    if (stop(c, iy)) left = ix - c;
  for (int r = iy; r < kN && up < 0; ++r)
    if (stop(ix, r)) up = r - iy;
  for (int r = iy - 1; r >= 0 && down < 0; --r)
    if (stop(ix, r)) down = iy - r;
  const int hx = nearer(right, left), hy = nearer(up, down);
  if (hx < 0 && hy < 0) return {0, 0};
  int fx = 2 * (hx >= 0 ? hx : hy) + 1, fy = 2 * (hy >= 0 ? hy : hx) + 1;
  if (hx >= 0 && hy >= 0) {
    if (double(fx) / fy > 2)
      fx = static_cast<int>(2.0 * fy);
    else if (double(fx) / fy < 0.5)
      fy = static_cast<int>(2.0 * fx);
  }
  return {fx, fy};
}

void write_field(const TempDir& d) {
  const FrameDescription f = field_frame();
  skyweave::synth::write_frame(d.file("image.fits"), f);
  skyweave::synth::write_uncertainty_image(d.file("sigma.fits"), f);
  skyweave::synth::write_float_image(d.file("cov.fits"), f, std::vector<float>(kN * kN, 4.0f));
  std::vector<skyweave::synth::MaskBits> bits;
  for (int y = 30; y < 34; ++y) {
    for (int x = 20; x < 26; ++x) bits.push_back({x, y, 2});
  }
  skyweave::synth::write_mask(d.file("mask.fits"), f, bits);
}

// The three kinds of source table, each with the positions as its x and y.
// pixcore's layout: "|%15s" names, rows of "       %5.3e" cells, one
// character shorter than the names row.
std::string pixcore_table() {
  std::string t = "\\char comment = a pixcore table\n";
  t += "|             id|              x|              y|\n";
  t += "|i              |r              |r              |\n";
  int id = 1;
  for (const auto& [x, y] : kPositions) {
    char row[96];
    std::snprintf(row, sizeof row, "       %9d       %5.3e       %5.3e\n", id++, x, y);
    t += row;
  }
  return t;
}

// The support library's writer's layout (tbl_write), as skyflatten writes
// its tables.
std::string write_support_table(const TempDir& d) {
  const std::string path = d.file("support.tbl");
  const int h = tbl_openw(path.c_str());
  int cx = 0, cy = 0;
  tbl_setcol(h, "x", "r", "", "", 1, 0, 10, 4, &cx);
  tbl_setcol(h, "y", "r", "", "", 1, 0, 10, 4, &cy);
  std::vector<float> xs, ys;
  for (const auto& [x, y] : kPositions) {
    xs.push_back(static_cast<float>(x));
    ys.push_back(static_cast<float>(y));
  }
  tbl_setcolval_f(h, cx, "r", static_cast<int>(xs.size()), xs.data());
  tbl_setcolval_f(h, cy, "r", static_cast<int>(ys.size()), ys.data());
  tbl_write(h);
  tbl_close(h);
  return skyweave::synth::read_text_file(path);
}

// The main job's detection table (rows as long as the names row, ending in
// a blank), and the same with a separator line among its rows.
std::string detection_table() {
  std::vector<Detection> rows;
  int id = 1;
  for (const auto& [x, y] : kPositions) rows.push_back({id++, x, y, 1});
  return detection_table_text(rows);
}
std::string separated_table() {
  std::string t = detection_table();
  const size_t third_row = t.find('\n', t.find('\n', t.find('\n') + 1) + 1);
  t.insert(third_row + 1, "--------\n");
  return t;
}

// The expected output: the input's lines, the echo before the first "|"
// line, the two columns appended after the rows are brought to the names
// row's length less one.
std::string expected_copy(const std::string& input, const std::vector<std::string>& echo,
                          const std::vector<std::pair<int, int>>& fits) {
  std::istringstream in(input);
  std::string line, out;
  size_t row_length = 0;
  int row = 0;
  bool first = true;
  while (std::getline(in, line)) {
    if (line[0] == '|') {
      line.erase(line.find_last_not_of(' ') + 1);
      if (first) {
        for (const std::string& e : echo) out += e + "\n";
        row_length = line.size() - 1;
        line += "     FitX|     FitY|";
        first = false;
      } else {
        line += "i        |i        |";
      }
    } else if (line[0] != '\\' && line[0] != '-') {
      line.erase(line.find_last_not_of(' ') + 1);
      line.resize(row_length, ' ');
      char cells[32];
      std::snprintf(cells, sizeof cells, "  %8d  %8d", fits[static_cast<size_t>(row)].first,
                    fits[static_cast<size_t>(row)].second);
      line += cells;
      ++row;
    }
    out += line + "\n";
  }
  return out;
}

// FitX and FitY of every row, as the support library's reader reads them.
std::vector<std::pair<int, int>> read_fits(const std::string& path) {
  TblFileInfo* info = nullptr;
  const int h = tbl_open(path.c_str(), &info);
  EXPECT_GE(h, 0) << path;
  std::vector<std::pair<int, int>> out;
  if (h < 0) return out;
  const int cx = tbl_column(h, "FitX"), cy = tbl_column(h, "FitY");
  EXPECT_GE(cx, 0);
  EXPECT_GE(cy, 0);
  for (int r = 0;; ++r) {
    int fx = 0, fy = 0;
    if (tbl_colval(h, r, cx, 2, &fx) != 0 || tbl_colval(h, r, cy, 2, &fy) != 0) break;
    out.push_back({fx, fy});
  }
  tbl_close(h);
  return out;
}

class ReachfindField : public ::testing::Test {
 protected:
  void SetUp() override {
    write_field(dir);
    skyweave::synth::write_text_file(dir.file("pixcore.tbl"), pixcore_table());
    support_text = write_support_table(dir);
    skyweave::synth::write_text_file(dir.file("detections.tbl"), detection_table());
    skyweave::synth::write_text_file(dir.file("separated.tbl"), separated_table());
  }
  std::vector<std::string> args(const std::string& table, std::vector<std::string> extra) const {
    std::vector<std::string> a = {"-i",  "image.fits", "-is",     "sigma.fits", "-il",
                                  table, "-o",         "out.tbl", "-nmask",     "1",
                                  "-m1", "mask.fits",  "-mv1",    "2"};
    a.insert(a.begin(), extra.begin(), extra.end());  // the first occurrence is read
    return a;
  }
  TempDir dir;
  std::string support_text;
};

TEST_F(ReachfindField, CopiesEveryTableKindWithTheWalksAppended) {
  // astropy refuses a table with a "-" line (the source table too), so
  // only the suite's reader reads that one back.
  const struct {
    const char* table;
    std::string text;
    bool astropy;
  } tables[] = {{"pixcore.tbl", pixcore_table(), true},
                {"support.tbl", support_text, true},
                {"detections.tbl", detection_table(), true},
                {"separated.tbl", separated_table(), false}};
  const Field p = field_pixels(true, false);
  std::vector<std::pair<int, int>> walks;
  for (const auto& [x, y] : kPositions) walks.push_back(own_walk(p, x, y));
  ASSERT_EQ(walks[5], (std::pair<int, int>{0, 0}));  // off the image
  std::vector<std::string> for_astropy;
  for (const auto& t : tables) {
    const ProgramResult r = run(dir, args(t.table, {"-ic", "cov.fits"}));
    ASSERT_EQ(r.exit_status, 0) << t.table << "\n" << r.output;
    const std::vector<std::string> echo = {"\\char InputImage_Filename = image.fits",
                                           std::string("\\char InputTable_Filename = ") + t.table,
                                           "\\char SigmaImage_Filename = sigma.fits",
                                           "\\char CoverageMap_Filename = cov.fits",
                                           "\\float Max_Dimenstion_Ratio = 2.000000",
                                           std::string("\\char InputTable_Filename = ") + t.table,
                                           "\\char OutputTable_Filename = out.tbl"};
    EXPECT_EQ(skyweave::synth::read_text_file(dir.file("out.tbl")),
              expected_copy(t.text, echo, walks))
        << t.table;
    EXPECT_EQ(read_fits(dir.file("out.tbl")), walks) << t.table;
    if (t.astropy) {
      for_astropy.push_back(dir.file(std::string("out_") + t.table));
      fs::copy_file(dir.file("out.tbl"), for_astropy.back());
    }
  }
  if (skyweave::testing::astropy_available()) {
    EXPECT_TRUE(skyweave::testing::astropy_reads_as_we_do(for_astropy));
  }
}

TEST_F(ReachfindField, MeanSubtractionAndCoverageChangeTheWalks) {
  for (const bool mean : {false, true}) {
    for (const bool coverage : {false, true}) {
      std::vector<std::string> extra = {"-mr", "2"};
      if (mean) extra.push_back("-mean");
      if (coverage) extra.insert(extra.end(), {"-ic", "cov.fits"});
      extra.push_back("-v");
      const ProgramResult r = run(dir, args("pixcore.tbl", extra));
      ASSERT_EQ(r.exit_status, 0) << r.output;
      EXPECT_NE(r.output.find("source of row 6 lies off the image"), std::string::npos);
      const Field p = field_pixels(coverage, mean);
      std::vector<std::pair<int, int>> walks;
      for (const auto& [x, y] : kPositions) walks.push_back(own_walk(p, x, y));
      EXPECT_EQ(read_fits(dir.file("out.tbl")), walks)
          << "mean " << mean << " coverage " << coverage;
    }
  }
}

struct ErrorCase {
  const char* name;
  std::vector<std::string> args;
  unsigned code;
  const char* message;
};

TEST_F(ReachfindField, ErrorsEndTheRunBeforeAnyOutput) {
  skyweave::synth::write_text_file(dir.file("noy.tbl"), "|      x|\n|   real|\n   3.0  \n");
  // A names row of 1005 characters: 1025 with the two columns appended.
  auto wide = [](const char* text) { return std::string(995 - std::strlen(text), ' ') + text; };
  skyweave::synth::write_text_file(
      dir.file("long.tbl"),
      "|" + wide("x") + "|      y|\n|" + wide("r") + "|      r|\n " + wide("3.0") + "     4.0\n");
  // The reader does not count a last row without its line end; the copy
  // would append FitX to a line beyond its rows.
  skyweave::synth::write_text_file(dir.file("cut.tbl"),
                                   "|      x|      y|\n|   real|   real|\n    3.0     4.0\n"
                                   "    5.0     6.0");
  FrameDescription small;
  small.nx = small.ny = 32;
  skyweave::synth::write_uncertainty_image(dir.file("small.fits"), small);
  const std::string source = skyweave::synth::read_text_file(dir.file("pixcore.tbl"));
  const ErrorCase cases[] = {
      {"no y column", args("noy.tbl", {}), 0x270040, "x and y column are mandatory"},
      {"sigma size", args("pixcore.tbl", {"-is", "small.fits"}), 0x270048,
       "input image and uncertainty image are of different sizes"},
      {"coverage size", args("pixcore.tbl", {"-ic", "small.fits"}), 0x270048,
       "input image and CoverageMap are of different sizes"},
      {"line too long", args("long.tbl", {}), 0x25, "the line is too long"},
      {"data lines and rows", args("cut.tbl", {}), 0x270048,
       "the table has 2 data lines and 1 rows"},
      {"output is the source table",
       {"-o", "pixcore.tbl", "-i", "image.fits", "-is", "sigma.fits", "-il", "pixcore.tbl"},
       0xB0046,
       "output would replace its input"},
      {"no image",
       {"-is", "sigma.fits", "-il", "pixcore.tbl", "-o", "out.tbl"},
       0x250057,
       "missing input filename"},
      {"no uncertainty",
       {"-i", "image.fits", "-il", "pixcore.tbl", "-o", "out.tbl"},
       0x250057,
       "missing input filename"},
      {"no table",
       {"-i", "image.fits", "-is", "sigma.fits", "-o", "out.tbl"},
       0x250057,
       "missing input filename"},
  };
  for (const ErrorCase& c : cases) {
    skyweave::synth::write_text_file(dir.file("out.tbl"), "older output");
    std::vector<std::string> a = c.args;
    a.insert(a.end(), {"-log", "run.log"});
    const ProgramResult r = run(dir, a);
    EXPECT_EQ(r.exit_status, static_cast<int>(c.code & 0xFF)) << c.name << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.name << "\n" << r.output;
    EXPECT_TRUE(skyweave::testing::log_names_status(
        skyweave::synth::read_text_file(dir.file("run.log")), c.code))
        << c.name;
    EXPECT_EQ(skyweave::synth::read_text_file(dir.file("out.tbl")), "older output") << c.name;
    EXPECT_EQ(skyweave::synth::read_text_file(dir.file("pixcore.tbl")), source) << c.name;
  }
}

}  // namespace
