// tesspaircull end to end: the thinning rules on a small stack of deviation
// images (each case with one tile and with 2x2 tiles), the output names and
// the header, and the command-line rules.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "outliers/tesspaircull/tesspaircull.h"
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

namespace {

using skyweave::synth::FitsImageData;
using skyweave::synth::keyword_double;
using skyweave::synth::keyword_long;
using skyweave::synth::PlacedFrame;
using skyweave::synth::read_fits_image;
using skyweave::synth::RegriddedSet;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;
using skyweave::testing::run_program;

// Stands for a pixel without data: the cases expect a NaN to count neither as a detection nor
// towards the number of images that have data at that grid position.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr int kSide = 8;
// Pairs of x and y offsets on the GRF grid. With 8x8 images they overlap in columns 2 to 7 and
// rows 2 to 7, so the probe pixel must stay inside that square to be seen by four images.
const int kOffsets[4][2] = {{0, 0}, {2, 0}, {0, 2}, {2, 2}};
constexpr int kProbeX = 5, kProbeY = 6;  // a GRF pixel all four images cover

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Four 8x8 deviation images, 0 everywhere but at the probe pixel and a
// detection of 1.5 at each image's own corner pixel (seen by it alone).
RegriddedSet write_stack(const TempDir& dir, const float probe[4]) {
  std::vector<PlacedFrame> frames;
  // k counts from 0 here, while the files read back later are numbered from 1, so k == 0 is the
  // image behind frame_1.
  for (int k = 0; k < 4; ++k) {
    PlacedFrame f;
    f.x_offset = kOffsets[k][0];
    f.y_offset = kOffsets[k][1];
    f.nx = f.ny = kSide;
    f.values.assign(kSide * kSide, 0.0f);
    // Only the first image gets the 1.5. Its pixel 0 lies at GRF (0, 0), which the other offsets
    // leave uncovered; pixel 0 of the second image would be GRF (2, 0), which the first image also
    // covers.
    f.values[0] = k == 0 ? 1.5f : 0.0f;
    // Turns the GRF position into a row-major index within this image. For offset (0, 0) that is 6
    // * 8 + 5 = 53, and for offset (2, 2) it is 4 * 8 + 3 = 35. The two indices name the same grid
    // position, so the four probe values form one stack.
    f.values[static_cast<std::size_t>((kProbeY - f.y_offset) * kSide + kProbeX - f.x_offset)] =
        probe[k];
    frames.push_back(f);
  }
  return skyweave::synth::write_placed_frames(dir.path(), skyweave::synth::grf_grid(16, 16),
                                              frames);
}

// Runs in the test's own folder, so the table names and any output names in the options resolve
// there. The caller's words follow the two tables and must supply a limit, or the program refuses
// to run.
ProgramResult pair_cull(const TempDir& dir, std::vector<std::string> more) {
  std::vector<std::string> args = {"-f", "grf.tbl", "-g", "geom.tbl"};
  args.insert(args.end(), more.begin(), more.end());
  return run_program("tesspaircull", args, dir.path());
}

// Pixels are compared as bit patterns because a NaN never equals itself as a float, and because 0
// and -0 compare equal as floats although their sign bits differ.
std::uint32_t bits_of(float v) { return tesspaircull_bits(v); }

// One stack and its expected result. The negated flags speak of the probe pixel only, in image
// order; the corner detection of the first image is worked out in the test. Where both limits are
// given, -mi has to come first in limits, since the header checks look at the first word.
struct ThinCase {
  const char* what;
  std::vector<std::string> limits;
  float probe[4];
  bool negated[4];
};

// Let p be the number of values above 0 at the probe and v the number that are not NaN. The
// detections are negated when p is at most the image limit and p / v at most the fraction limit,
// for whichever limits are given. So {2, 3, 0, 0} gives 2 / 4 = 0.5 and passes at 0.5, while {2,
// 3, 0, NaN} gives 2 / 3 and does not. With -mi 1 and -mf 0.4, {2, 0, NaN, NaN} passes on p = 1
// but fails on 1 / 2.
const ThinCase kThinCases[] = {
    {"one detection among zeros, MAX_OUTL_IMAGE 1",
     {"-mi", "1"},
     {5.2f, 0, 0, kNaN},
     {true, false, false, false}},
    {"two detections, MAX_OUTL_IMAGE 1", {"-mi", "1"}, {3, 4, 0, 0}, {false, false, false, false}},
    {"2 of 4 at MAX_OUTL_FRAC 0.5", {"-mf", "0.5"}, {2, 3, 0, 0}, {true, true, false, false}},
    {"2 of 3: NaN has no data", {"-mf", "0.5"}, {2, 3, 0, kNaN}, {false, false, false, false}},
    {"a negative value has data", {"-mf", "0.5"}, {2, 3, -1, 0}, {true, true, false, false}},
    {"both limits allow", {"-mi", "1", "-mf", "0.5"}, {2, 0, 0, 0}, {true, false, false, false}},
    {"image limit refuses", {"-mi", "1", "-mf", "0.9"}, {2, 3, 0, 0}, {false, false, false, false}},
    {"fraction limit refuses",
     {"-mi", "1", "-mf", "0.4"},
     {2, 0, kNaN, kNaN},
     {false, false, false, false}},
    {"low outliers untouched", {"-mi", "1"}, {-4, 0, 0, 0}, {false, false, false, false}},
};

TEST(TesspaircullThinning, CasesWithOneTileAndFourTiles) {
  for (const ThinCase& c : kThinCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const RegriddedSet set = write_stack(dir, c.probe);
    std::vector<std::vector<std::uint32_t>> first_run;
    // The single-tile pass has to come first, because it fills first_run, which the tiled pass
    // compares against.
    for (bool tiled : {false, true}) {
      SCOPED_TRACE(tiled ? "2x2 tiles" : "one tile");
      std::vector<std::string> args = c.limits;
      // The grid is 16x16, so 8x8 tiles cut it into four. Images with an offset of 2 reach column
      // or row 9 and therefore straddle a tile border, which tests that their parts are joined
      // correctly.
      if (tiled) args.insert(args.end(), {"-tx", "8", "-ty", "8"});
      const ProgramResult r = pair_cull(dir, args);
      ASSERT_EQ(r.exit_status, 0) << r.output;
      if (tiled) {
        EXPECT_NE(r.output.find("End tile = 4 "), std::string::npos) << r.output;
      }
      for (int k = 0; k < 4; ++k) {
        const FitsImageData in = read_fits_image(set.frames[static_cast<std::size_t>(k)]);
        const FitsImageData out =
            read_fits_image(dir.file("frame_" + std::to_string(k + 1) + "_dualoutlier.fits"));
        ASSERT_EQ(out.pixels.size(), in.pixels.size());
        // The same index formula as in write_stack; the two must agree, or the expected flip would
        // be looked for at the wrong pixel.
        const long probe = (kProbeY - kOffsets[k][1]) * kSide + kProbeX - kOffsets[k][0];
        long negated = 0;
        std::vector<std::uint32_t> bits;
        // Image 1's corner detection is seen by it alone: p = v = 1, so
        // only the image limit negates it.
        bool by_fraction = false;
        // At the corner p / v is 1 / 1 = 1, above every -mf value in the table, so a fraction
        // limit anywhere in the options keeps that detection positive, even beside -mi 1.
        for (const std::string& a : c.limits) by_fraction = by_fraction || a == "-mf";
        for (std::size_t i = 0; i < in.pixels.size(); ++i) {
          const float v = static_cast<float>(in.pixels[i]);
          const bool flip =
              (static_cast<long>(i) == probe && c.negated[k]) || (k == 0 && i == 0 && !by_fraction);
          // Flipping the top bit changes the sign and nothing else, so 5.2 must become exactly
          // -5.2. Pixels that are not flipped must come back bit for bit, including zeros, which
          // may not turn into -0.
          const std::uint32_t want = bits_of(v) ^ (flip ? 0x80000000u : 0u);
          bits.push_back(bits_of(static_cast<float>(out.pixels[i])));
          EXPECT_EQ(bits.back(), want) << "image " << k + 1 << " pixel " << i;
          negated += flip ? 1 : 0;
        }
        // The header count must agree with the flips predicted for this image. In the first case
        // that is 2 for image 1, the probe and the corner, and 0 for the other three.
        EXPECT_EQ(keyword_long(out.cards, "NOUTLIER"), negated) << "image " << k + 1;
        // With both limits given, the expected header carries MAXIMG alone and no MAXFRAC, so the
        // two presence checks are exact opposites.
        const bool by_image = c.limits[0] == std::string("-mi");
        EXPECT_EQ(keyword_long(out.cards, "MAXIMG").has_value(), by_image);
        EXPECT_EQ(keyword_double(out.cards, "MAXFRAC").has_value(), !by_image);
        if (!tiled) first_run.push_back(bits);
        if (tiled) {
          // Tiling may change how the work is split but not a single output bit.
          EXPECT_EQ(bits, first_run[static_cast<std::size_t>(k)]);
        }
      }
    }
  }
}

// Names: the default PREFIX, a PREFIX with a directory, an input without
// ".", and -l (its lines taken whole, the PREFIX disregarded).
TEST(TesspaircullOutputs, NamesAndHeader) {
  // The outputs are samples to look for, not the full set that a run writes.
  struct NameRow {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> outputs;  // relative to the run folder
  };
  // In the second row the PREFIX is split at its slash: the directory goes before the image's base
  // name and the last part after it, giving sub/frame_1_dual.fits.
  const NameRow rows[] = {
      {"default prefix", {}, {"frame_1_dualoutlier.fits", "frame_4_dualoutlier.fits"}},
      {"prefix with a directory", {"-o", "sub/dual"}, {"sub/frame_1_dual.fits"}},
      {"-l wins over the prefix", {"-l", "out.lst", "-o", "p"}, {"a1.fits", "a4.fits"}},
  };
  const float probe[4] = {0, 0, 0, 0};
  for (const NameRow& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    write_stack(dir, probe);
    ::mkdir(dir.file("sub").c_str(), 0755);
    // One name per input image, in image order. The file is written for every row but matters only
    // to the one that passes -l.
    skyweave::synth::write_text_file(dir.file("out.lst"), "a1.fits\na2.fits\na3.fits\na4.fits\n");
    std::vector<std::string> args = {"-mi", "1"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const ProgramResult r = pair_cull(dir, args);
    ASSERT_EQ(r.exit_status, 0) << r.output;
    for (const std::string& out : row.outputs) EXPECT_TRUE(exists(dir.file(out))) << out;
  }
  // Inputs named in a geometry list: the name's last extension goes, a
  // name without '.' keeps its whole base.
  struct InputRow {
    const char* input;
    const char* output;
  };
  const InputRow inputs[] = {{"r1234_dev.fits", "r1234_dev_dualoutlier.fits"},
                             {"plain", "plain_dualoutlier.fits"}};
  for (const InputRow& row : inputs) {
    SCOPED_TRACE(row.input);
    TempDir dir;
    const RegriddedSet set = write_stack(dir, probe);
    // The image is renamed after the stack is written, so geom.tbl no longer fits and the run gets
    // its input through a list instead.
    ASSERT_EQ(std::rename(set.frames[0].c_str(), dir.file(row.input).c_str()), 0);
    // The list holds a full path, yet the output is expected under the bare base name in the run
    // folder, which shows that the input's directory is dropped.
    skyweave::synth::write_text_file(dir.file("devs.lst"), dir.file(row.input) + "\n");
    const ProgramResult r =
        run_program("tesspaircull", {"-f", "grf.tbl", "-g", "devs.lst", "-mi", "1"}, dir.path());
    ASSERT_EQ(r.exit_status, 0) << r.output;
    const FitsImageData out = read_fits_image(dir.file(row.output));
    // The renamed image was placed at x offset 0, and the output header must carry that offset
    // along. INT_IMG is checked just below and holds the input's file name without its directory.
    EXPECT_EQ(keyword_long(out.cards, "TWRPOFFX"), 0);
    EXPECT_EQ(skyweave::synth::keyword_string(out.cards, "INT_IMG"), std::string(row.input));
  }
  TempDir dir;
  write_stack(dir, probe);
  const ProgramResult r = pair_cull(dir, {"-mi", "1"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const FitsImageData out = read_fits_image(dir.file("frame_1_dualoutlier.fits"));
  // These three checks ask only that the cards are present; values are compared in the tests that
  // follow a WCS through tesscull and tesspaircull.
  EXPECT_TRUE(skyweave::synth::find_card(out.cards, "REFINED").has_value());
  EXPECT_TRUE(skyweave::synth::find_card(out.cards, "CDELT1").has_value());
  EXPECT_TRUE(skyweave::synth::find_card(out.cards, "CROTA2").has_value());
}

// -l with a PREFIX of its own: the list's names are used, and the warning
// that the PREFIX is disregarded belongs to the verbose echo.
TEST(TesspaircullOutputs, ListWithAnotherPrefixWarnsInVerboseMode) {
  const char* kWarning =
      "Warning: Prefix value will be disregarded. Output file names in the list will be used.\n";
  const float probe[4] = {0, 0, 0, 0};
  for (bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "verbose" : "quiet");
    TempDir dir;
    write_stack(dir, probe);
    skyweave::synth::write_text_file(dir.file("out.lst"), "a1.fits\na2.fits\na3.fits\na4.fits\n");
    std::vector<std::string> args = {"-mi", "1", "-l", "out.lst", "-o", "other"};
    if (verbose) args.push_back("-v");
    const ProgramResult r = pair_cull(dir, args);
    ASSERT_EQ(r.exit_status, 0) << r.output;
    // Comparing the search result with the flag tests both directions: the warning must appear
    // with -v and must be missing without it.
    EXPECT_EQ(r.output.find(kWarning) != std::string::npos, verbose) << r.output;
    EXPECT_TRUE(exists(dir.file("a1.fits")));
    // A file named after the PREFIX would mean that the list and the PREFIX had both been used.
    EXPECT_FALSE(exists(dir.file("frame_1_other.fits")));
  }
}

// A deviation image whose pixels cannot be read, and outputs that cannot
// be written (a file-size limit standing in for a full disk): the run
// fails with the decoded lines and leaves no output or temporary behind.
TEST(TesspaircullRun, ReadAndWriteFailures) {
  const float probe[4] = {2, 0, 0, 0};
  {
    SCOPED_TRACE("truncated image");
    TempDir dir;
    const RegriddedSet set = write_stack(dir, probe);
    // Cutting at one 2880-byte FITS block leaves the header whole, so the image's size and
    // placement can still be read and the failure comes only when its pixels are wanted.
    ASSERT_EQ(::truncate(set.frames[2].c_str(), 2880), 0);  // header only
    // Taken after the truncation, so that the damaged image counts as part of the folder that must
    // stay unchanged.
    const skyweave::testing::FolderFiles before = skyweave::testing::folder_files(dir.path());
    const ProgramResult r = pair_cull(dir, {"-mi", "1"});
    EXPECT_EQ(r.exit_status, 64) << r.output;
    EXPECT_NE(r.output.find("tesspaircull Error Message      0x0012: COULDNOTREAD.\n"
                            "tesspaircull Error in Function  0x0014: READ_DATA.\n"),
              std::string::npos)
        << r.output;
    skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(dir.path()));
  }
  {
    SCOPED_TRACE("file-size limit");
    TempDir dir;
    write_stack(dir, probe);
    const skyweave::testing::FolderFiles before = skyweave::testing::folder_files(dir.path());
    skyweave::testing::ProgramLimits limits;
    // An output is one 2880-byte header block plus 8 * 8 * 4 = 256 data bytes padded to a second
    // block. A limit of 4000 therefore lets the header through and stops the write inside the
    // data.
    limits.file_size = 4000;  // under one image's 5760 bytes
    const skyweave::testing::LimitedResult r = skyweave::testing::run_program_limited(
        "tesspaircull", {"-f", "grf.tbl", "-g", "geom.tbl", "-mi", "1"}, dir.path(), limits);
    EXPECT_EQ(r.exit_status, 64) << r.output;
    EXPECT_NE(r.output.find("Error in writing out the output file [frame_1_dualoutlier.fits]\n"
                            "tesspaircull Error Message      0x0002: WRITE_DATA.\n"
                            "tesspaircull Error in Function  0x001f: OUTPUT.\n"),
              std::string::npos)
        << r.output;
    skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(dir.path()));
  }
}

// An output that cannot be written after others were (its -l name in a
// missing folder, with tiles that finish two images first): the run fails,
// the images written before are whole under their names, and nothing else
// is left behind.
TEST(TesspaircullRun, LaterWriteFailureKeepsTheImagesWrittenBefore) {
  const float probe[4] = {0, 0, 0, 0};
  TempDir dir;
  write_stack(dir, probe);
  // Only the third name points into a folder that does not exist, so the failure can come no
  // sooner than the third image.
  skyweave::synth::write_text_file(dir.file("out.lst"),
                                   "a1.fits\na2.fits\nnofolder/a3.fits\na4.fits\n");
  const skyweave::testing::FolderFiles before = skyweave::testing::folder_files(dir.path());
  // Rows of 4: images 1 and 2 (rows 0..7) end in tile 2, images 3 and 4
  // (rows 2..9) in tile 3.
  const ProgramResult r = pair_cull(dir, {"-mi", "1", "-l", "out.lst", "-tx", "16", "-ty", "4"});
  EXPECT_EQ(r.exit_status, 64) << r.output;
  EXPECT_NE(r.output.find("Error in writing out the output file [nofolder/a3.fits]\n"),
            std::string::npos)
      << r.output;
  const FitsImageData first = read_fits_image(dir.file("a1.fits"));
  EXPECT_EQ(first.pixels.size(), static_cast<std::size_t>(kSide * kSide));
  // The probe is 0 throughout here, so the 1.5 in the corner is the one detection of the run. It
  // is alone at its position, -mi 1 negates it, and the finished file must already hold the count
  // and the changed pixel.
  EXPECT_EQ(keyword_long(first.cards, "NOUTLIER"), 1);  // its corner detection
  EXPECT_EQ(bits_of(static_cast<float>(first.pixels[0])), bits_of(-1.5f));
  EXPECT_EQ(keyword_long(read_fits_image(dir.file("a2.fits")).cards, "NOUTLIER"), 0);
  // The two names are the only additions allowed. This also rules out a4.fits, although image 4
  // ends in the same tile as the image that failed.
  skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(dir.path()),
                                        {"a1.fits", "a2.fits"});
}

// The command line: each row's status and decoded lines, and no output for
// a refused run.
TEST(TesspaircullRun, CommandLine) {
  struct ArgsRow {
    const char* what;
    std::vector<std::string> args;
    int exit_status;
    const char* function;
    const char* shown;
  };
  const char* kRequired = "Error in command line arguments; required input not complete.\n\n";
  // The two limits are the point of most rows: a value of 0 or -1 counts as not given, so without
  // another limit the required input is incomplete. A missing value after -mf is a different
  // failure, caught while the words are being parsed, and so has its own message.
  const ArgsRow rows[] = {
      {"-mi 2 without a namelist", {"-f", "grf.tbl", "-g", "geom.tbl", "-mi", "2"}, 0, "", ""},
      {"-mx passes the check but sets no limit",
       {"-f", "grf.tbl", "-g", "geom.tbl", "-mx"},
       64,
       "0x0020: PARSE_ARGS",
       kRequired},
      {"namelist MAX_OUTL_FRAC without -m", {"-n", "pc.nl"}, 0, "", ""},
      {"-mi 0 is no limit",
       {"-f", "grf.tbl", "-g", "geom.tbl", "-mi", "0"},
       64,
       "0x0020: PARSE_ARGS",
       kRequired},
      {"-mi -1 is no limit",
       {"-f", "grf.tbl", "-g", "geom.tbl", "-mi", "-1"},
       64,
       "0x0020: PARSE_ARGS",
       kRequired},
      {"-mf as the last word",
       {"-f", "grf.tbl", "-g", "geom.tbl", "-mf"},
       64,
       "0x0020: PARSE_ARGS",
       "parse_args: command line syntax error\n"},
      {"no -g", {"-f", "grf.tbl", "-mi", "1"}, 64, "0x0020: PARSE_ARGS", kRequired},
  };
  const float probe[4] = {2, 0, 0, 0};
  for (const ArgsRow& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    write_stack(dir, probe);
    // String values carry their own single quotes, as a namelist needs, while the fraction is a
    // bare number. The limit comes from this file alone in the row that uses -n.
    skyweave::synth::write_text_file(
        dir.file("pc.nl"),
        skyweave::synth::pipeline_namelist(
            "TESSPAIRCULLIN",
            {{"GRF_IN", "'grf.tbl'"}, {"GEOM_IN", "'geom.tbl'"}, {"MAX_OUTL_FRAC", "0.5"}}));
    const ProgramResult r = run_program("tesspaircull", row.args, dir.path(), 20);
    EXPECT_EQ(r.exit_status, row.exit_status) << r.output;
    EXPECT_NE(r.output.find(row.shown), std::string::npos) << r.output;
    // An output must exist exactly when the run succeeded, so a refused run that had already
    // written an image would be caught here.
    EXPECT_EQ(exists(dir.file("frame_1_dualoutlier.fits")), row.exit_status == 0);
    // The remaining checks concern the error lines and the usage text, which only a refused run is
    // expected to print.
    if (row.exit_status == 0) continue;
    EXPECT_NE(r.output.find("tesspaircull Error in Function  " + std::string(row.function) + ".\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("Usage:\n\nRequired arguments:\n-n\tnamelist filename\n"),
              std::string::npos);
  }
}

// Four row tiles: each image is written right after its last overlapping
// tile; an image beyond the GRF is never read and gets no output.
TEST(TesspaircullRun, ImagesHeldFromFirstToLastTile) {
  TempDir dir;
  std::vector<PlacedFrame> frames;
  // On a 16x16 grid the third offset puts an image wholly outside, while the second covers columns
  // 2 to 9 and rows 6 to 13.
  for (const auto& off : {std::pair<int, int>{0, 0}, {2, 6}, {40, 40}}) {
    PlacedFrame f;
    f.x_offset = off.first;
    f.y_offset = off.second;
    f.nx = f.ny = kSide;
    f.values.assign(kSide * kSide, 0.0f);
    frames.push_back(f);
  }
  skyweave::synth::write_placed_frames(dir.path(), skyweave::synth::grf_grid(16, 16), frames);
  const ProgramResult r = pair_cull(dir, {"-mi", "1", "-tx", "16", "-ty", "4"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  // Positions in the program's output serve as a timeline: text found earlier was printed earlier.
  // The check is an EXPECT because an ASSERT returns without a value and cannot be used in a
  // lambda that returns one.
  auto at = [&](const std::string& text) {
    const std::size_t p = r.output.find(text);
    EXPECT_NE(p, std::string::npos) << text << "\n" << r.output;
    return p;
  };
  // Image 1 covers rows 0..7 (tiles 1-2), image 2 rows 6..13 (tiles 2-4).
  const std::size_t first = at("file [frame_1_dualoutlier.fits] written for 0");
  const std::size_t second = at("file [frame_2_dualoutlier.fits] written for 1");
  // The trailing blank keeps a tile number from matching the start of a longer one. Each write
  // line must fall between the end of the tile before the image's last one and the end of that
  // last tile: between 1 and 2 for the first image, between 3 and 4 for the second.
  EXPECT_LT(at("End tile = 1 "), first);
  EXPECT_LT(first, at("End tile = 2 "));
  EXPECT_LT(at("End tile = 3 "), second);
  EXPECT_LT(second, at("End tile = 4 "));
  EXPECT_TRUE(exists(dir.file("frame_2_dualoutlier.fits")));
  // The image off the grid is passed over without making the run fail, since the exit status above
  // is still 0.
  EXPECT_FALSE(exists(dir.file("frame_3_dualoutlier.fits")));
}

// The world position of a pixel of an image, from its header by libwcs.
void sky_of(const std::string& path, double x, double y, double* ra, double* dec) {
  // libwcs expects the header as one string of 80-character cards. The END card is added here, its
  // 3 letters padded with 77 blanks to make a full card.
  std::string header;
  for (const std::string& card : skyweave::synth::read_fits_cards(path)) header += card;
  header += std::string("END") + std::string(77, ' ');
  skyweave::WcsPtr wcs(wcsinit(header.c_str()));
  // A failure here leaves only this helper; the caller carries on with whatever ra and dec held
  // before, which is why callers set them to 0 first.
  ASSERT_TRUE(wcs) << path;
  pix2wcs(wcs.get(), x, y, ra, dec);
}

// astropy's WCS of each dual-outlier image places the four corner pixels
// where that of its deviation image does, and where libwcs places them.
void expect_astropy_places_corners_alike(const TempDir& dir) {
  // FITS pixel coordinates start at 1, so these are the corners of an image 20 wide and 16 high,
  // as built by the test that calls this helper.
  const double corners[4][2] = {{1, 1}, {20, 1}, {1, 16}, {20, 16}};
  // After the mode word, the script gets for each file its path, the number of points and then the
  // x and y of each point. The replies are read back below in this same order, so the two loops
  // must be changed together.
  std::vector<std::string> args = {"sky"};
  for (int k = 1; k <= 3; ++k) {
    for (const char* kind : {"dev_", "pair_"}) {
      args.push_back(dir.file(kind + std::to_string(k) + ".fits"));
      args.push_back("4");
      for (const auto& c : corners) {
        args.push_back(std::to_string(c[0]));
        args.push_back(std::to_string(c[1]));
      }
    }
  }
  const ProgramResult py = skyweave::testing::run_python(
      skyweave::testing::source_dir() + "/coadd/tesssum/tests/tile_readback.py", args);
  if (py.exit_status == skyweave::testing::kPythonModuleMissing) {
    // Skipping returns from this helper only. The test calls it last, so its libwcs checks have
    // already run by then.
    GTEST_SKIP() << "astropy is not installed";
  }
  ASSERT_EQ(py.exit_status, 0) << py.output;
  std::istringstream lines(py.output);
  for (int k = 1; k <= 3; ++k) {
    double dev[4][2], pair[4][2];
    for (auto& p : dev) lines >> p[0] >> p[1];
    for (auto& p : pair) lines >> p[0] >> p[1];
    // Sixteen numbers are read before the stream is tested, so output that is too short or not
    // numeric stops here instead of being compared as positions.
    ASSERT_TRUE(lines) << py.output;
    for (int c = 0; c < 4; ++c) {
      SCOPED_TRACE(std::to_string(k) + " corner " + std::to_string(c));
      double ra = 0, dec = 0;
      sky_of(dir.file("pair_" + std::to_string(k) + ".fits"), corners[c][0], corners[c][1], &ra,
             &dec);
      EXPECT_NEAR(pair[c][0], dev[c][0], 1e-10);
      EXPECT_NEAR(pair[c][1], dev[c][1], 1e-10);
      EXPECT_NEAR(pair[c][0], ra, 1e-10);
      EXPECT_NEAR(pair[c][1], dec, 1e-10);
    }
  }
}

// tesscull then tesspaircull on a rotated grid: each dual-outlier image
// keeps its deviation image's CD matrix, so both place their corners on
// the same sky; the pointing flags come along.
TEST(TesspaircullOutputs, KeepsTheDeviationImagesWcs) {
  TempDir dir;
  std::vector<PlacedFrame> frames;
  for (int k = 0; k < 3; ++k) {
    PlacedFrame f;
    f.x_offset = 4 * k;
    f.y_offset = 3 * k;
    f.nx = 20;
    f.ny = 16;
    for (int i = 0; i < 20 * 16; ++i) {
      // Values run from 100 to 104 in a pattern shifted by 3 per frame, so overlapping pixels
      // differ a little but none stands out.
      f.values.push_back(100.0f + static_cast<float>((i * 7 + k * 3) % 5));
    }
    f.uncs.assign(f.values.size(), 1.0f);
    f.extra_cards = {skyweave::synth::fits_card("REST_RA", 150.0, "restored RA"),
                     skyweave::synth::fits_card("REST_DEC", 2.0, "restored Dec")};
    frames.push_back(f);
  }
  // Index 100 is column 0, row 5 of the second frame, or (4, 8) on the grid. The first frame also
  // covers that spot, with 103 against 183 here, while the third starts at column 8 and does not.
  frames[1].values[100] += 80.0f;
  const RegriddedSet set = skyweave::synth::write_placed_frames(
      dir.path(), skyweave::synth::grf_grid(40, 30, 1.0, 30.0), frames);
  std::string devs, pairs;
  for (int k = 1; k <= 3; ++k) {
    devs += dir.file("dev_" + std::to_string(k) + ".fits") + "\n";
    pairs += dir.file("pair_" + std::to_string(k) + ".fits") + "\n";
  }
  // devs.lst is used twice: tesscull takes its output names from it, and tesspaircull then reads
  // it as the list of its inputs.
  skyweave::synth::write_text_file(dir.file("devs.lst"), devs);
  skyweave::synth::write_text_file(dir.file("pairs.lst"), pairs);
  const ProgramResult culled = run_program(
      "tesscull", {"-f", "grf.tbl", "-g", "geom.tbl", "-u", "uncs.lst", "-l", "devs.lst"},
      dir.path(), 30);
  ASSERT_EQ(culled.exit_status, 0) << culled.output;
  const ProgramResult r = run_program(
      "tesspaircull", {"-f", "grf.tbl", "-g", "devs.lst", "-mi", "1", "-l", "pairs.lst"},
      dir.path(), 30);
  ASSERT_EQ(r.exit_status, 0) << r.output;
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    const std::string dev = dir.file("dev_" + std::to_string(k) + ".fits");
    const std::string pair = dir.file("pair_" + std::to_string(k) + ".fits");
    const FitsImageData out = read_fits_image(pair);
    // On the rotated grid the output is expected to have a CD matrix, where the unrotated stack of
    // the naming test is checked for CDELT1 and CROTA2.
    EXPECT_TRUE(skyweave::synth::find_card(out.cards, "CD1_2").has_value());
    for (const char* flag : {"REFINED", "REST_RA", "REST_DEC"}) {
      EXPECT_EQ(skyweave::synth::find_card(out.cards, flag),
                skyweave::synth::find_card(read_fits_image(dev).cards, flag))
          << flag;
    }
    for (const auto& corner : {std::pair<double, double>{1, 1}, {20, 1}, {1, 16}, {20, 16}}) {
      double ra_dev = 0, dec_dev = 0, ra_pair = 0, dec_pair = 0;
      sky_of(dev, corner.first, corner.second, &ra_dev, &dec_dev);
      sky_of(pair, corner.first, corner.second, &ra_pair, &dec_pair);
      EXPECT_NEAR(ra_pair, ra_dev, 1e-10);
      EXPECT_NEAR(dec_pair, dec_dev, 1e-10);
    }
    EXPECT_EQ(run_program("/usr/bin/fitsverify", {"-q", pair}, dir.path(), 20).exit_status, 0)
        << pair;
  }
  expect_astropy_places_corners_alike(dir);
}

// tesscull -l then tesspaircull -l, each run a second time over its own
// outputs: both succeed and leave every file as the first runs wrote it
// (but for the cards that hold the time of the run).
// An output list that names the deviation images it reads is still refused.
TEST(TesspaircullOutputs, RerunOverItsOwnOutputsWritesTheSameFiles) {
  TempDir dir;
  const float probe[4] = {2.0f, 0.0f, 0.0f, 0.0f};
  write_stack(dir, probe);
  skyweave::synth::write_text_file(dir.file("devs.lst"), "d1.fits\nd2.fits\nd3.fits\nd4.fits\n");
  skyweave::synth::write_text_file(dir.file("pairs.lst"), "p1.fits\np2.fits\np3.fits\np4.fits\n");
  const std::vector<std::string> cull = {"-f", "grf.tbl", "-g", "geom.tbl", "-l", "devs.lst"};
  const std::vector<std::string> pair = {"-f",  "grf.tbl", "-g", "devs.lst",
                                         "-mi", "1",       "-l", "pairs.lst"};
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    // Taken anew in each round, so that in the second one it holds the files of the first run,
    // ready to be compared with their rewritten versions.
    const auto before = skyweave::testing::folder_files(dir.path());
    const ProgramResult culled = run_program("tesscull", cull, dir.path(), 30);
    ASSERT_EQ(culled.exit_status, 0) << culled.output;
    const ProgramResult paired = run_program("tesspaircull", pair, dir.path(), 30);
    ASSERT_EQ(paired.exit_status, 0) << paired.output;
    const auto after = skyweave::testing::folder_files(dir.path());
    if (run == 1) {
      // Four deviation images and four dual-outlier images; a leftover temporary file would make
      // it more than 8.
      EXPECT_EQ(skyweave::testing::new_names(before, after).size(), 8u);
    } else {
      skyweave::testing::expect_folder_kept(skyweave::testing::without_run_times(before),
                                            skyweave::testing::without_run_times(after));
    }
  }
  // The refused run must touch nothing, so this comparison keeps the time cards that were left out
  // above.
  const auto before = skyweave::testing::folder_files(dir.path());
  const ProgramResult r =
      run_program("tesspaircull", {"-f", "grf.tbl", "-g", "devs.lst", "-mi", "1", "-l", "devs.lst"},
                  dir.path(), 30);
  EXPECT_EQ(r.exit_status, 64) << r.output;
  EXPECT_NE(r.output.find("d1.fits: names an input of this run"), std::string::npos) << r.output;
  skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(dir.path()));
}

// tesscull over ten dithered frames with single-frame hits, then
// tesspaircull -mi 1: the test places every deviation image on the grid,
// counts p and v itself and predicts the sign of every output pixel.
TEST(TesspaircullOutputs, MatchesAnIndependentPrediction) {
  TempDir dir;
  skyweave::synth::SeededRandom rng(123);
  constexpr int kFrames = 10, kN = 24;
  std::vector<PlacedFrame> frames;
  std::string devs, pairs;
  for (int k = 0; k < kFrames; ++k) {
    PlacedFrame f;
    // The offsets reach at most 16 and 12, so the 24x24 frames end by column 40 and row 36 and
    // stay inside the 48x40 grid.
    f.x_offset = (k * 7) % 20;
    f.y_offset = (k * 5) % 14;
    f.nx = f.ny = kN;
    for (int i = 0; i < kN * kN; ++i) f.values.push_back(static_cast<float>(50.0 + rng.gaussian()));
    f.uncs.assign(f.values.size(), 1.0f);
    // The hit moves within the frame as well as with the offset, and the ten hits land on ten
    // different grid pixels. Frame k = 5, for example, has it at (10, 12), which with offset (15,
    // 11) is grid (25, 23).
    f.values[static_cast<std::size_t>((10 + k % 3) * kN + 11 - k % 4)] += 60.0f;  // the hit
    frames.push_back(f);
    devs += dir.file("dev_" + std::to_string(k + 1) + ".fits") + "\n";
    pairs += dir.file("pair_" + std::to_string(k + 1) + ".fits") + "\n";
  }
  skyweave::synth::write_placed_frames(dir.path(), skyweave::synth::grf_grid(48, 40), frames);
  skyweave::synth::write_text_file(dir.file("devs.lst"), devs);
  skyweave::synth::write_text_file(dir.file("pairs.lst"), pairs);
  ASSERT_EQ(run_program("tesscull",
                        {"-f", "grf.tbl", "-g", "geom.tbl", "-u", "uncs.lst", "-l", "devs.lst",
                         "-sb", "5", "-st", "5"},
                        dir.path(), 30)
                .exit_status,
            0);
  const ProgramResult r = run_program(
      "tesspaircull",
      {"-f", "grf.tbl", "-g", "devs.lst", "-mi", "1", "-l", "pairs.lst", "-tx", "20", "-ty", "20"},
      dir.path(), 30);
  ASSERT_EQ(r.exit_status, 0) << r.output;
  std::vector<FitsImageData> dev;
  // p must be complete over the ten images before any sign is predicted, because a detection in
  // the last image can still change the outcome for the first. That is why the images are gone
  // through twice.
  std::vector<int> p(48 * 40, 0);
  for (int k = 0; k < kFrames; ++k) {
    dev.push_back(read_fits_image(dir.file("dev_" + std::to_string(k + 1) + ".fits")));
    for (int i = 0; i < kN * kN; ++i) {
      // Maps pixel i to the row-major index on the 48-wide grid: pixel 0 of the second frame, at
      // offset (7, 5), becomes 5 * 48 + 7 = 247.
      const int g = (i / kN + frames[k].y_offset) * 48 + i % kN + frames[k].x_offset;
      if (dev.back().pixels[static_cast<std::size_t>(i)] > 0) ++p[static_cast<std::size_t>(g)];
    }
  }
  int hits_detected = 0;
  for (int k = 0; k < kFrames; ++k) {
    SCOPED_TRACE(k + 1);
    const FitsImageData out = read_fits_image(dir.file("pair_" + std::to_string(k + 1) + ".fits"));
    long negated = 0;
    for (int i = 0; i < kN * kN; ++i) {
      const int g = (i / kN + frames[k].y_offset) * 48 + i % kN + frames[k].x_offset;
      const float v =
          static_cast<float>(dev[static_cast<std::size_t>(k)].pixels[static_cast<std::size_t>(i)]);
      // This pixel has already been counted in p, so p == 1 means that no other image detects
      // anything there. A NaN fails v > 0 and is left as it is.
      const bool flip = v > 0 && p[static_cast<std::size_t>(g)] == 1;
      negated += flip ? 1 : 0;
      EXPECT_EQ(bits_of(static_cast<float>(out.pixels[static_cast<std::size_t>(i)])),
                bits_of(v) ^ (flip ? 0x80000000u : 0u))
          << i;
    }
    EXPECT_EQ(keyword_long(out.cards, "NOUTLIER"), negated);
    const std::size_t hit = static_cast<std::size_t>((10 + k % 3) * kN + 11 - k % 4);
    if (dev[static_cast<std::size_t>(k)].pixels[hit] > 0) {
      ++hits_detected;
      EXPECT_LT(out.pixels[hit], 0.0);
    }
  }
  // tesscull need not flag every hit, and those it misses are passed over above. Asking for at
  // least 5 of the 10 keeps the sign check from passing with nothing to test.
  EXPECT_GE(hits_detected, kFrames / 2);
}

}  // namespace
