// tesssum's tiles end to end on placed frames: cutting the grid into tiles
// changes no pixel, the tile table and map, the tile headers as libwcs,
// astropy and the FITS verifier read them, time weighting with a frame that
// lacks the keyword, and a tile whose write fails.
#include <gtest/gtest.h>

#include <fitsio.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/common/wcstools.h"
#include "synth/fits_readback.h"
#include "synth/regridded_frames.h"
#include "synth/seeded_random.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/folder_files.h"
#include "tests/support/program_limits.h"
#include "tests/support/python_check.h"
#include "tests/support/run_program.h"
#include "tests/support/tables/tarn_readback.h"

namespace {

using skyweave::synth::fits_card;
using skyweave::synth::FitsImageData;
using skyweave::synth::PlacedFrame;
using skyweave::synth::read_fits_image;
using skyweave::synth::RegriddedSet;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;

const char* const kProducts[5] = {"_Image", "_Cov", "_Exp_Cov", "_Unc", "_Std_Unc"};

// A frame of noise around 100 with its own sigma, some NaN values, a
// coverage of 0.5 on its first column and an integration time.
PlacedFrame noisy_frame(int x, int y, long nx, long ny, double sigma, double exptime,
                        std::uint64_t seed) {
  skyweave::synth::SeededRandom rng(seed);
  PlacedFrame f;
  f.x_offset = x;
  f.y_offset = y;
  f.nx = nx;
  f.ny = ny;
  for (long j = 0; j < ny; ++j) {
    for (long i = 0; i < nx; ++i) {
      const double s = sigma * (1.0 + 0.2 * rng.uniform());
      f.values.push_back(static_cast<float>(100.0 + s * rng.gaussian()));
      f.uncs.push_back(static_cast<float>(s));
      f.covs.push_back(i == 0 ? 0.5f : 1.0f);
    }
  }
  for (std::size_t k = 7; k < f.values.size(); k += 61) f.values[k] = NAN;
  f.extra_cards = {fits_card("EXPTIME", exptime, "integration time"),
                   fits_card("BUNIT", "MJy/sr", "units")};
  return f;
}

// Six frames on a 100 x 80 grid (turned by 17 degrees): the tile of the top
// right corner under -tx 37 -ty 29 is touched only by a frame of NaN values.
std::vector<PlacedFrame> survey() {
  std::vector<PlacedFrame> frames = {
      noisy_frame(0, 0, 50, 40, 1.0, 10, 1),   noisy_frame(20, 10, 40, 50, 2.0, 20, 2),
      noisy_frame(40, 25, 25, 25, 1.5, 30, 3), noisy_frame(70, 0, 30, 40, 3.0, 40, 4),
      noisy_frame(5, 30, 30, 45, 2.5, 15, 5),  noisy_frame(70, 60, 30, 20, 1.0, 10, 6),
  };
  for (float& v : frames.back().values) v = NAN;
  return frames;
}

const skyweave::synth::FrameDescription kGrid = skyweave::synth::grf_grid(100, 80, 1.0, 17.0);

RegriddedSet write_survey(const TempDir& dir) {
  return skyweave::synth::write_placed_frames(dir.path(), kGrid, survey());
}

std::vector<std::string> full_run(const std::string& prefix, std::vector<std::string> more) {
  std::vector<std::string> args = {"-f",
                                   "grf.tbl",
                                   "-g",
                                   "geom.tbl",
                                   "-u",
                                   "uncs.lst",
                                   "-uu",
                                   "-c",
                                   "covs.lst",
                                   "-int_time",
                                   "EXPTIME",
                                   "-o",
                                   prefix,
                                   "-to",
                                   prefix + ".tbl",
                                   "-ti",
                                   prefix + ".map",
                                   "-tu",
                                   prefix + "_unc.lst",
                                   "-ts",
                                   prefix + "_std.lst"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

ProgramResult tesssum(const TempDir& dir, const std::vector<std::string>& args) {
  ProgramResult r = skyweave::testing::run_program("tesssum", args, dir.path());
  EXPECT_EQ(r.term_signal, 0) << r.output;
  return r;
}

// The astropy read-back script of this folder.
ProgramResult readback(const std::vector<std::string>& args) {
  return skyweave::testing::run_python(
      skyweave::testing::source_dir() + "/coadd/tesssum/tests/tile_readback.py", args);
}

bool same_value(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

TEST(TesssumTiles, TilesEqualTheirPartOfOneTile) {
  TempDir dir;
  write_survey(dir);
  ASSERT_EQ(tesssum(dir, full_run("one", {})).exit_status, 0);
  const ProgramResult cut = tesssum(dir, full_run("cut", {"-tx", "37", "-ty", "29"}));
  ASSERT_EQ(cut.exit_status, 0) << cut.output;
  const auto table = skyweave::testing::read_int_rows(dir.file("cut.tbl"), 5);
  EXPECT_EQ(table.keywords.at("NumTiles"), "9");
  ASSERT_EQ(table.rows.size(), 8u);  // the NaN-only corner tile has no row
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const auto& [id, nx, ny, ox, oy] = table.rows[r];
    EXPECT_NE(id, 9);
    char number[8];
    std::snprintf(number, sizeof number, "%03d", id);
    EXPECT_EQ(table.texts[r], std::string("cut_Tile_") + number + "_Image.fits");
    for (const char* product : kProducts) {
      const FitsImageData whole =
          read_fits_image(dir.file(std::string("one_Tile_001") + product + ".fits"));
      const FitsImageData tile =
          read_fits_image(dir.file(std::string("cut_Tile_") + number + product + ".fits"));
      ASSERT_EQ(tile.nx(), nx);
      ASSERT_EQ(tile.ny(), ny);
      long differ = 0;
      for (long j = 0; j < ny; ++j) {
        for (long i = 0; i < nx; ++i) {
          if (!same_value(tile.pixels[j * nx + i], whole.pixels[(j + oy) * 100 + i + ox])) ++differ;
        }
      }
      EXPECT_EQ(differ, 0) << "tile " << id << product;
    }
  }
  const std::vector<std::string> map =
      skyweave::synth::masked_date_lines(skyweave::synth::read_text_file(dir.file("cut.map")));
  ASSERT_EQ(map.size(), 13u);
  EXPECT_EQ(map[3 + 9], "9,0,0");
  EXPECT_EQ(map[3 + 1], "1,2,1,2");
}

// The header of every product of every tile: placement on the grid, the
// product's type and unit, the GRF's CD matrix, the coverage statistics.
TEST(TesssumTiles, HeadersPlaceEveryTileOnTheGrid) {
  TempDir dir;
  write_survey(dir);
  ASSERT_EQ(tesssum(dir, full_run("cut", {"-tx", "37", "-ty", "29"})).exit_status, 0);
  const auto table = skyweave::testing::read_int_rows(dir.file("cut.tbl"), 5);
  const std::array<double, 4> cd = skyweave::synth::frame_cd_matrix(kGrid);
  const char* const types[5] = {"IMAGE", "COVERAGE", "INTEG_TIME_COVERAGE", "UNCERTAINTY",
                                "STD_UNCERTAINTY"};
  const char* const units[5] = {"MJy/sr", "", "sec/Total integration time", "MJy/sr", "MJy/sr"};
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const auto& [id, nx, ny, ox, oy] = table.rows[r];
    const std::string stem = dir.file(table.texts[r].substr(0, table.texts[r].size() - 11));
    const FitsImageData cov = read_fits_image(stem + "_Cov.fits");
    std::vector<float> nonzero;
    for (double c : cov.pixels) {
      if (c != 0.0 && !std::isnan(c)) nonzero.push_back(static_cast<float>(c));
    }
    std::sort(nonzero.begin(), nonzero.end());
    for (int p = 0; p < 5; ++p) {
      const std::string path = stem + kProducts[p] + ".fits";
      const std::vector<std::string> cards = skyweave::synth::read_fits_cards(path);
      using skyweave::synth::keyword_double;
      using skyweave::synth::keyword_long;
      const std::string what = path.substr(path.rfind('/') + 1);
      EXPECT_EQ(keyword_long(cards, "OFFSET_X").value_or(-1), ox) << what;
      EXPECT_EQ(keyword_long(cards, "OFFSET_Y").value_or(-1), oy) << what;
      EXPECT_NEAR(keyword_double(cards, "CRPIX1").value_or(0), 50.5 - ox, 1e-12) << what;
      EXPECT_NEAR(keyword_double(cards, "CRPIX2").value_or(0), 40.5 - oy, 1e-12) << what;
      EXPECT_EQ(skyweave::synth::keyword_string(cards, "PRODTYPE").value_or("?"), types[p]);
      EXPECT_EQ(skyweave::synth::keyword_string(cards, "BUNIT").value_or("?"), units[p]) << what;
      for (int e = 0; e < 4; ++e) {
        const char* key[4] = {"CD1_1", "CD1_2", "CD2_1", "CD2_2"};
        // The grid record holds CDELT to 15 decimals: 1e-12 relative.
        EXPECT_NEAR(keyword_double(cards, key[e]).value_or(0), cd[e], 1e-12 * std::fabs(cd[e]))
            << what;
        EXPECT_NE(skyweave::synth::find_card(cards, key[e])->find("Pointing Recon"),
                  std::string::npos);
      }
      EXPECT_EQ(keyword_double(cards, "MINCOV").value_or(0), nonzero.front()) << what;
      EXPECT_EQ(keyword_double(cards, "MAXCOV").value_or(0), nonzero.back()) << what;
      const std::size_t n = nonzero.size();
      const float median =
          n % 2 ? nonzero[n / 2]
                : static_cast<float>(0.5 * (double(nonzero[n / 2 - 1]) + nonzero[n / 2]));
      EXPECT_EQ(keyword_double(cards, "MEDCOV").value_or(0), median) << what;
      EXPECT_EQ(skyweave::synth::find_card(cards, "PXSCAL1").has_value(), p != 4) << what;
    }
  }
}

struct SkyPoint {
  double x, y;  // 1-based FITS pixel of the tile
};

// Five pixels of every image tile: libwcs on the tile's own header, and
// astropy's reading of it, put them where the grid puts the same GRF pixel;
// every product passes the FITS verifier.
TEST(TesssumTiles, TilesReadBackOnTheSky) {
  TempDir dir;
  write_survey(dir);
  ASSERT_EQ(tesssum(dir, full_run("cut", {"-tx", "37", "-ty", "29"})).exit_status, 0);
  const auto table = skyweave::testing::read_int_rows(dir.file("cut.tbl"), 5);
  skyweave::WcsPtr grid = skyweave::synth::frame_wcs(kGrid);
  std::vector<std::string> sky_args = {"sky"}, verify_args = {"-q"};
  std::vector<std::array<double, 2>> expected;
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const auto& [id, nx, ny, ox, oy] = table.rows[r];
    const std::string image = dir.file(table.texts[r]);
    const std::vector<SkyPoint> points = {
        {1, 1}, {double(nx), 1}, {1, double(ny)}, {double(nx), double(ny)}, {nx / 2.0, ny / 2.0}};
    std::string header;
    for (const std::string& card : skyweave::synth::read_fits_cards(image)) header += card;
    header += "END" + std::string(77, ' ');
    skyweave::WcsPtr tile(wcsinit(header.c_str()));
    ASSERT_TRUE(tile);
    sky_args.push_back(image);
    sky_args.push_back(std::to_string(points.size()));
    for (const SkyPoint& p : points) {
      double ra = 0, dec = 0, gra = 0, gdec = 0;
      pix2wcs(tile.get(), p.x, p.y, &ra, &dec);
      pix2wcs(grid.get(), p.x + ox, p.y + oy, &gra, &gdec);
      EXPECT_NEAR(ra, gra, 1e-10) << "tile " << id;
      EXPECT_NEAR(dec, gdec, 1e-10) << "tile " << id;
      expected.push_back({gra, gdec});
      sky_args.push_back(std::to_string(p.x));
      sky_args.push_back(std::to_string(p.y));
    }
    const std::string stem = image.substr(0, image.size() - 11);
    for (const char* product : kProducts) verify_args.push_back(stem + product + ".fits");
  }
  const ProgramResult v = skyweave::testing::run_program("/usr/bin/fitsverify", verify_args);
  EXPECT_EQ(v.exit_status, 0) << v.output;
  std::istringstream lines(v.output);
  int verified = 0;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_EQ(line.rfind("verification OK: ", 0), 0u) << line;
    ++verified;
  }
  EXPECT_EQ(verified, 5 * static_cast<int>(table.rows.size()));
  const ProgramResult py = readback(sky_args);
  if (py.exit_status == skyweave::testing::kPythonModuleMissing) {
    GTEST_SKIP() << "astropy is not installed: its read-back was not checked";
  }
  ASSERT_EQ(py.exit_status, 0) << py.output;
  std::istringstream in(py.output);
  for (const auto& e : expected) {
    double ra = 0, dec = 0;
    ASSERT_TRUE(in >> ra >> dec) << py.output;
    EXPECT_NEAR(ra, e[0], 1e-10) << "astropy";
    EXPECT_NEAR(dec, e[1], 1e-10) << "astropy";
  }
}

// The tile table in the fixed layout, read back by the suite's reader and
// by astropy's table reader alike.
TEST(TesssumTiles, TileTableLayoutAndOutsideReader) {
  TempDir dir;
  write_survey(dir);
  mkdir(dir.file("out").c_str(), 0755);
  ASSERT_EQ(tesssum(dir, full_run("out/cut", {"-tx", "37", "-ty", "29"})).exit_status, 0);
  const std::string path = dir.file("out/cut.tbl");
  std::string grf;  // the GRF table's keyword lines come first, unchanged
  std::istringstream grf_text(skyweave::synth::read_text_file(dir.file("grf.tbl")));
  for (std::string line; std::getline(grf_text, line);) {
    if (!line.empty() && line[0] == '\\') grf += line + "\n";
  }
  ASSERT_EQ(std::count(grf.begin(), grf.end(), '\n'), 12);
  const std::string text = skyweave::synth::read_text_file(path);
  ASSERT_EQ(text.rfind(grf, 0), 0u);
  const std::vector<std::string> lines =
      skyweave::synth::masked_date_lines(text.substr(grf.size()));
  ASSERT_EQ(lines.size(), 4u + 8u);
  EXPECT_EQ(lines[0], "\\char OUTPUT_DIR = out/");
  EXPECT_EQ(lines[1], "\\int NumTiles = 9");
  for (int k = 2; k < 4; ++k) {
    ASSERT_EQ(lines[k].size(), 116u);
    for (std::size_t bar : {0, 8, 15, 22, 32, 42, 115}) EXPECT_EQ(lines[k][bar], '|');
  }
  EXPECT_EQ(lines[4], "       1     33     26         0         0  cut_Tile_001_Image.fits");
  const auto ours = skyweave::testing::read_int_rows(path, 5);
  ASSERT_EQ(ours.rows.size(), 8u);
  const ProgramResult py = readback({"table", path});
  if (py.exit_status == skyweave::testing::kPythonModuleMissing) {
    GTEST_SKIP() << "astropy is not installed: its read-back was not checked";
  }
  ASSERT_EQ(py.exit_status, 0) << py.output;
  std::istringstream in(py.output);
  std::string header_line;
  std::getline(in, header_line);
  EXPECT_EQ(header_line, "Tile_id ImageX ImageY OffsetX OffsetY filename");
  for (std::size_t r = 0; r < ours.rows.size(); ++r) {
    std::array<int, 5> cells{};
    std::string name;
    for (int& c : cells) in >> c;
    in >> name;
    EXPECT_EQ(cells, ours.rows[r]);
    EXPECT_EQ(name, ours.texts[r]);
  }
}

// The three-tile example: frames 1 and 3 reach tile 1, frame 2 lies off the
// grid, and frame 3 holds only NaN values in tile 2.
TEST(TesssumTiles, TileMapOfThreeTiles) {
  TempDir dir;
  std::vector<PlacedFrame> frames = {noisy_frame(2, 2, 4, 4, 1.0, 1, 1),
                                     noisy_frame(40, 0, 5, 5, 1.0, 1, 2),
                                     noisy_frame(0, 0, 30, 10, 1.0, 1, 3)};
  for (long j = 0; j < 10; ++j) {
    for (long i = 10; i < 20; ++i) frames[2].values[static_cast<std::size_t>(j * 30 + i)] = NAN;
  }
  skyweave::synth::write_placed_frames(dir.path(), skyweave::synth::grf_grid(30, 10), frames);
  const ProgramResult r = tesssum(dir, {"-f", "grf.tbl", "-g", "geom.tbl", "-to", "t.tbl", "-ti",
                                        "t.map", "-tx", "10", "-o", "m"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const std::vector<std::string> map =
      skyweave::synth::masked_date_lines(skyweave::synth::read_text_file(dir.file("t.map")));
  const std::vector<std::string> expected = {"1,2,1,3", "2,0,0", "3,1,3"};
  ASSERT_EQ(map.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(map.begin() + 4, map.end()), expected);
  EXPECT_EQ(skyweave::synth::read_text_file(dir.file("m_Tiles_List")),
            "m_Tile_001_Image.fits\nm_Tile_003_Image.fits\n");
}

// Time weighting asked for while one frame lacks the keyword: one warning,
// no exposure-coverage tiles, images normalised by the coverage alone.
TEST(TesssumTiles, TimeWeightingOffWhenAFrameLacksTheKeyword) {
  TempDir dir;
  std::vector<PlacedFrame> frames = survey();
  frames[2].extra_cards = {};
  const RegriddedSet set = skyweave::synth::write_placed_frames(dir.path(), kGrid, frames);
  const ProgramResult r = tesssum(dir, {"-f", "grf.tbl", "-g", "geom.tbl", "-to", "t.tbl", "-ti",
                                        "t.map", "-c", "covs.lst", "-int_time", "EXPTIME"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const std::string warning = "Warning:Keyword EXPTIME not found in the header for the image ";
  EXPECT_NE(r.output.find(warning + set.frames[2] + "\n"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find(warning), r.output.rfind(warning));
  std::FILE* f = std::fopen(dir.file("coadd_Tile_001_Exp_Cov.fits").c_str(), "r");
  EXPECT_EQ(f, nullptr);
  if (f != nullptr) std::fclose(f);
  const FitsImageData image = read_fits_image(dir.file("coadd_Tile_001_Image.fits"));
  // GRF pixel (40, 30): frames 1, 2 and 3 (whose first column has coverage 0.5).
  const long gx = 40, gy = 30;
  double sum = 0, cov = 0;
  for (const PlacedFrame& p : frames) {
    const long i = gx - p.x_offset, j = gy - p.y_offset;
    if (i < 0 || j < 0 || i >= p.nx || j >= p.ny) continue;
    const float v = p.values[static_cast<std::size_t>(j * p.nx + i)];
    if (std::isnan(v)) continue;
    sum += double(v) * p.covs[static_cast<std::size_t>(j * p.nx + i)];
    cov += p.covs[static_cast<std::size_t>(j * p.nx + i)];
  }
  ASSERT_EQ(cov, 2.5);
  const std::size_t at = static_cast<std::size_t>(gy * 100 + gx);
  EXPECT_NEAR(image.pixels[at], sum / cov, 1e-6 * std::fabs(sum / cov));
}

// A tile that cannot be written (the file-size limit stops it): exit 64,
// the failed file leaves nothing, an older file of its name stays, no
// table names it; the tile before it is complete.
TEST(TesssumTiles, FailedTileWrite) {
  TempDir dir;
  PlacedFrame wide = noisy_frame(0, 0, 1001, 36, 1.0, 1, 7);
  skyweave::synth::write_placed_frames(dir.path(), skyweave::synth::grf_grid(1001, 36), {wide});
  const std::vector<std::string> args = {"-f",  "grf.tbl", "-g",  "geom.tbl", "-to", "t.tbl",
                                         "-ti", "t.map",   "-tx", "500",      "-o",  "free"};
  ASSERT_EQ(tesssum(dir, args).exit_status, 0);
  // Tiles of 500 and 501 columns: the second's files are one FITS block longer.
  struct stat first {
  }, second{};
  ASSERT_EQ(stat(dir.file("free_Tile_001_Image.fits").c_str(), &first), 0);
  ASSERT_EQ(stat(dir.file("free_Tile_002_Image.fits").c_str(), &second), 0);
  ASSERT_GT(second.st_size, first.st_size);
  // A limit between the two: the first tile is written whole, the second's
  // image is cut in its last block.
  skyweave::synth::write_text_file(dir.file("lim_Tile_002_Image.fits"), "older");
  std::vector<std::string> limited = args;
  limited.back() = "lim";
  limited[5] = "lim.tbl";
  const skyweave::testing::FolderFiles before = skyweave::testing::folder_files(dir.path());
  skyweave::testing::ProgramLimits limits;
  limits.file_size = first.st_size + 1000;
  const auto r = skyweave::testing::run_program_limited("tesssum", limited, dir.path(), limits);
  EXPECT_EQ(r.exit_status, 64) << r.output;
  EXPECT_NE(r.output.find("tesssum Error Message      0x0002: WRITE_DATA.\n"
                          "tesssum Error in Function  0x001f: OUTPUT.\n"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("Error in writing tile file lim_Tile_002_Image.fits"), std::string::npos);
  // Only the first tile's files are new; the older file of the failed one,
  // and every other file, are as they were; no table, map or list names a
  // tile of the run.
  skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(dir.path()),
                                        {"lim_Tile_001_Image.fits", "lim_Tile_001_Cov.fits"});
  EXPECT_EQ(read_fits_image(dir.file("lim_Tile_001_Cov.fits")).nx(), 500);
}

}  // namespace
