// tesscarve's cases: the column rules of the multi-frame table, its
// refusals, the command line, template mode and the output names.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "reproject/tesscarve/tests/tesscarve_fixture.h"
#include "synth/fits_readback.h"
#include "synth/text_files.h"
#include "tests/support/folder_files.h"
#include "tests/support/tables/tarn_readback.h"

using namespace tesscarve_test;
using skyweave::synth::keyword_double;
using skyweave::synth::keyword_long;
using skyweave::synth::keyword_string;
using skyweave::synth::read_fits_image;
using skyweave::synth::TarnTableSpec;

namespace fs = std::filesystem;

namespace {

// Looks for the text anywhere in the captured output, letter for letter, so expected strings carry
// the program's own spacing and line ends.
bool has(const ProgramResult& r, const std::string& text) {
  return r.output.find(text) != std::string::npos;
}

// Counts the entries directly in the folder, subfolders included, without looking inside them. The
// tests use it to show that a refused run left nothing behind.
int files_in(const TempDir& dir) {
  return static_cast<int>(std::distance(fs::directory_iterator(dir.path()), {}));
}

// Table edits: a column dropped or renamed, or columns added.
struct TableCase {
  const char* name;
  std::vector<std::string> drop;                         // column names removed
  std::vector<std::pair<std::string, std::string>> add;  // name, cell (double)
  // Keyword lines as they stand in the table, backslash and type included.
  std::vector<std::string> keys;
  // Chooses between exit status 0 with one frame written and status 64 with none.
  bool ok;
  // Every one of these must appear in the output; further output is allowed.
  std::vector<std::string> messages;
};

// Starts from a valid table of one default row and applies the drops before the additions, so a
// case can replace a column by naming it in both lists.
TarnTableSpec edited(const TableCase& c) {
  TarnTableSpec t = frame_table({FrameRow{}}, c.keys);
  for (const std::string& name : c.drop) {
    for (std::size_t k = 0; k < t.columns.size(); ++k) {
      if (t.columns[k].name != name) continue;
      // Column and cell go at the same index, or the cells after it would slide under the wrong
      // headings. The loop then stops, so one column goes per name, and a name that is not found
      // changes nothing.
      t.columns.erase(t.columns.begin() + static_cast<long>(k));
      t.rows[0].cells.erase(t.rows[0].cells.begin() + static_cast<long>(k));
      break;
    }
  }
  for (const auto& [name, cell] : c.add) {
    // Added columns are declared double even for a cell such as abc; that is how the cases put
    // text where a number is due.
    t.columns.push_back({name, 0, "double"});
    t.rows[0].cells.push_back(cell);
  }
  return t;
}

TEST(TesscarveTable, ColumnRulesAndRefusals) {
  // 1.2 arcsec in degrees, 1.2 / 3600, the frame's pixel scale in the other tests too.
  const double cd = 0.000333333333333;
  const std::vector<std::pair<std::string, std::string>> four_cd = {
      {"cd1_1", digits(-cd)}, {"cd1_2", "0"}, {"cd2_1", "0"}, {"cd2_2", digits(cd)}};
  // Each case is the valid table with one thing changed, so a refusal can be put down to that
  // change. The first two belong together: a full CD matrix replaces cdelt and crota2, while three
  // of its four terms count for nothing and all three older columns are asked for.
  const TableCase cases[] = {
      {"four CD columns need no cdelt or crota2",
       {"cdelt1", "cdelt2", "crota2"},
       four_cd,
       {"\\int N_Images = 1"},
       true,
       {}},
      {"three CD columns need all three",
       {"cdelt1", "cdelt2", "crota2"},
       {four_cd[0], four_cd[1], four_cd[2]},
       {"\\int N_Images = 1"},
       false,
       {"Missing Column 'crota2' in input GRF file", "Missing Column 'cdelt1' in input GRF file",
        "Missing Column 'cdelt2' in input GRF file"}},
      {"no N_Images",
       {},
       {},
       {},
       false,
       {"Missing Keyword N_Grfs in input GRF file\n",
        "tesscarve Error Message      0x001e: MISSING_COLUMN in input GRFS .",
        "tesscarve Error in Function  0x0008: GRFS_READ."}},
      {"missing crpix2",
       {"crpix2"},
       {},
       {"\\int N_Images = 1"},
       false,
       {"Missing Column 'crpix2 in input GRF file\n"}},
      {"CRVAL1 in upper case has no role",
       {"crval1"},
       {{"CRVAL1", "150"}},
       {"\\int N_Images = 1"},
       false,
       {"Missing Column 'crval1' in input GRF file"}},
      {"text in a number cell would read as a frame of no pixels",
       {"naxis1"},
       {{"naxis1", "abc"}},
       {"\\int N_Images = 1"},
       false,
       {" read_grf_input table error: row 1 column naxis1 holds no number: [abc]\n",
        "Error Message      0x001f", "Error in Function  0x0008: GRFS_READ."}},
      {"text in a world-coordinate cell",
       {"crval1"},
       {{"crval1", "north"}},
       {"\\int N_Images = 1"},
       false,
       {" read_grf_input table error: row 1 column crval1 holds no number: [north]\n"}},
      {"A_ORDER 12 is refused",
       {},
       {},
       {"\\int N_Images = 1", "\\int A_ORDER = 12"},
       false,
       {"SIP order A_ORDER = 12 outside 0 to 9 in input GRF file\n",
        "Error Message      0x0019: INCRT_PARAMS."}},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    skyweave::synth::write_tarn_table(dir, "frames.tbl", edited(c));
    const ProgramResult r = carve(dir, {"-f", "frames.tbl"});
    EXPECT_EQ(r.exit_status, c.ok ? 0 : 64) << r.output;
    for (const std::string& m : c.messages) EXPECT_TRUE(has(r, m)) << m << "\n" << r.output;
    // The table itself is the first file and split_0000.fits the second. No geometry table is
    // asked for here, so it adds nothing.
    EXPECT_EQ(files_in(dir), c.ok ? 2 : 1) << "a refused table writes nothing";
    if (c.ok) {
      const auto img = read_fits_image(dir.file("split_0000.fits"));
      // The value has gone from double to text in the table and back through the header, and must
      // still agree to a few units in the last place.
      EXPECT_DOUBLE_EQ(*keyword_double(img.cards, "CD1_1"), -cd);
    }
  }
}

// Two columns can answer for the same role, here crval1_err and crval1, and the one further right
// must win. The upper-case CRVAL1 at the end must play no part in the geometry although its cell
// is copied.
TEST(TesscarveTable, TheLaterOfTwoMatchingColumnsWins) {
  TempDir dir;
  FrameRow row;
  TarnTableSpec t = frame_table({row}, {"\\int N_Images = 1"});
  // crval1_err stands before crval1: the second gives crval1.
  t.columns.insert(t.columns.begin() + 1, {"crval1_err", 0, "double"});
  // The cell goes in at the same place as its column, keeping the two lists in step.
  t.rows[0].cells.insert(t.rows[0].cells.begin() + 1, "0.001");
  t.columns.push_back({"CRVAL1", 0, "double"});
  t.rows[0].cells.push_back("7");
  skyweave::synth::write_tarn_table(dir, "frames.tbl", t);
  const FrameDescription big = large_image(100, 100, 0.0);
  write_image(dir.file("big.fits"), big, field_pixels(big, LinearField{}));
  const ProgramResult r = carve(dir, {"-f", "frames.tbl", "-i", "big.fits"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const auto img = read_fits_image(dir.file("split_0000_big.fits"));
  // Cut with crval1 = 150: the frame lies inside the image, not at RA 0.001.
  EXPECT_FALSE(std::isnan(img.pixels[20 * 40 + 15]));
  // The column name crval1_err is longer than a FITS keyword and loses its last two letters.
  EXPECT_DOUBLE_EQ(*keyword_double(img.cards, "CRVAL1_E"), 0.001);
  // FITS keywords ignore case, so crval1 and CRVAL1 share one card. Cells are written in column
  // order, and the last column's 7 replaces 150.
  EXPECT_DOUBLE_EQ(*keyword_double(img.cards, "CRVAL1"), 7.0) << "copied, with no role";
}

// Three command lines that must stop in the argument step: an option without its value, a call
// with neither a table nor a namelist, and a namelist that names no table. The last two share a
// code and differ in their message.
TEST(TesscarveArgs, CommandLineCases) {
  TempDir dir;
  skyweave::synth::write_tarn_table(dir, "frames.tbl",
                                    frame_table({FrameRow{}}, {"\\int N_Images = 1"}));
  // Sets verbose and nothing else, so the required table stays unnamed after the namelist has been
  // read.
  skyweave::synth::write_text_file(
      dir.file("nl.txt"), skyweave::synth::pipeline_namelist("TESSCARVEIN", {{"verbose", "0"}}));
  struct Case {
    std::vector<std::string> args;
    std::string message;
    std::string code;
  };
  const Case cases[] = {
      {{"-f", "frames.tbl", "-i"}, "parse_args: command line syntax error\n", "0x0018"},
      {{"-g", "geom.tbl"},
       "Error in command line arguments; required input not complete.\n\n",
       "0x0014"},
      {{"-n", "nl.txt"},
       "Error in Namelist Parameters; required input not complete.\n\n",
       "0x0014"},
  };
  for (const Case& c : cases) {
    const ProgramResult r = carve(dir, c.args);
    EXPECT_EQ(r.exit_status, 64) << r.output;
    EXPECT_TRUE(has(r, c.message)) << r.output;
    EXPECT_TRUE(has(r, "Error Message      " + c.code)) << r.output;
    EXPECT_TRUE(has(r, "Error in Function  0x0020: PARSE_ARGS.")) << r.output;
    EXPECT_TRUE(has(r, "Usage:\n\nRequired arguments:\n-n\tnamelist filename\n-f \t"));
    EXPECT_FALSE(has(r, "-r\t")) << "-r is not in the usage";
    // The table and the namelist were there before the run, so two files means none was added.
    EXPECT_EQ(files_in(dir), 2);
  }
}

// Without -i the run makes frames of zeros, sized row by row. The three rows differ in size,
// 40x30, 17x9 and 5x30, so a frame given another row's size would show.
TEST(TesscarveTemplate, ZeroFramesAndTheirGeometryTable) {
  TempDir dir;
  FrameRow a, b, c;
  b.image_id = 2;
  b.naxis1 = 17;
  b.naxis2 = 9;
  c.image_id = 3;
  c.naxis1 = 5;
  skyweave::synth::write_tarn_table(dir, "frames.tbl",
                                    frame_table({a, b, c}, {"\\int N_Images = 3"}));
  // -r works (no refined pointing is needed without an image).
  ProgramResult r = carve(dir, {"-f", "frames.tbl", "-g", "geom.tbl", "-r"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const FrameRow rows[] = {a, b, c};
  for (int k = 0; k < 3; ++k) {
    const std::string path = dir.file("split_000" + std::to_string(k) + ".fits");
    const auto img = read_fits_image(path);
    // Template frames keep a third axis of length 1, unlike frames cut from an image.
    EXPECT_EQ(img.naxes, std::vector<long>({rows[k].naxis1, rows[k].naxis2, 1}));
    EXPECT_EQ(img.bitpix, -32);
    EXPECT_EQ(*keyword_string(img.cards, "TELESCOP"), "ORLIX");
    EXPECT_EQ(*keyword_long(img.cards, "IMAGE_ID"), k + 1);
    for (double v : img.pixels) ASSERT_EQ(v, 0.0);
    EXPECT_TRUE(fitsverify_ok(path)) << path;
  }
  auto geom = skyweave::testing::read_int_rows(dir.file("geom.tbl"), 5);
  // The prefix has no folder part, so the geometry table must not carry the keyword at all.
  EXPECT_EQ(geom.keywords.count("OUTPUT_DIR"), 0u);
  ASSERT_EQ(geom.rows.size(), 3u);
  // Image number, width and height of the second row come first, then two zeros.
  EXPECT_EQ(geom.rows[1], (std::array<int, 5>{2, 17, 9, 0, 0}));
  EXPECT_EQ(geom.texts[2], "split_0002.fits");
  // A prefix with a folder.
  fs::create_directory(dir.file("out"));
  r = carve(dir, {"-f", "frames.tbl", "-g", "geom2.tbl", "-o", "out/split"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  geom = skyweave::testing::read_int_rows(dir.file("geom2.tbl"), 5);
  // The folder goes into the keyword with its slash and the rows keep the bare file names, so
  // joining the two gives the path.
  EXPECT_EQ(geom.keywords["OUTPUT_DIR"], "out/");
  EXPECT_EQ(geom.texts[0], "split_0000.fits");
  EXPECT_TRUE(fs::exists(dir.file("out/split_0001.fits")));
}

TEST(TesscarveNames, ANameOverItsSlotWritesNothing) {
  TempDir dir;
  skyweave::synth::write_tarn_table(dir, "frames.tbl",
                                    frame_table({FrameRow{}}, {"\\int N_Images = 1"}));
  // With _0000 and .fits added the name has 260 characters, too many for its slot.
  const std::string prefix(250, 'p');
  const ProgramResult r = carve(dir, {"-f", "frames.tbl", "-g", "geom.tbl", "-o", prefix});
  EXPECT_EQ(r.exit_status, 64) << r.output;
  EXPECT_TRUE(has(r, "Error Message      0x0011: FOPEN_FAILED.")) << r.output;
  EXPECT_TRUE(has(r, "Error in Function  0x001f: OUTPUT.")) << r.output;
  // Just the input table remains: neither the frame nor the geometry table asked for with -g was
  // written.
  EXPECT_EQ(files_in(dir), 1);
}

}  // namespace
