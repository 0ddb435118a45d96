// Runs the built tesscull over rows of tiny fixtures (frames of 4 x 4 on a
// small grid) and over rows of command lines; each row asserts the exit
// status, the decoded lines, the key message and the deviation values.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "synth/fits_readback.h"
#include "synth/regridded_frames.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"

namespace {

using skyweave::synth::PlacedFrame;
using skyweave::synth::RegriddedSet;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;

// Drives the built tesscull program from two tables, one for computed pixel values and one for
// command-line handling. Frames of constant value are written into a temporary directory, the
// program runs there on relative file names, and its exit status and captured output come back in
// a ProgramResult. CoreRows then reads the deviation images and compares their pixels and outlier
// count with hand-derived numbers. CommandLine instead searches the printed text for decoded
// codes, echoes and warnings. A row gets its own directory, so nothing written for one row can be
// seen by the next.
const double kNaN = std::nan("");

// Each of the 16 pixels holds the same value, so one expected number can stand for a whole output
// image. A sigma of 0 leaves uncs empty, which is how a fixture without uncertainties is
// expressed, rather than as an image of zeros.
PlacedFrame frame(int x, int y, float value, float sigma) {
  PlacedFrame f;
  f.x_offset = x;
  f.y_offset = y;
  f.nx = 4;
  f.ny = 4;
  f.values.assign(16, value);
  if (sigma > 0) f.uncs.assign(16, sigma);
  return f;
}

// All frames share offset (0, 0), so every pixel sees the full list of values as its stack: {1, 2,
// 30} gives three samples at each of the 16 positions.
std::vector<PlacedFrame> stack_of(const std::vector<float>& values, float sigma = 0) {
  std::vector<PlacedFrame> out;
  for (float v : values) out.push_back(frame(0, 0, v, sigma));
  return out;
}

// Gives each frame its own uncertainty, which stack_of cannot do. It works on a copy of the
// frames. sigmas needs at least one entry per frame, because it is indexed without a bounds check.
std::vector<PlacedFrame> with_uncs(std::vector<PlacedFrame> frames, std::vector<float> sigmas) {
  for (std::size_t k = 0; k < frames.size(); ++k) frames[k].uncs.assign(16, sigmas[k]);
  return frames;
}

// The deviation list runs parallel to frames and must be as long, since the test indexes both with
// the same k. grid_nx comes last with a default so that only rows needing a wider grid have to
// name it.
struct CoreRow {
  const char* what;
  std::vector<PlacedFrame> frames;
  std::vector<std::string> args;  // after -f grf.tbl -g geom.tbl
  std::vector<double> deviation;  // per frame: every pixel of its image
  long grid_nx = 4;
};

// NaN matches only NaN, which has to be tested first because any comparison with NaN is false. The
// tolerance is absolute up to |b| = 1 and relative beyond: for an expected 56 it is 5.6e-5. The
// argument b is the expected value. The small deviations of the 1e5 row, such as -1e-5, still
// stand clear of 0.
bool same(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(b));
}

// Writes the fixtures before starting the program, and puts the two required table options ahead
// of the row's own. The directory belongs to the caller and must outlive the reading of the output
// images.
ProgramResult run_in(const TempDir& dir, const std::vector<PlacedFrame>& frames,
                     std::vector<std::string> args, long nx = 4, long ny = 4) {
  skyweave::synth::write_placed_frames(dir.path(), skyweave::synth::grf_grid(nx, ny), frames);
  std::vector<std::string> all = {"-f", "grf.tbl", "-g", "geom.tbl"};
  all.insert(all.end(), args.begin(), args.end());
  return skyweave::testing::run_program("tesscull", all, dir.path(), 20);
}

TEST(TesscullRun, CoreRows) {
  // The usual factor that scales a median absolute deviation to a Gaussian standard deviation;
  // expected values without uncertainties are divided by it.
  const double mad = 1.4826;
  // For {1, 2, 3, 4, 10} the median is 3 and the absolute differences 2, 1, 0, 1, 7 have median 1,
  // so the spread is 1.4826. The last frame then deviates by 7 / 1.4826 = 4.72, which passes a
  // threshold of 3, while -2 / 1.4826 = -1.35 does not and is expected as 0. In the tiled row, {1,
  // 2, 3, 9} has median 2.5 and again a median difference of 1: -1.5 / 1.4826 = -1.01 just passes
  // the threshold of 1, and 0.5 / 1.4826 = 0.34 is zeroed.
  const std::vector<CoreRow> rows = {
      {"two frames: never judged", stack_of({1, 5}, 1), {"-u", "uncs.lst"}, {kNaN, kNaN}},
      {"three frames, MIN_PIX_NUM 4, no uncertainties",
       stack_of({1, 2, 30}),
       {},
       {kNaN, kNaN, kNaN}},
      {"three frames with uncertainties: the least is the spread",
       with_uncs(stack_of({1, 2, 30}), {0.7f, 0.5f, 0.9f}),
       {"-u", "uncs.lst"},
       {(1 - 2) / 0.5, 0, (30 - 2) / 0.5}},
      {"three frames, every uncertainty above 100000.0",
       with_uncs(stack_of({1, 2, 30}), {2e5f, 3e5f, 4e5f}),
       {"-u", "uncs.lst"},
       {(1 - 2) / 1e5, 0, (30 - 2) / 1e5}},
      {"equal values without uncertainties: spread 0",
       stack_of({5, 5, 5, 5}),
       {},
       {kNaN, kNaN, kNaN, kNaN}},
      {"equal values with uncertainties: the floor",
       stack_of({5, 5, 5, 5}, 1),
       {"-u", "uncs.lst"},
       {0, 0, 0, 0}},
      {"default thresholds flag every value off the centre",
       stack_of({1, 2, 3, 4, 10}),
       {},
       {-2 / mad, -1 / mad, 0, 1 / mad, 7 / mad}},
      {"thresholds keep the near values",
       stack_of({1, 2, 3, 4, 10}),
       {"-sb", "3", "-st", "3"},
       {0, 0, 0, 0, 7 / mad}},
      {"a tile with too few frames is not worked: all NaN",
       {frame(0, 0, 1, 0), frame(0, 0, 2, 0), frame(0, 0, 3, 0), frame(0, 0, 9, 0),
        frame(4, 0, 7, 0), frame(4, 0, 7, 0), frame(4, 0, 8, 0)},
       {"-tx", "4", "-ty", "4", "-sb", "1", "-st", "1"},
       {-1.5 / mad, 0, 0, 6.5 / mad, kNaN, kNaN, kNaN},
       8},
  };
  for (const CoreRow& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    const ProgramResult r = run_in(dir, row.frames, row.args, row.grid_nx, 4);
    // A fatal assertion leaves the whole test body, so later rows do not run either. Without it a
    // failed run would go on to read images that may not exist.
    ASSERT_EQ(r.exit_status, 0) << r.output;
    for (std::size_t k = 0; k < row.frames.size(); ++k) {
      // Output names count frames from 1, while k counts from 0.
      const auto img = skyweave::synth::read_fits_image(
          dir.file("frame_" + std::to_string(k + 1) + "_outlier.fits"));
      ASSERT_EQ(img.pixels.size(), 16u);
      int nonzero = 0;
      for (double v : img.pixels) {
        EXPECT_TRUE(same(v, row.deviation[k])) << "frame " << k + 1 << ": " << v;
        // NaN compares unequal to 0, so without the isnan test the unjudged pixels would be
        // counted as outliers. A flagged frame gives 16 here, a NaN or zero frame gives 0.
        if (!std::isnan(v) && v != 0) ++nonzero;
      }
      EXPECT_EQ(skyweave::synth::keyword_long(img.cards, "NOUTLIER"), nonzero);
    }
  }
}

// message and function are compared only when exit_status is nonzero, so successful rows leave
// them empty. The files are written before the run, and the last two fields default to empty so
// that short rows can omit them.
struct ArgsRow {
  const char* what;
  std::vector<std::string> args;
  int exit_status;
  std::string message;  // "0x0014: REQ_ARGS_INCOMP"
  std::string function;
  std::vector<std::string> shown;
  std::vector<std::pair<std::string, std::string>> files = {};
  std::vector<std::string> not_shown = {};
};

const std::string kMissing = "Error in command line arguments; required input not complete.\n\n";
const std::string kSyntax = "parse_args: command line syntax error\n";
const std::string kUsage =
    "Usage:\n\nRequired arguments:\n-n\tnamelist filename\n"
    "-f \tfilename defining the GRF input table \n"
    "-g \tfilename defining the Geometry input table \n"
    "Optional arguments:\n-u\tFilename containing the input Unc image file names\n"
    "-o\tPrefix to be used with output file names\n"
    "-l\tList filename containing the output file names\n-qa\tQA output filename \n"
    "-sb\tBottom Threshold  \n-st\tTop Threshold  \n"
    "-m\tMinimum number of pixels required to perform the statistical analysis\n"
    "-thr\toption to select the threshold computing scheme  \n"
    "-tx\tMaximum tile size in x - direction \n-ty\tMaximum tile size in y - direction \n"
    "-box\tturn on box outlier option\n-boxx\tbox size in x - direction \n"
    "-boxy\tbox size in y - direction \n-boxm\tbox outlier median bias \n"
    "-mc\tOption to generate Median Coadded file\n"
    "-minc\toption to generate Absolute Mean Coadded file\n"
    "-to\tTile output file. Required if '-mc' or '-minc' input\n"
    "-ti\tTile-Image output file. Required if '-mc' or '-minc' input\n"
    "-v\tputs the code in verbose mode\n\n";
// Prefix of the verbose echo lines. Rows also use its absence as evidence that verbose mode is
// off.
const std::string kEcho = "tesscull_parse_args: ";

std::string nl(const char* section, const skyweave::synth::NamelistItems& items) {
  return skyweave::synth::pipeline_namelist(section, items);
}

TEST(TesscullRun, CommandLine) {
  const std::vector<std::string> req = {"-f", "grf.tbl", "-g", "geom.tbl"};
  // Appends to a copy, so req stays the same for every row that builds on it.
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> a = req;
    a.insert(a.end(), more.begin(), more.end());
    return a;
  };
  // Rows that pass -n spell out their arguments instead of using with(), so the table names come
  // from the namelist alone. The full verbose echo is one joined string, which pins the order of
  // its lines as well as their text. Pairs of rows mark a boundary: -boxx 4 is bumped to 5 in box
  // mode, but without it the word "Bumping" must not appear.
  const std::vector<ArgsRow> rows = {
      {"no argument", {}, 64, "0x0014: REQ_ARGS_INCOMP", "0x0020: PARSE_ARGS", {kMissing + kUsage}},
      {"-n with GRF_IN and GEOM_IN",
       {"-n", "s.nl", "-v"},
       0,
       "",
       "",
       {kEcho + "GRF Input Table File = \tgrf.tbl\n", "End tile = 1 16 \n"},
       {{"s.nl", nl("TESSCULLIN", {{"GRF_IN", "grf.tbl"}, {"GEOM_IN", "geom.tbl"}})}}},
      {"-box with -n reads &TESSBOXCULLIN",
       {"-n", "s.nl", "-box", "-v"},
       0,
       "",
       "",
       {kEcho + "Box_X: \t 3 \n"},
       {{"s.nl", nl("TESSBOXCULLIN", {{"GRF_IN", "grf.tbl"}, {"GEOM_IN", "geom.tbl"}})}}},
      {"BOX_OUTLIER in &TESSCULLIN",
       {"-n", "s.nl", "-v"},
       0,
       "",
       "",
       {kEcho + "Box_Y: \t 3 \n"},
       {{"s.nl", nl("TESSCULLIN",
                    {{"GRF_IN", "grf.tbl"}, {"GEOM_IN", "geom.tbl"}, {"BOX_OUTLIER", "1"}})}}},
      {"-b turns box mode on", with({"-b", "-v"}), 0, "", "", {kEcho + "Box Median Bias: \t 1 \n"}},
      {"-bo turns box mode on", with({"-bo", "-v"}), 0, "", "", {kEcho + "Box_X: \t 3 \n"}},
      {"-boxq 5: ignored, the 5 a syntax error",
       with({"-boxq", "5"}),
       64,
       "0x0018: CL_ARGS_INCRT",
       "0x0020: PARSE_ARGS",
       {kSyntax}},
      {"-boxx 4 in box mode becomes 5",
       with({"-box", "-boxx", "4", "-v"}),
       0,
       "",
       "",
       {"Warning: Box_X must be an odd integer. Bumping by 1\n", kEcho + "Box_X: \t 5 \n"}},
      {"-boxx 4 without box mode stays", with({"-boxx", "4"}), 0, "", "", {}, {}, {"Bumping"}},
      {"two -v leave verbose off", with({"-v", "-v"}), 0, "", "", {}, {}, {kEcho}},
      {"the verbose echo",
       with({"-v", "-u", "uncs.lst", "-m", "3"}),
       0,
       "",
       "",
       {kEcho + "Input Namelist File = \t\n" + kEcho +
        "Ouput Image Prefix, length = \toutlier 7\n" + kEcho +
        "GRF Input Table File = \tgrf.tbl\n" + kEcho +
        "Image Geom Input Table File = \tgeom.tbl\n" + kEcho + "Threshold: Bottom = \t0 Top = 0\n" +
        kEcho + "Min Pix Num = \t3 \n" + kEcho + "Thresh Option: \t 1 \n" + kEcho +
        "Input TileMax_X  = 0.000000\n" + kEcho + "Input TileMax_Y  = 0.000000\n" + kEcho +
        "med 0\n" + kEcho + "input Unc File names List = \tuncs.lst\n" + kEcho +
        "Input TileMax_Y  = 0.000000\n" + kEcho + "I_Verbose = \t\t\t1\n"}},
      {"-mc without -to and -ti",
       with({"-mc"}),
       64,
       "0x0014: REQ_ARGS_INCOMP",
       "0x0020: PARSE_ARGS",
       {kMissing}},
      {"-mc with -minc",
       with({"-mc", "-minc", "-to", "t.tbl", "-ti", "t.map"}),
       64,
       "0x0018: CL_ARGS_INCRT",
       "0x0020: PARSE_ARGS",
       {"Error in command line arguments; only one kind of Coadd can be generated at one time\n"}},
      {"-thr 0 would judge nothing",
       with({"-thr", "0"}),
       64,
       "0x0018: CL_ARGS_INCRT",
       "0x0020: PARSE_ARGS",
       {"Error in command line arguments; THRESH_OPTION 0 is not 1, 2 or 3\n"}},
      {"THRESH_OPTION 4 in the namelist",
       {"-n", "s.nl"},
       64,
       "0x0018: CL_ARGS_INCRT",
       "0x0020: PARSE_ARGS",
       {"Error in command line arguments; THRESH_OPTION 4 is not 1, 2 or 3\n"},
       {{"s.nl", nl("TESSCULLIN",
                    {{"GRF_IN", "grf.tbl"}, {"GEOM_IN", "geom.tbl"}, {"THRESH_OPTION", "4"}})}}},
      {"-thr 3 is a scheme", with({"-thr", "3"}), 0, "", "", {}},
      {"-f without -g",
       {"-f", "grf.tbl"},
       64,
       "0x0014: REQ_ARGS_INCOMP",
       "0x0020: PARSE_ARGS",
       {kMissing}},
      {"a value option as last word",
       with({"-sb"}),
       64,
       "0x0018: CL_ARGS_INCRT",
       "0x0020: PARSE_ARGS",
       {kSyntax}},
      {"unknown second character",
       with({"-z"}),
       0,
       "",
       "",
       {"tesscull_parse_args: unknown argument\n"}},
      {"-l with a prefix warns",
       with({"-l", "o.lst", "-o", "p", "-v"}),
       0,
       "",
       "",
       {"\nWarning: Prefix value will be disregarded. Output file names in the list will be "
        "used.\n"},
       {{"o.lst", "a.fits\nb.fits\nc.fits\nd.fits\n"}}},
      {"uncertainty list one line short",
       with({"-u", "short.lst"}),
       64,
       "0x0004: UNMATCHED NUMBER OF FILES",
       "0x0006: GET_FLIST",
       {"Number of files in the geom table does not match with\nnumber of uncertainty files \n"},
       {{"short.lst", "unc_1.fits\nunc_2.fits\nunc_3.fits\n"}}},
      {"output list one line short: no message",
       with({"-l", "short.lst"}),
       64,
       "0x0004: UNMATCHED NUMBER OF FILES",
       "0x0006: GET_FLIST",
       {},
       {{"short.lst", "a.fits\n"}},
       {"Number of files"}},
      {"a list that does not open",
       with({"-u", "none.lst"}),
       64,
       "0x0011: FOPEN_FAILED",
       "0x0006: GET_FLIST",
       {" get_list : cannot open file: none.lst\n"}},
      {"namelist that does not open",
       {"-n", "none.nl"},
       64,
       "0x0011: FOPEN_FAILED",
       "0x001c: NAMELIST",
       {"tesscull_parse_namelist: Error opening file none.nl\n"}},
  };
  for (const ArgsRow& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    // Four frames are the count the list rows rely on: o.lst with four names is accepted, while
    // the three-name and one-name short.lst are rejected as unmatched.
    skyweave::synth::write_placed_frames(dir.path(), skyweave::synth::grf_grid(4, 4),
                                         stack_of({1, 2, 3, 4}, 1));
    for (const auto& [name, text] : row.files) {
      skyweave::synth::write_text_file(dir.file(name), text);
    }
    // Calls the program directly rather than through run_in, which would always add -f and -g and
    // make the rows about missing arguments impossible.
    const ProgramResult r = skyweave::testing::run_program("tesscull", row.args, dir.path(), 20);
    EXPECT_EQ(r.exit_status, row.exit_status) << r.output;
    // The checks in this loop are non-fatal, so one run reports every mismatch and the remaining
    // rows still execute.
    if (row.exit_status != 0) {
      EXPECT_NE(r.output.find("tesscull Error Message      " + row.message + ".\n"),
                std::string::npos)
          << r.output;
      EXPECT_NE(r.output.find("tesscull Error in Function  " + row.function + ".\n"),
                std::string::npos)
          << r.output;
    }
    // Each string is searched from the start of the output, so separate entries say nothing about
    // their relative order.
    for (const std::string& s : row.shown) {
      EXPECT_NE(r.output.find(s), std::string::npos) << s << "\n" << r.output;
    }
    for (const std::string& s : row.not_shown) {
      EXPECT_EQ(r.output.find(s), std::string::npos) << s << "\n" << r.output;
    }
    // The conversion to std::string makes this compare text; two char pointers would compare
    // addresses. A mismatched list has to stop the run before the first deviation image appears
    // under its name.
    if (row.what == std::string("uncertainty list one line short")) {
      EXPECT_FALSE(std::ifstream(dir.file("frame_1_outlier.fits")).good());
    }
  }
}

}  // namespace
