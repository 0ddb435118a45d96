// tessjoin on small hand-made tile sets: one table of cases, each giving
// the tiles (and coverage tiles) and the mosaic or the status expected.
// A failed run must leave an older mosaic of the same name as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "synth/fits_readback.h"
#include "synth/regridded_frames.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "synth/tile_images.h"
#include "tests/support/run_program.h"

namespace {

using skyweave::synth::TileImage;

// Makes small tile sets, works out the mosaic each should join to, then runs the built tessjoin on
// files written from them and compares the results. cases() holds inputs and expectations,
// write_case() turns one row into FITS tiles, coverage tiles and lists in a fresh folder, and the
// test body builds the command line from the paths it returns. A successful row is compared pixel
// by pixel, NaN matching NaN. A failing row is judged by its exit status, its printed codes and
// the old output file, which must survive.
constexpr long kNx = 10, kNy = 8;  // the GRF
const double kNan = std::numeric_limits<double>::quiet_NaN();

// A tile of constant `value` (or, with step, value + step * element).
TileImage tile(int ox, int oy, long nx, long ny, double value, double step = 0.0,
               int bitpix = -32) {
  TileImage t;
  t.x_offset = ox;
  t.y_offset = oy;
  t.nx = nx;
  t.ny = ny;
  t.bitpix = bitpix;
  // Element k lies in column k % nx of row k / nx. With value 1.0 and step 0.5, a 5 x 8 tile
  // starts 1.0, 1.5 and ends at 20.5 (k = 39).
  for (long k = 0; k < nx * ny; ++k) t.values.push_back(value + step * static_cast<double>(k));
  return t;
}

// A GRF image of `fill` with `t`'s values pasted where it lies.
void paste(const TileImage& t, std::vector<double>* mosaic) {
  // The tile must lie wholly inside the grid: the index is not checked, and a column past the
  // tenth would land in the next row. Cases whose tiles stick out therefore expect an empty mosaic
  // instead of calling joined().
  for (long j = 0; j < t.ny; ++j) {
    for (long i = 0; i < t.nx; ++i) {
      (*mosaic)[(j + t.y_offset) * kNx + i + t.x_offset] = t.values[j * t.nx + i];
    }
  }
}

// Pastes in list order, so a later tile replaces an earlier one, NaN included; pixels under no
// tile keep `fill`.
std::vector<double> joined(const std::vector<TileImage>& tiles, double fill = kNan) {
  std::vector<double> m(kNx * kNy, fill);
  for (const TileImage& t : tiles) paste(t, &m);
  return m;
}

struct JoinCase {
  const char* what;
  std::vector<TileImage> tiles;
  std::vector<double> expected;   // the mosaic, when the run succeeds
  // The function code is in the upper 16 bits and the message code in the lower: 0x11001F is
  // function 0x11, message 0x1F.
  int code = 0;                   // the status the error handler reports
  const char* message = nullptr;  // a line the run prints
  int bitpix = -32;               // of the mosaic
  bool table = false;             // a tile table instead of a list of tiles
  int cov_lines = -1;             // coverage list: -1 none, else the lines it has
  bool cov_last_newline = true;
  bool transposed_cov = false;  // the last tile's coverage tile is ny x nx
};

std::vector<JoinCase> cases() {
  std::vector<JoinCase> c;
  const TileImage left = tile(0, 0, 5, 8, 1.0, 0.5);
  // Two rows shorter than `left`, so columns 5 to 9 of rows 6 and 7 are covered by no tile and
  // must come out NaN.
  const TileImage right_to_edge = tile(5, 0, 5, 6, 100.0, -1.25);
  c.push_back(
      {"partition to the last column", {left, right_to_edge}, joined({left, right_to_edge})});
  c.push_back({"the same from a tile table",
               {left, right_to_edge},
               joined({left, right_to_edge}),
               0,
               nullptr,
               -32,
               true});
  // Offset 6 plus 5 columns makes 11 against the grid's 10; the row case after it has 3 + 6 = 9
  // against 8.
  c.push_back({"one column past the GRF",
               {left, tile(6, 0, 5, 6, 1.0)},
               {},
               0x11001F,
               "size exceeds the GRF size."});
  c.push_back({"one row past the GRF", {tile(0, 3, 4, 6, 1.0)}, {}, 0x11001F});
  c.push_back({"negative offset", {tile(-1, 0, 4, 4, 1.0)}, {}, 0x11001F});

  TileImage under = tile(0, 0, 6, 4, 1.0);
  TileImage over = tile(4, 0, 4, 4, 7.0);
  over.values[1] = kNan;  // GRF pixel (5, 0): the later tile's NaN wins
  std::vector<double> overlap = joined({under, over});
  c.push_back({"overlapping float tiles", {under, over}, overlap});

  TileImage first = tile(0, 0, 4, 2, 5.0, 0.0, 16);
  TileImage tenths = tile(2, 0, 4, 2, 2.9);
  // Both signs are needed to pin truncation toward zero before the addition. In the overlap the
  // first row gives 5 + 2 = 7, and the second 5 - 2 = 3, where truncating the finished sum 2.1
  // would give 2.
  for (long k = 4; k < 8; ++k) tenths.values[k] = -2.9;  // second row
  std::vector<double> sums(kNx * kNy, 0.0);
  for (int i = 0; i < 6; ++i) {
    sums[i] = (i < 4 ? 5 : 0) + (i >= 2 ? 2 : 0);
    sums[kNx + i] = (i < 4 ? 5 : 0) - (i >= 2 ? 2 : 0);
  }
  c.push_back({"overlapping integer tiles add, truncated", {first, tenths}, sums, 0, nullptr, 16});

  const TileImage wide = tile(0, 0, 3, 3, 1234.5678, 0.0625, -64);
  std::vector<double> kept = joined({wide});
  // The mosaic is stored as doubles, but its values are expected at float precision, so the
  // expectation is rounded the same way before the exact comparison.
  for (double& v : kept) {
    if (!std::isnan(v)) v = static_cast<float>(v);
  }
  c.push_back({"BITPIX -64 keeps its values", {wide}, kept, 0, nullptr, -64});
  // 20000 + 20000 = 40000 is above the 16-bit maximum of 32767, and the failure is expected from
  // the output step (function 0x1F).
  c.push_back({"16-bit sum beyond its range",
               {tile(0, 0, 2, 2, 20000, 0, 16), tile(0, 0, 2, 2, 20000, 0, 16)},
               {},
               0x1F001E,
               "Error in writing output image"});
  c.push_back({"no tiles", {}, {}, 0x1F0011, "Output: Error in opening input image []"});

  const TileImage a = tile(0, 0, 5, 8, 3.0), b = tile(5, 0, 5, 8, 4.0);
  c.push_back({"coverage list one line short",
               {a, b},
               {},
               0x60004,
               "does not match with with number of images",
               -32,
               false,
               1});
  c.push_back({"coverage list without a last newline",
               {a, b},
               joined({a, b}),
               0,
               nullptr,
               -32,
               false,
               2,
               false});

  // Read as a flat array, a transposed tile would be pasted row by row out
  // of place and garble the coverage statistics.
  c.push_back({"a transposed coverage tile",
               {a, b},
               {},
               0x140012,
               " is 8 x 5 pixels where its tile is 5 x 8\n",
               -32,
               false,
               2,
               true,
               true});

  TileImage no_y = b;
  no_y.offset_y = false;
  c.push_back({"second tile without OFFSET_Y",
               {a, no_y},
               {},
               0x50006,
               "Keyword OFFSET_Y not found in image header"});
  return c;
}

// An empty cov_list means the case has no coverage list; the test then leaves out -c.
struct Written {
  std::string geom, cov_list;
};

Written write_case(const skyweave::synth::TempDir& dir, const JoinCase& c,
                   const skyweave::synth::FrameDescription& grid) {
  std::vector<std::string> names, covs;
  std::vector<skyweave::synth::GeometryRow> rows;
  for (std::size_t k = 0; k < c.tiles.size(); ++k) {
    const std::string name = "tile_" + std::to_string(k + 1) + ".fits";
    skyweave::synth::write_tile_image(dir.file(name), grid, c.tiles[k]);
    TileImage cov = c.tiles[k];
    cov.bitpix = -32;
    cov.prodtype = "COVERAGE";
    for (double& v : cov.values) v = static_cast<double>(k + 1);
    // Only the axes are swapped. 5 x 8 and 8 x 5 both hold 40 values, so a check of the pixel
    // count alone would not notice.
    if (c.transposed_cov && k + 1 == c.tiles.size()) std::swap(cov.nx, cov.ny);
    skyweave::synth::write_tile_image(dir.file("cov_" + name), grid, cov);
    names.push_back(dir.file(name));
    covs.push_back(dir.file("cov_" + name));
    rows.push_back({static_cast<int>(c.tiles[k].nx), static_cast<int>(c.tiles[k].ny),
                    c.tiles[k].x_offset, c.tiles[k].y_offset, name});
  }
  Written w;
  if (c.table) {
    std::string text = skyweave::synth::geometry_table_text(dir.path() + "/", rows);
    // The table needs a Tile_id column. The new heading is padded with a space to the same 8
    // characters, so the columns after it stay aligned.
    text.replace(text.find("image_id"), 8, "Tile_id ");
    w.geom = dir.file("tiles.tbl");
    skyweave::synth::write_text_file(w.geom, text);
  } else {
    w.geom = dir.file("tiles.lst");
    skyweave::synth::write_list_file(w.geom, names);
  }
  if (c.cov_lines >= 0) {
    // Cutting the list below the number of tiles is how a case gets a coverage list that is too
    // short.
    covs.resize(static_cast<std::size_t>(c.cov_lines));
    w.cov_list = dir.file("covs.lst");
    skyweave::synth::write_list_file(w.cov_list, covs, c.cov_last_newline);
  }
  return w;
}

std::string hex4(int v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04x", v);
  return text;
}

bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

TEST(TessjoinJoin, TableOfCases) {
  const skyweave::synth::FrameDescription grid = skyweave::synth::grf_grid(kNx, kNy);
  for (const JoinCase& c : cases()) {
    SCOPED_TRACE(c.what);
    skyweave::synth::TempDir dir;
    skyweave::synth::write_grf_table(dir.file("grf.tbl"), grid);
    const Written w = write_case(dir, c, grid);
    const std::string out = dir.file("mosaic.fits");
    // Written before the run, so that a failing case can show that the file was left alone and a
    // successful one that it was replaced.
    skyweave::synth::write_text_file(out, "an older mosaic");
    std::vector<std::string> args = {"-f", dir.file("grf.tbl"), "-g", w.geom, "-o", out};
    if (!w.cov_list.empty()) args.insert(args.end(), {"-c", w.cov_list});
    const skyweave::testing::ProgramResult r = skyweave::testing::run_program("tessjoin", args);
    if (c.message != nullptr) {
      EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
    if (c.code != 0) {
      EXPECT_EQ(r.exit_status, 64) << r.output;
      // The two halves of the code are printed on separate lines: 0x60004 must show message 0x0004
      // and function 0x0006.
      EXPECT_NE(r.output.find("Error Message      " + hex4(c.code & 0xFFFF)), std::string::npos)
          << r.output;
      EXPECT_NE(r.output.find("Error in Function  " + hex4(c.code >> 16)), std::string::npos)
          << r.output;
      EXPECT_EQ(skyweave::synth::read_text_file(out), "an older mosaic");
      continue;
    }
    // An ASSERT leaves the whole test, so the cases after this one do not run; the pixel loop
    // below relies on the file and its size being right.
    ASSERT_EQ(r.exit_status, 0) << r.output;
    const skyweave::synth::FitsImageData m = skyweave::synth::read_fits_image(out);
    EXPECT_EQ(m.bitpix, c.bitpix);
    ASSERT_EQ(m.nx(), kNx);
    ASSERT_EQ(m.ny(), kNy);
    int differ = 0;
    for (long k = 0; k < kNx * kNy; ++k) {
      // The counter moves only on a mismatch, so at most three pixels are reported for a case. k =
      // 25 is shown as 5,2.
      if (!same(m.pixels[k], c.expected[k]) && differ++ < 3) {
        ADD_FAILURE() << "pixel " << k % kNx << "," << k / kNx << ": " << m.pixels[k] << " vs "
                      << c.expected[k];
      }
    }
  }
}

}  // namespace
