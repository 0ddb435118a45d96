// The shared geometry reader over geometry tables, tile tables and frame
// lists, with the settings in which the modules' readers differ: one table
// of inputs, each row with the frames it reads or the code and the line it
// stops with.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "outliers/common/geom_input.h"
#include "synth/regridded_frames.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

namespace {

using skyweave::synth::fits_card;
using skyweave::synth::FrameDescription;
using skyweave::synth::geometry_table_text;
using skyweave::synth::GeometryRow;
using skyweave::synth::TempDir;
using skyweave::synth::write_float_image;
using skyweave::synth::write_text_file;

// The settings shared by all reads in these tests. The refusal of long list lines is what lets the
// case with a 300-character line expect a failure code.
ModuleSpec kit() {
  ModuleSpec s;
  s.prefix = "toy";
  s.long_list_line = LongListLine::kRefuse;
  return s;
}

// Frames a.fits (6 x 4 at 2, 3) and b.fits (5 x 5 at 7, 1) on a 20 x 10
// grid in dir/d; `first_extra` adds cards to a.fits, `b_nx` changes b's width.
void write_frames(const TempDir& dir, std::vector<std::string> first_extra = {}, long b_nx = 5,
                  std::vector<std::string> omit_b = {}) {
  const FrameDescription grid = skyweave::synth::grf_grid(20, 10);
  FrameDescription a = skyweave::synth::regridded_frame(grid, 2, 3, 6, 4);
  for (const std::string& c : first_extra) a.extra_cards.push_back(c);
  FrameDescription b = skyweave::synth::regridded_frame(grid, 7, 1, b_nx, 5);
  b.omit_keywords = omit_b;
  mkdir(dir.file("d").c_str(), 0755);
  // The 24 pixels are a.fits' 6 x 4.
  write_float_image(dir.file("d/a.fits"), a, std::vector<float>(24, 1.0f));
  // The pixel count follows b_nx, so b.fits agrees with its own header even when widened: 8 x 5
  // gives 40 pixels. A mismatch can then come only from the table row that still says 5.
  write_float_image(dir.file("d/b.fits"), b, std::vector<float>(b_nx * 5, 2.0f));
}

// The table rows for the two frames of write_frames(): width, height, x offset, y offset, name.
// These numbers must change together with those in write_frames() and kGeometry. The names carry
// no folder, so the reader has to get it from OUTPUT_DIR.
const std::vector<GeometryRow> kRows = {{6, 4, 2, 3, "a.fits"}, {5, 5, 7, 1, "b.fits"}};

// One input and its outcome. The setup fills a fresh temporary folder, and the variant then alters
// a default GeomReaderSpec. For a code other than 0 the names and geometry are not compared, so
// such cases leave them empty.
struct GeomCase {
  const char* what;
  std::function<std::string(const TempDir&)> setup;  // returns GEOM_IN
  std::function<void(GeomReaderSpec*)> variant;
  int code;                                  // 0: reads
  // Runs parallel to `geometry`: the test indexes both with the same k, so they need the same
  // length.
  std::vector<std::string> names;            // relative to the folder
  std::vector<std::array<int, 4>> geometry;  // nx, ny, x offset, y offset
  // Sought as a substring of the captured output, so a fragment will do where the full line would
  // hold the changing temporary path.
  std::string shown;                         // a line the reader prints
};

// Writes the table and returns its path, so that a setup can end with it. The name is a parameter
// because its ending decides how the input is read, as the g.TBL case shows.
std::string table(const TempDir& dir, const std::string& text, const char* name = "g.tbl") {
  write_text_file(dir.file(name), text);
  return dir.file(name);
}

const std::vector<std::array<int, 4>> kGeometry = {{6, 4, 2, 3}, {5, 5, 7, 1}};

// The lambdas handed to the cases capture nothing, and `none` and `slash` are copied into the
// std::function members, so the returned cases do not depend on this function's locals.
std::vector<GeomCase> cases() {
  auto none = [](GeomReaderSpec*) {};
  auto slash = [](GeomReaderSpec* s) { s->join_with_slash = true; };
  return {
      {"OUTPUT_DIR joined directly",
       [](const TempDir& d) {
         // The folder is written with its trailing slash, so plain joining of "d/" and "a.fits"
         // already gives a path that opens.
         write_frames(d);
         return table(d, geometry_table_text(d.file("d/"), kRows));
       },
       none,
       0,
       {"d/a.fits", "d/b.fits"},
       kGeometry,
       ""},
      {"OUTPUT_DIR joined with a slash",
       [](const TempDir& d) {
         // Here the folder has no trailing slash. Without join_with_slash the two parts would run
         // together as "da.fits".
         write_frames(d);
         return table(d, geometry_table_text(d.file("d"), kRows));
       },
       slash,
       0,
       {"d/a.fits", "d/b.fits"},
       kGeometry,
       ""},
      {"empty OUTPUT_DIR: the names alone",
       [](const TempDir& d) {
         // The rows hold full paths here, since the folder adds nothing. The slash setting stays
         // on, to check that no stray slash lands in front of the names.
         write_frames(d);
         // A copy, because kRows is shared with the other cases.
         std::vector<GeometryRow> rows = kRows;
         for (GeometryRow& r : rows) r.filename = d.file("d/" + r.filename);
         return table(d, "\\char OUTPUT_DIR = \n" + geometry_table_text("", rows));
       },
       slash,
       0,
       {"d/a.fits", "d/b.fits"},
       kGeometry,
       ""},
      {"columns in another order, one more",
       [](const TempDir& d) {
         write_frames(d);
         // Columns have to be found by name, not by position. The first row reads filename a.fits,
         // OffsetY 3, ImageY 4, OffsetX 2, ImageX 6, which gives {6, 4, 2, 3} as in the plain
         // table.
         return table(d, "\\char OUTPUT_DIR = " + d.file("d/") +
                             "\n"
                             "|filename|OffsetY|extra|ImageY|OffsetX|ImageX|image_id|\n"
                             "|c       |i      |c    |i     |i      |i     |i       |\n"
                             " a.fits   3       x     4      2       6      9\n"
                             " b.fits   1       y     5      7       5      1\n");
       },
       none,
       0,
       {"d/a.fits", "d/b.fits"},
       kGeometry,
       ""},
      {"missing columns",
       [](const TempDir& d) { return table(d, "|image_id|ImageY|OffsetX|OffsetY|\n|i|i|i|i|\n"); },
       none,
       0x50008,
       {},
       {},
       "Missing Column 'ImageX' in input GEOM file\nMissing Column 'filename' in input GEOM "
       "file\n"},
      {"a tile table without its Tile_id",
       [](const TempDir& d) { return table(d, geometry_table_text("", kRows)); },
       [](GeomReaderSpec* s) { s->id_column = "Tile_id"; },
       0x50008,
       {},
       {},
       "Missing Column  'Tile_id' in  input GEOM file\n"},
      {"a frame of another width than its row",
       [](const TempDir& d) {
         // b.fits is made 8 wide while its row in kRows says 5. The expected message calls it # 2,
         // so it counts frames from 1.
         write_frames(d, {}, 8);
         return table(d, geometry_table_text(d.file("d/"), kRows));
       },
       none,
       0x5001C,
       {},
       {},
       "# 2 File image size does not match with the data in the input geom file\n"},
      {"a list: sizes and offsets from the frames",
       [](const TempDir& d) {
         write_frames(d);
         // The last name has no newline after it, so the list must also be read to its end when
         // the file stops in mid-line.
         write_text_file(d.file("f.lst"), d.file("d/a.fits") + "\n" + d.file("d/b.fits"));
         return d.file("f.lst");
       },
       none,
       0,
       {"d/a.fits", "d/b.fits"},
       kGeometry,
       ""},
      {"a list frame without TWRPOFFY",
       [](const TempDir& d) {
         // Only b.fits lacks the keyword, so the first frame passes and the second stops the
         // reader.
         write_frames(d, {}, 5, {"TWRPOFFY"});
         write_text_file(d.file("f.lst"), d.file("d/a.fits") + "\n" + d.file("d/b.fits") + "\n");
         return d.file("f.lst");
       },
       [](GeomReaderSpec* s) {
         // Element 1 is the text for the y offset. Its %s takes the file name, which the expected
         // text leaves off because it changes with the temporary folder.
         s->offset_missing_text[1] = "READ_GEOM: Missing Keyword 'TWRPOFFY' in FITS file %s\n";
       },
       0x50006,
       {},
       {},
       "READ_GEOM: Missing Keyword 'TWRPOFFY' in FITS file "},
      {"a name ending in .TBL is a list",
       [](const TempDir& d) { return table(d, geometry_table_text("", kRows), "g.TBL"); },
       [](GeomReaderSpec* s) {
         // The message number becomes the low part of the code: 0x50000 and 0x20 give the expected
         // 0x50020.
         s->open_message = 0x20;
         // The hook prints the name it was given. The expected text shows the table's column
         // header there, which proves that the lines were taken as file names.
         s->report_open_failure = [](const char* name, int index, int) {
           std::printf("cannot open [%s] %d\n", name, index);
         };
       },
       0x50020,
       {},
       {},
       "cannot open [|image_id|ImageX"},
      {"a list line of 300 characters",
       [](const TempDir& d) {
         // No frame is written at all, yet the expected code is that of the long line: the list is
         // refused for its 300 characters before the absent a.fits matters.
         write_text_file(d.file("f.lst"), "a.fits\n" + std::string(300, 'x') + "\n");
         return d.file("f.lst");
       },
       none,
       0x50012,
       {},
       {},
       " is longer than 255 characters\n"},
      {"no such input",
       [](const TempDir& d) { return d.file("none.tbl"); },
       none,
       0x50011,
       {},
       {},
       " read_geom_input table error: open ifile = "},
      {"a hook stops the reader",
       [](const TempDir& d) {
         // Frames and table are both good, so only the hook can make this read fail.
         write_frames(d);
         return table(d, geometry_table_text(d.file("d/"), kRows));
       },
       [](GeomReaderSpec* s) {
         // The hook has no return value and stops the reader through the status alone. A count of
         // 2 means that both rows had been listed when it ran.
         s->after_listing = [](int count, ModuleStatus* st) {
           if (count == 2) st->code = 0x50009;
         };
       },
       0x50009,
       {},
       {},
       ""},
  };
}

TEST(GeomInput, TablesAndLists) {
  for (const GeomCase& c : cases()) {
    // A new folder for each case, so that files of one setup cannot satisfy or disturb the next.
    TempDir dir;
    const std::string path = c.setup(dir);
    GeomReaderSpec spec;
    c.variant(&spec);
    double cd[4] = {1, 2, 3, 4};
    GeomInput in;
    ModuleStatus status;
    // The capture ends before the checks, so that the output can be both searched and shown in
    // their failure messages.
    testing::internal::CaptureStdout();
    const bool read = read_geom_input(path.c_str(), kit(), spec, cd, &in, &status);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(read, c.code == 0) << c.what << "\n" << out;
    EXPECT_EQ(status.code, c.code) << c.what << "\n" << out;
    EXPECT_NE(out.find(c.shown), std::string::npos) << c.what << "\n" << out;
    // The checks below need a completed read.
    if (c.code != 0) continue;
    // Fatal on purpose: the loop below indexes in.frames by the expected count.
    ASSERT_EQ(in.frames.size(), c.names.size()) << c.what;
    for (std::size_t k = 0; k < c.names.size(); ++k) {
      EXPECT_EQ(in.frames[k].name, dir.file(c.names[k])) << c.what;
      // Gathered in the order of GeomCase::geometry, so that one comparison covers all four
      // numbers.
      const std::array<int, 4> g = {in.frames[k].nx, in.frames[k].ny, in.frames[k].x_offset,
                                    in.frames[k].y_offset};
      EXPECT_EQ(g, c.geometry[k]) << c.what;
    }
  }
}

// The first frame's CD elements replace the GRF's one by one; a later
// frame's are not read.
TEST(GeomInput, FirstFrameCdElements) {
  TempDir dir;
  // Only the two diagonal elements are given, so the other two must keep the caller's values.
  write_frames(dir, {fits_card("CD1_1", -1e-4), fits_card("CD2_2", 2e-4)});
  const std::string path = table(dir, geometry_table_text(dir.file("d/"), kRows));
  // Four different starting values, in the order CD1_1, CD1_2, CD2_1, CD2_2, show for each element
  // whether it was replaced: 1 and 4 give way to -1e-4 and 2e-4, while 2 and 3 stay.
  double cd[4] = {1, 2, 3, 4};
  GeomInput in;
  ModuleStatus status;
  GeomReaderSpec spec;
  spec.keep_first_header = true;
  ASSERT_TRUE(read_geom_input(path.c_str(), kit(), spec, cd, &in, &status));
  EXPECT_EQ(cd[0], -1e-4);
  EXPECT_EQ(cd[1], 2.0);
  EXPECT_EQ(cd[2], 3.0);
  EXPECT_EQ(cd[3], 2e-4);
  // A card of the first frame must turn up in the header text that keep_first_header asks for.
  EXPECT_NE(in.first_header.find("TWRPOFFX="), std::string::npos);
}

}  // namespace
