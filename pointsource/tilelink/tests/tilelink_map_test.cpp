// The detection map as a text: its header, echo, column line and rows in
// both table layouts; a detection in 300 frames; starfit's map reader
// reading back what tilelink wrote; the usage text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pixcore/tests/test_support.h"
#include "pointsource/tilelink/tests/tilelink_fixture.h"
#include "starfit/map_file.h"
#include "synth/tarn_tables.h"

namespace {

using namespace tilelink_test;

// In process, the class library's statics reset for starfit's reader.
class TilelinkMap : public pixcore_test::PixcoreTest {};

// The map with its date line masked.
std::string masked(const std::string& map) {
  // A map without a date line comes back unchanged, so the comparison with kHeader fails and shows
  // the whole text. The date line must end in a newline, or the last substr throws.
  const size_t date = map.find("Date-Time = ");
  if (date == std::string::npos) return map;
  const size_t end = map.find('\n', date);
  return map.substr(0, date) + "Date-Time = <date>" + map.substr(end);
}

// The names echoed here are those the layout test passes on the command line, so the two have to
// change together. N_Edge is 0 because that test gives no -edge.
const char* const kHeader =
    "Output from TILELINK, version  3.20\n"
    "Date-Time = <date>\n"
    " ImageListName = images.lst\n"
    " N_Edge = 0\n"
    " InDetectList = detections.tbl\n"
    " OutTilelinkFilename = map.txt\n"
    "Detection#,Tile#,#Images,Image_indices\n";

// A user list of Global_X and Global_Y only.
void write_user_list(const TempDir& dir, const std::vector<std::pair<float, float>>& rows) {
  // Uses the same file name as the other kind of table, so -ui is all that tells the program which
  // layout to expect. Without a srcid column, detections are numbered by row.
  skyweave::synth::TarnTableSpec spec;
  spec.columns = {{"Global_X", 14, "real"}, {"Global_Y", 14, "real"}};
  for (const auto& r : rows) {
    spec.rows.push_back({std::to_string(r.first), std::to_string(r.second)});
  }
  skyweave::synth::write_tarn_table(dir, "detections.tbl", spec);
}

TEST_F(TilelinkMap, LayoutOfBothTableKinds) {
  const Grf grf;
  const float cx = static_cast<float>(grf.crpix1), cy = static_cast<float>(grf.crpix2);
  struct Case {
    const char* what;
    std::string pattern;  // frames of the list: n near the centre, a away
    bool final_newline;
    std::vector<Detection> rows;
    // When false, the tileid of the rows is not written and the map is expected to show tile 1.
    bool with_tileid;
    // When true, just x and y of the rows are used; their srcid and tileid of 0 do not reach the
    // table.
    bool user_list;
    std::string rows_text;
  };
  // In "aaaanaaana" the n stands at places 5 and 9, so a detection at the centre gives 17,3,2,5,9:
  // number, tile, count, frames. The point (100, 100) is 500.5 pixels from the centre on both axes
  // and still gets a row, with count 0. In the user list the third point repeats the first and
  // gets a row of its own.
  const std::vector<Case> cases = {
      {"srcid and tileid",
       "aaaanaaana",
       true,
       {{17, 3, cx, cy}, {18, 3, 100.0f, 100.0f}},
       true,
       false,
       "17,3,2,5,9\n18,3,0\n"},
      {"no tileid column", "aaaanaaana", true, {{17, 3, cx, cy}}, false, false, "17,1,2,5,9\n"},
      {"an empty table", "aaaanaaana", true, {}, true, false, ""},
      {"a user list",
       "aaaanaaana",
       true,
       {{0, 0, cx, cy}, {0, 0, 100.0f, 100.0f}, {0, 0, cx, cy}},
       true,
       true,
       "1,1,2,5,9\n2,1,0\n3,1,2,5,9\n"},
      {"a list without its last newline", "aan", false, {{5, 2, cx, cy}}, true, false, "5,2,1,3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, so a map left by the case before cannot pass for this one's.
    TempDir dir;
    write_near_away(dir, grf, "images.lst", c.pattern, c.final_newline);
    std::vector<std::string> args = {"-i",       "images.lst", "-id",  "detections.tbl",
                                     "-odetmap", "map.txt",    "-grf", "grf.tbl"};
    if (c.user_list) {
      std::vector<std::pair<float, float>> points;
      for (const Detection& d : c.rows) points.push_back({d.x, d.y});
      write_user_list(dir, points);
      args.push_back("-ui");
    } else {
      write_detections(dir, "detections.tbl", c.rows, c.with_tileid);
    }
    const auto r = run_tilelink(dir, args);
    ASSERT_EQ(r.exit_status, 0) << r.output;
    // Compares the whole text, which also checks the last newline and that an empty table still
    // gives the header and column line.
    EXPECT_EQ(masked(file_text(dir.file("map.txt"))), kHeader + c.rows_text);
    EXPECT_NE(r.output.find(c.user_list ? "user input 1\n" : "user input 0\n"), std::string::npos);
  }
}

// 300 frames: the row is written whole however long it is, and starfit's
// map reader gives back the frames of every row.
TEST_F(TilelinkMap, ADetectionInThreeHundredFramesIsReadBackByStarfit) {
  const Grf grf;
  TempDir dir;
  write_near_away(dir, grf, "images.lst",
                  std::string(150, 'n') + "a" + std::string(149, 'n') + "n");
  const float cx = static_cast<float>(grf.crpix1), cy = static_cast<float>(grf.crpix2);
  write_detections(dir, "detections.tbl", {{1, 4, cx, cy}, {2, 4, 100.0f, 100.0f}, {3, 5, cx, cy}});
  const auto r = run_tilelink(
      dir, {"-i", "images.lst", "-id", "detections.tbl", "-odetmap", "map.txt", "-grf", "grf.tbl"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  std::vector<int> frames;
  for (int k = 1; k <= 301; ++k) {
    if (k != 151) frames.push_back(k);
  }
  const std::vector<std::vector<int>> expected = {frames, {}, frames};
  const std::vector<std::string> rows = map_rows(file_text(dir.file("map.txt")));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], map_row(1, 4, frames));
  // The row has 1100 characters: 792 digits of frame numbers with 300 commas before them, then
  // 1,4,300 and the newline. Fewer frames could bring it below the limit tested here.
  EXPECT_GT(rows[0].size(), 1040u);

  // Read back in process, as starfit's "tile_link" mode reads it.
  char const* descriptor[] = {"TilelinkFilename", "tlink", "SFTTLINK"};
  // The reader is used in a fixed order: the file name is set, then Open, then Read, and the rows
  // are asked for after that.
  starfit::MapFile map(descriptor, pixcore::kRequired);
  map.filename->set_value(dir.file("map.txt").c_str());
  ASSERT_EQ(map.Open("r"), 0);
  map.Read();
  EXPECT_EQ(map.map_kind, starfit::MapFile::kDetectionMap);
  // The second detection is in no frame, yet its row counts as useful and keeps its place, so line
  // numbers match the order of the detections.
  ASSERT_EQ(map.NumberUsefulLines(), 3);
  const int tiles[] = {4, 4, 5};
  for (int line = 0; line < 3; ++line) {
    int tile = 0, detection = 0, count = 0;
    // The tile comes before the detection in this call, the reverse of their order in the map row.
    // Tiles 4, 4, 5 against detections 1, 2, 3 would show a swap.
    ASSERT_EQ(map.GetNumbers(line, &tile, &detection, &count), 0);
    EXPECT_EQ(detection, line + 1);
    EXPECT_EQ(tile, tiles[line]);
    ASSERT_EQ(count, static_cast<int>(expected[line].size()));
    // The spare element keeps the buffer from being empty for the second row, where count is 0. It
    // is cut off again before the comparison.
    std::vector<int> read(static_cast<size_t>(count) + 1, -1);
    EXPECT_EQ(map.GetImageNumbers(line, read.data(), count), count);
    read.resize(static_cast<size_t>(count));
    for (int& k : read) ++k;  // the reader holds them 0-based
    EXPECT_EQ(read, expected[line]);
  }
  map.Close();
}

TEST_F(TilelinkMap, UsageAndUnknownArguments) {
  // Calls run_program directly because run_tilelink would add -a, and the usage text is wanted
  // from a run without arguments.
  const auto usage = skyweave::testing::run_program("tilelink", {});
  EXPECT_NE(usage.output.find("Usage: tilelink\n"
                              "       -n <input_namelist_fname> (Optional)\n"
                              "       -i ImageListName (Namelist or required)\n"
                              "       -id InDetectList (Namelist or required)\n"
                              "       -odetmap OutTilelinkFilename (Namelist or required)\n"
                              "       -grf GRF_Filename (Required if )\n"
                              "       -ui User_Input (Required if user input table )\n"
                              "       -edge N_Edge (Optional, default is 0)\n"
                              "       -refpoint Use_Refine_Pointing (Optional)\n"
                              "       -log Log_Filename (Optional)\n"
                              "       -a Ancillary_File_Path (Optional)\n"
                              "       -d  (prints debug statements) \n"
                              "       -v  (verbose output)          \n"
                              "       -vv (superverbose output)\n\n"),
            std::string::npos)
      << usage.output;
  // Mixes one unknown flag with known ones, so the checks below show that -zz is reported and that
  // -vv and -refpoint are not. The exit status is left unchecked.
  const auto unknown = skyweave::testing::run_program(
      "tilelink", {"-zz", "-vv", "-refpoint", "-ui", "-i", "none.lst"});
  EXPECT_NE(unknown.output.find("argument on the command line \"-zz\" is not known\n"),
            std::string::npos);
  EXPECT_EQ(unknown.output.find("\"-vv\" is not known"), std::string::npos);
  EXPECT_EQ(unknown.output.find("\"-refpoint\" is not known"), std::string::npos);
}

}  // namespace
