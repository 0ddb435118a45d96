// tessdepth end to end on placed frames: the counts, the tiles a run
// writes and leaves out, the tile headers with and without the pipeline
// extras, equality with tesssum's coverage tiles, and the errors of the
// extras; plus the coverage statistics as a unit.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "coadd/tessdepth/tessdepth.h"
#include "synth/fits_readback.h"
#include "synth/regridded_frames.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/folder_files.h"
#include "tests/support/program_limits.h"
#include "tests/support/run_program.h"
#include "tests/support/tables/tarn_readback.h"

namespace {

using skyweave::synth::fits_card;
using skyweave::synth::keyword_double;
using skyweave::synth::keyword_string;
using skyweave::synth::PlacedFrame;
using skyweave::synth::read_fits_cards;
using skyweave::synth::read_fits_image;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;

// Runs the tessdepth program on small synthetic frames in a temporary folder and checks its output
// text, tables, tile pixels and headers. frames() gives the standard scene and tessdepth() runs
// the program on it with a base set of options; tests add options or alter single frames. The
// expected counts follow from where the frames lie on the grid. Two tests also run tesssum and
// tessjoin on the same input, so a change in those programs can break them too.
PlacedFrame frame(int x, int y, long n, float value, double zody, double utcs) {
  PlacedFrame f;
  f.x_offset = x;
  f.y_offset = y;
  f.nx = n;
  f.ny = n;
  f.values.assign(static_cast<std::size_t>(n * n), value);
  f.uncs.assign(f.values.size(), 1.0f);
  f.extra_cards = {fits_card("INSTRUME", "KORU"), fits_card("CHNLNUM", 1),
                   fits_card("BUNIT", "MJy/sr"), fits_card("UTCS_OBS", utcs),
                   fits_card("ZODY_EST", zody)};
  return f;
}

// A 20 x 10 grid cut into two tiles of 10 x 10. GRF pixel (3, 3) lies in
// the first three frames, the first NaN there; the second frame holds 0
// everywhere. The fourth frame, NaN throughout, is the only one over the
// second tile.
std::vector<PlacedFrame> frames() {
  // The frames span columns and rows 0 to 6, 2 to 7 and 1 to 5; the fourth covers columns 12 to
  // 15. The last two arguments are ZODY_EST and UTCS_OBS, different in each frame so that the
  // extras test can tell which frames contributed.
  std::vector<PlacedFrame> f = {frame(0, 0, 7, 1.0f, 5, 10), frame(2, 2, 6, 0.0f, 1, 20),
                                frame(1, 1, 5, 5.0f, 3, 30), frame(12, 2, 4, NAN, 7, 40)};
  // Index 3 * 7 + 3 = 24 is pixel (3, 3) of the frame, which is also GRF pixel (3, 3) because its
  // offset is 0.
  f[0].values[3 * 7 + 3] = NAN;
  return f;
}

const skyweave::synth::FrameDescription kGrid = skyweave::synth::grf_grid(20, 10);

// Options in more come after the base set, so a repeated -tx or -ty replaces the 10 given here.
// The exit status is left to the caller, since some runs are meant to fail, but ending on a signal
// fails the test at once.
ProgramResult tessdepth(const TempDir& dir, std::vector<std::string> more) {
  std::vector<std::string> args = {"-f",    "grf.tbl", "-g", "geom.tbl", "-to",
                                   "d.tbl", "-tx",     "10", "-ty",      "10"};
  args.insert(args.end(), more.begin(), more.end());
  ProgramResult r = skyweave::testing::run_program("tessdepth", args, dir.path());
  EXPECT_EQ(r.term_signal, 0) << r.output;
  return r;
}

TEST(TessdepthCoverageStats, NonzeroValuesOnly) {
  struct Row {
    std::vector<float> values;
    float min, max, median;
  };
  // The first row drops two zeros and leaves 1, 1, 2, 3, whose median is (1 + 2) / 2 = 1.5. The
  // second leaves an odd count with 2 in the middle, and the third a single value that serves as
  // all three statistics.
  const Row rows[] = {{{0, 1, 1, 0, 2, 3}, 1, 3, 1.5f}, {{1, 2, 3, 0}, 1, 3, 2}, {{4}, 4, 4, 4}};
  for (const Row& r : rows) {
    const DepthStats s = tessdepth_coverage_stats(r.values);
    EXPECT_TRUE(s.found);
    EXPECT_EQ(s.min, r.min);
    EXPECT_EQ(s.max, r.max);
    EXPECT_EQ(s.median, r.median);
  }
  EXPECT_FALSE(tessdepth_coverage_stats({0, 0}).found);
}

// The usage text (-p is not listed) and the verbose echo.
TEST(Tessdepth, UsageAndEcho) {
  TempDir dir;
  // With no arguments neither a namelist nor the three files are given, so the run stops with
  // status 64 and prints the usage.
  const ProgramResult none = skyweave::testing::run_program("tessdepth", {}, dir.path());
  EXPECT_EQ(none.exit_status, 64);
  // The text is searched as one unbroken piece, so a new, missing or reordered usage line makes
  // this fail.
  EXPECT_NE(
      none.output.find("Error in command line arguments; required input not complete.\n\nUsage:\n\n"
                       "Required arguments:\n-n\tnamelist filename\n"
                       "-f \tfilename defining the GRF input table \n"
                       "-g \tfilename defining the Geometry input table \n"
                       "-to\tOutput table file with tiles info w.r.t GRF  \n"
                       "Optional arguments:\n-tx\ttile size in x-direction  \n"
                       "-ty\ttile size in y-direction  \n"
                       "-o\tprefix used to define the names of output images\n"
                       "-v\tputs the code in verbose mode\n\n"
                       "tessdepth Error Message      0x0014: REQ_ARGS_INCOMP.\n"),
      std::string::npos)
      << none.output;
  skyweave::synth::write_placed_frames(dir.path(), kGrid, frames());
  const ProgramResult v = tessdepth(dir, {"-v"});
  const std::string e = "tessdepth_parse_args: ";
  // The echo follows the numbers in the parameter rows and not the order of the rows: the prefix
  // has number 2 and stands second, though its row comes seventh.
  EXPECT_NE(v.output.find(e + "Input Namelist File = \t\n" + e + "Ouput Image Prefix = \tcovg\n" +
                          e + "GRF Input Table File = \tgrf.tbl\n" + e +
                          "Image Geom Input Table File = \tgeom.tbl\n" + e +
                          "Input TileMax_X  = 10.000000\n" + e + "Input TileMax_Y  = 10.000000\n" +
                          e + "Tile Output Table File = \td.tbl\n" + e + "I_Verbose = \t\t\t1\n"),
            std::string::npos)
      << v.output;
  EXPECT_NE(v.output.find(" read_geom_table: GEOM input filename = geom.tbl\n"), std::string::npos);
}

// Only an option's second character counts, and for "-t" its third: longer
// words take effect; another "-t" word is ignored without a message; any
// other second character is an unknown argument, skipped.
TEST(Tessdepth, OptionsToldByTheirSecondCharacter) {
  TempDir dir;
  skyweave::synth::write_placed_frames(dir.path(), kGrid, frames());
  const std::string e = "tessdepth_parse_args: ";
  // Each option carries extra letters. The tile height of 5 differs from the width of 10, so
  // mixing up -tx and -ty would show in the echo.
  const ProgramResult words =
      skyweave::testing::run_program("tessdepth",
                                     {"-fgrf", "grf.tbl", "-gx", "geom.tbl", "-tox", "w.tbl",
                                      "-txq", "10", "-tyy", "5", "-oo", "words", "-pp", "-vv"},
                                     dir.path());
  ASSERT_EQ(words.exit_status, 0) << words.output;
  EXPECT_NE(words.output.find(
                e + "Ouput Image Prefix = \twords\n" + e + "GRF Input Table File = \tgrf.tbl\n" +
                e + "Image Geom Input Table File = \tgeom.tbl\n" + e +
                "Input TileMax_X  = 10.000000\n" + e + "Input TileMax_Y  = 5.000000\n" + e +
                "Tile Output Table File = \tw.tbl\n" + e + "I_Verbose = \t\t\t1\n"),
            std::string::npos)
      << words.output;
  EXPECT_TRUE(std::filesystem::exists(dir.file("w.tbl")));
  EXPECT_TRUE(skyweave::synth::find_card(read_fits_cards(dir.file("words_Tile_001.fits")),
                                         "UTCM_OBS"));  // -pp is -p
  struct Case {
    const char* word;
    bool unknown;
  };
  // The odd word is added after a complete set of options, so the run succeeds in each case and
  // only the message differs.
  for (const Case& c : {Case{"-t", false}, Case{"-tq", false}, Case{"-a", true}, Case{"-e", true},
                        Case{"-w", true}, Case{"-z", true}}) {
    const ProgramResult r = tessdepth(dir, {c.word});
    EXPECT_EQ(r.exit_status, 0) << c.word << r.output;
    EXPECT_EQ(r.output.find(e + "unknown argument\n") != std::string::npos, c.unknown)
        << c.word << r.output;
  }
}

TEST(Tessdepth, CountsValidValuesAndSkipsNanOnlyTiles) {
  TempDir dir;
  skyweave::synth::write_placed_frames(dir.path(), kGrid, frames());
  const ProgramResult r = tessdepth(dir, {});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const auto table = skyweave::testing::read_int_rows(dir.file("d.tbl"), 5);
  // NumTiles counts the tiles of the grid, so it stays 2 although only the first tile has a row.
  EXPECT_EQ(table.keywords.at("NumTiles"), "2");
  ASSERT_EQ(table.rows.size(), 1u);
  EXPECT_EQ(table.texts[0], "covg_Tile_001.fits");
  EXPECT_FALSE(std::filesystem::exists(dir.file("covg_Tile_002.fits")));
  EXPECT_EQ(skyweave::synth::read_text_file(dir.file("covg_Tiles_List")), "covg_Tile_001.fits\n");
  const auto tile = read_fits_image(dir.file("covg_Tile_001.fits"));
  ASSERT_EQ(tile.nx(), 10);
  // Pixels are stored row by row, so (4, 4) in this tile 10 wide is index 44.
  auto at = [&](int x, int y) { return tile.pixels[static_cast<std::size_t>(y * 10 + x)]; };
  // Three frames cover this pixel and one of them is NaN there, which leaves 2.
  EXPECT_EQ(at(3, 3), 2.0);  // NaN in the first frame
  EXPECT_EQ(at(4, 4), 3.0);  // the second frame's 0 counts
  EXPECT_EQ(at(0, 0), 1.0);
  // No frame reaches this corner. Inside a written tile such a pixel holds 0, not NaN.
  EXPECT_EQ(at(9, 9), 0.0);
  const std::vector<std::string> cards = read_fits_cards(dir.file("covg_Tile_001.fits"));
  EXPECT_EQ(keyword_string(cards, "BUNIT").value_or("?"), "");
  EXPECT_NE(skyweave::synth::find_card(cards, "BUNIT")->find("Number of  images"),
            std::string::npos);
  EXPECT_EQ(keyword_string(cards, "PRODTYPE").value_or("?"), "COVERAGE");
  // The tile has pixels with count 0, but the statistics leave them out, so the minimum is 1.
  EXPECT_EQ(keyword_double(cards, "MINCOV").value_or(0), 1.0);
  EXPECT_EQ(keyword_double(cards, "MAXCOV").value_or(0), 3.0);
  // These cards must be absent without -p. The frames do carry UTCS_OBS and ZODY_EST, so this also
  // shows that their presence alone does not switch the extras on.
  for (const char* key : {"UTCM_OBS", "UTCE_OBS", "ZODIMIN", "NOMWAVE", "ISOWAVE"}) {
    EXPECT_FALSE(skyweave::synth::find_card(cards, key).has_value()) << key;
  }
  // Checks the finished tile with the separate fitsverify tool, which has to be installed at this
  // path.
  const ProgramResult v =
      skyweave::testing::run_program("/usr/bin/fitsverify", {"-q", dir.file("covg_Tile_001.fits")});
  EXPECT_EQ(v.exit_status, 0) << v.output;
}

TEST(Tessdepth, PipelineExtrasFromEveryFrame) {
  TempDir dir;
  skyweave::synth::write_placed_frames(dir.path(), kGrid, frames());
  const ProgramResult r = tessdepth(dir, {"-p"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const std::vector<std::string> cards = read_fits_cards(dir.file("covg_Tile_001.fits"));
  // The times are 10, 20, 30 and 40, so the median is (20 + 30) / 2 = 25.
  EXPECT_EQ(keyword_double(cards, "UTCM_OBS").value_or(0), 25.0);  // mean of the two middle
  // The 40 belongs to the fourth frame alone, which does not touch this tile: the extras cover the
  // whole frame list, not the frames under one tile.
  EXPECT_EQ(keyword_double(cards, "UTCE_OBS").value_or(0), 40.0);
  EXPECT_EQ(keyword_double(cards, "ZODIMIN").value_or(0), 1.0);
  EXPECT_EQ(keyword_double(cards, "ZODIMAX").value_or(0), 7.0);
  // The values sorted are 1, 3, 5, 7, which gives (3 + 5) / 2 = 4; the maximum of 7 again comes
  // from the fourth frame.
  EXPECT_EQ(keyword_double(cards, "ZODIMED").value_or(0), 4.0);
  // The extras rules have filter_table off, and these two cards must stay out even with -p.
  EXPECT_FALSE(skyweave::synth::find_card(cards, "NOMWAVE").has_value());
  EXPECT_FALSE(skyweave::synth::find_card(cards, "FILTWDTH").has_value());
}

// A frame without ZODY_EST stops a run with -p, the first one too; without
// -p none of the extras' keywords is needed.
TEST(Tessdepth, MissingExtrasKeywordStopsTheRun) {
  for (std::size_t missing : {0u, 2u}) {
    TempDir dir;
    std::vector<PlacedFrame> f = frames();
    // Replaces the whole card list, so this frame loses UTCS_OBS and the instrument cards along
    // with ZODY_EST.
    f[missing].extra_cards = {fits_card("BUNIT", "MJy/sr")};
    skyweave::synth::write_placed_frames(dir.path(), kGrid, f);
    const ProgramResult r = tessdepth(dir, {"-p"});
    EXPECT_EQ(r.exit_status, 64) << r.output;
    EXPECT_NE(r.output.find("tessdepth Error Message      0x0006: MISSING_KEYWORD.\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("tessdepth Error in Function  0x0005: READ_GEOM.\n"),
              std::string::npos);
    // The frames are read before the compute step reserves its outputs, so the failed run leaves
    // no table.
    EXPECT_FALSE(std::filesystem::exists(dir.file("d.tbl")));
    // The same folder and frames work without -p, which shows that the missing keywords were the
    // sole cause of the failure.
    EXPECT_EQ(tessdepth(dir, {}).exit_status, 0);
  }
}

// Without a coverage list and with every uncertainty positive, tesssum's
// coverage tiles count the same.
TEST(Tessdepth, EqualsTesssumCoverageTiles) {
  TempDir dir;
  std::vector<PlacedFrame> f = frames();
  // Drops the frame that is NaN throughout, leaving three that overlap near the origin.
  f.pop_back();
  skyweave::synth::write_placed_frames(dir.path(), kGrid, f);
  ASSERT_EQ(tessdepth(dir, {"-tx", "7", "-ty", "6"}).exit_status, 0);
  const ProgramResult sum = skyweave::testing::run_program(
      "tesssum",
      {"-f", "grf.tbl", "-g", "geom.tbl", "-to", "s.tbl", "-ti", "s.map", "-u", "uncs.lst", "-uu",
       "-tx", "7", "-ty", "6", "-o", "sum"},
      dir.path());
  ASSERT_EQ(sum.exit_status, 0) << sum.output;
  const auto table = skyweave::testing::read_int_rows(dir.file("d.tbl"), 5);
  // The remaining frames reach column 7 and row 7, just past a first tile of 7 x 6 in both
  // directions, so four tiles hold counts.
  ASSERT_EQ(table.rows.size(), 4u);
  for (const std::string& name : table.texts) {
    // Takes the three digits after covg_Tile_, which is 10 characters long; another prefix length
    // would need another position.
    const std::string number = name.substr(10, 3);
    const auto depth = read_fits_image(dir.file(name));
    const auto cov = read_fits_image(dir.file("sum_Tile_" + number + "_Cov.fits"));
    EXPECT_EQ(depth.pixels, cov.pixels) << name;
  }
}

// The depth mosaic tessjoin makes of tessdepth's tile table equals a count
// made here from the frames at every GRF pixel of a written tile (NaN in
// the tile with no valid value), and its statistics equal a direct
// computation on that count.
TEST(Tessdepth, JoinedDepthMosaicEqualsADirectCount) {
  TempDir dir;
  const std::vector<PlacedFrame> f = frames();
  skyweave::synth::write_placed_frames(dir.path(), kGrid, f);
  ASSERT_EQ(tessdepth(dir, {"-tx", "7", "-ty", "6"}).exit_status, 0);
  const ProgramResult join = skyweave::testing::run_program(
      "tessjoin", {"-f", "grf.tbl", "-g", "d.tbl", "-o", "depth.fits"}, dir.path());
  ASSERT_EQ(join.exit_status, 0) << join.output;
  // One count for each pixel of the 20 x 10 grid, built without any tessdepth code so that it can
  // serve as an independent reference.
  std::vector<double> count(200, 0.0);
  for (const PlacedFrame& p : f) {
    for (long j = 0; j < p.ny; ++j) {
      for (long i = 0; i < p.nx; ++i) {
        if (!std::isnan(p.values[static_cast<std::size_t>(j * p.nx + i)])) {
          // Moves a frame pixel to its grid place: pixel (0, 0) of the frame at offset (2, 2) goes
          // to index 2 * 20 + 2 = 42.
          count[static_cast<std::size_t>((j + p.y_offset) * 20 + i + p.x_offset)] += 1.0;
        }
      }
    }
  }
  const auto table = skyweave::testing::read_int_rows(dir.file("d.tbl"), 5);
  const auto mosaic = read_fits_image(dir.file("depth.fits"));
  ASSERT_EQ(mosaic.pixels.size(), 200u);
  // Marks the pixels under the tiles listed in the table, from their sizes and offsets. It
  // separates the two kinds of uncovered pixel: 0 inside a written tile, NaN where the tile was
  // left out.
  std::vector<bool> written(200, false);
  for (const auto& [id, nx, ny, ox, oy] : table.rows) {
    for (long j = oy; j < oy + ny; ++j) {
      for (long i = ox; i < ox + nx; ++i) written[static_cast<std::size_t>(j * 20 + i)] = true;
    }
  }
  std::vector<double> nonzero;
  for (std::size_t k = 0; k < 200; ++k) {
    if (!written[k]) {
      // NaN compares unequal to everything, itself included, so these pixels need their own test
      // and skip the comparison below.
      EXPECT_TRUE(std::isnan(mosaic.pixels[k])) << k;
      continue;
    }
    EXPECT_EQ(mosaic.pixels[k], count[k]) << k;
    if (count[k] != 0.0) nonzero.push_back(count[k]);
  }
  EXPECT_LT(table.rows.size(), 6u);  // the NaN-only frame's tiles have no row
  std::sort(nonzero.begin(), nonzero.end());
  const std::size_t n = nonzero.size();
  const double median = n % 2 ? nonzero[n / 2] : 0.5 * (nonzero[n / 2 - 1] + nonzero[n / 2]);
  const std::vector<std::string> cards = read_fits_cards(dir.file("depth.fits"));
  // Counts cannot be negative, so the fallback of -1 makes a missing card fail the comparison.
  EXPECT_EQ(keyword_double(cards, "MINCOV").value_or(-1), nonzero.front());
  EXPECT_EQ(keyword_double(cards, "MAXCOV").value_or(-1), nonzero.back());
  EXPECT_EQ(keyword_double(cards, "MEDCOV").value_or(-1), median);
}

// A tile whose pixels cannot be written (a full disk): 0x1F0002, the
// tiles before it stay, no partial tile and no table or list is left.
TEST(Tessdepth, FailedTileWriteLeavesNoPartialTile) {
  TempDir dir;
  // The builder makes a frame of one pixel, and the lines below replace its size and values. The
  // uncertainties are cleared because their single value would no longer match the new size.
  PlacedFrame wide = frame(0, 0, 1, 1.0f, 1, 1);
  wide.nx = 1001;
  // With 36 rows, a tile 500 wide takes 500 * 36 * 4 = 72000 bytes of pixels, exactly 25 FITS
  // blocks of 2880. One more column spills into a 26th block, which makes a larger file.
  wide.ny = 36;
  wide.values.assign(1001 * 36, 2.0f);
  wide.uncs.clear();
  skyweave::synth::write_placed_frames(dir.path(), skyweave::synth::grf_grid(1001, 36), {wide});
  const std::vector<std::string> args = {"-f",    "grf.tbl", "-g",  "geom.tbl", "-to",
                                         "t.tbl", "-tx",     "500", "-o",       "free"};
  // A run without limits comes first, to learn the real tile sizes and to show that the input
  // itself works.
  ASSERT_EQ(skyweave::testing::run_program("tessdepth", args, dir.path()).exit_status, 0);
  struct stat first {
  }, second{};
  ASSERT_EQ(stat(dir.file("free_Tile_001.fits").c_str(), &first), 0);
  ASSERT_EQ(stat(dir.file("free_Tile_002.fits").c_str(), &second), 0);
  // The test depends on this difference: a limit between the two sizes lets the first tile through
  // and stops the second.
  ASSERT_GT(second.st_size, first.st_size);
  std::vector<std::string> limited = args;
  // The last argument is the prefix and the one at index 5 the table name. New names keep the
  // limited run apart from the files of the first run.
  limited.back() = "lim";
  limited[5] = "lim.tbl";
  // Taken after the first run, so its outputs count as files that must stay unchanged.
  const skyweave::testing::FolderFiles before = skyweave::testing::folder_files(dir.path());
  skyweave::testing::ProgramLimits limits;
  // The extra 1000 bytes are less than one FITS block of 2880, so the first tile fits while a file
  // one block longer does not.
  limits.file_size = first.st_size + 1000;
  const auto r = skyweave::testing::run_program_limited("tessdepth", limited, dir.path(), limits);
  EXPECT_EQ(r.exit_status, 64) << r.output;
  EXPECT_NE(r.output.find("tessdepth Error Message      0x0002: WRITE_DATA.\n"
                          "tessdepth Error in Function  0x001f: OUTPUT.\n"),
            std::string::npos)
      << r.output;
  // One new file is allowed, the tile finished before the failure. A leftover under a temporary
  // name would show up here as well.
  skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(dir.path()),
                                        {"lim_Tile_001.fits"});
}

}  // namespace
