// The column-header search of the tile and detection maps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "starfit/descriptors.h"
#include "starfit/map_file.h"
#include "starfit/status_codes.h"
#include "starfit/tests/starfit_test_support.h"
#include "synth/text_files.h"

namespace {

using starfit::MapFile;

// Fixture for the header search. Each test writes its map as a real file, names it through the run
// parameters and then calls Parse, Open and Read in that order, since Read works on the stream
// that Open leaves behind.
class MapHeader : public starfit_test::StarfitTest {
 protected:
  // Writes to one fixed name, so a second call in a test replaces the text of the first. Finish
  // with a map before asking for the next one, or read through a stream that is already open with
  // care.
  std::string map(const std::string& text) {
    skyweave::synth::write_text_file(dir.file("map.csv"), text);
    return dir.file("map.csv");
  }
};

TEST_F(MapHeader, FindsTheColumnHeaderLine) {
  struct Case {
    const char* name;
    std::string text;
    int kind, header_lines;
  };
  const std::vector<Case> cases = {
      {"detection map after title, date and parameters",
       "Tilelink detection map\nSat Dec 26 2026\n TileMapFilename = t.csv\n"
       "Detection#,Tile#,#Images,Image_indices\n1,1,2,1,2\n",
       MapFile::kDetectionMap, 4},
      {"tile map", "Tile#,#Images,Image_indices\n1,2,1,2\n2,1,3\n", MapFile::kTileMap, 1},
      {"lines that only resemble a header are skipped",
       "Tiles#,x\nDetection #,y\n# Tile\nTile\n1,1,1\n", MapFile::kTileMap, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // map() runs while the argument is built, so the file exists before the parameters that name
    // it are read.
    run_with({"TileMapFilename = " + map(c.text)});
    MapFile file(starfit::TileMapLabel, pixcore::kRequired);
    file.Parse();
    ASSERT_EQ(file.Open("r"), 0);
    file.Read();
    EXPECT_EQ(file.map_kind, c.kind);
    EXPECT_EQ(file.header_lines, c.header_lines);
  }
}

// The same headerless file is read under both option kinds: an optional map keeps kUnknown and
// returns, a required one exits with 0x59.
TEST_F(MapHeader, AMapWithoutHeaderIsReported) {
  const std::string path = map("1,1,2,1,2\n2,1,1,3\n");
  run_with({"TilelinkFilename = " + path});
  // Optional: no kind, and the run goes on.
  MapFile optional(starfit::TilelinkLabel, pixcore::kOptionalQuiet);
  optional.Parse();
  ASSERT_EQ(optional.Open("r"), 0);
  optional.Read();
  EXPECT_EQ(optional.map_kind, MapFile::kUnknown);
  // Not named, or not open: nothing is read.
  run_with({});
  // With the parameter gone, Read is called without any Open. It has to return and leave the kind
  // unknown, not touch a stream that does not exist.
  MapFile unnamed(starfit::TilelinkLabel, pixcore::kOptionalQuiet);
  unnamed.Parse();
  unnamed.Read();
  EXPECT_EQ(unnamed.map_kind, MapFile::kUnknown);
  // Required: the run ends.
  EXPECT_EXIT(
      {
        run_with({"TilelinkFilename = " + path});
        MapFile required(starfit::TilelinkLabel, pixcore::kRequired);
        required.Parse();
        required.Open("r");
        std::fflush(stdout);
        dup2(2, 1);
        required.Read();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0x59),
      starfit_test::fatal_pattern(
          "ERROR: STARFIT: unknown format of the map file  in " + path + "\n", 0x200059));
}

// The data lines: leading numbers, frame numbers (0-based, each once),
// counts that disagree with the numbers, and frame numbers out of range.
class MapLines : public MapHeader {
 protected:
  // An optional detection or tile map holding `data` after its header.
  void Load(MapFile& file, bool detections, const std::string& data) {
    // The two headers differ in length, three lines against one, so the tests also show that line
    // index 0 means the first data line and not a fixed line of the file.
    const std::string header =
        detections ? "Detection map\n Image_List = a.lst\nDetection#,Tile#,#Images,Image_indices\n"
                   : "Tile#,#Images,Image_indices\n";
    run_with({"TilelinkFilename = " + map(header + data)});
    file.Parse();
    // ASSERT_EQ needs a function that returns void, so the map is filled through a reference. A
    // failure here leaves Load but not the test that called it.
    ASSERT_EQ(file.Open("r"), 0);
    file.Read();
    // Sets the upper limit of the frame check: with 5 images the map may hold numbers 1 to 5,
    // which come out as 0 to 4. The cases using 6 or 9 as a bad frame depend on this value.
    file.image_count = 5;
  }
};

TEST_F(MapLines, NumbersOfEveryKindOfLine) {
  struct Case {
    const char* name;
    bool detections;
    std::string line;
    int status;               // of GetImageNumbers
    std::vector<int> frames;  // 0-based, when the line is good
  };
  // A detection line starts with id, tile and count, a tile line with tile and count. So
  // "17,3,2,5,2" has count 2 and frames 5 and 2, giving {4, 1} in line order, while "2,3,1,2,3"
  // has count 3 and gives {0, 1, 2}. In the overlong case the text before the blanks is a good
  // tile line, so its length alone gets it refused.
  const std::vector<Case> cases = {
      {"detection line", true, "17,3,2,5,2", 0, {4, 1}},
      {"tile line", false, "2,3,1,2,3", 0, {0, 1, 2}},
      {"empty tile: count 0 and a single 0", false, "4,0,0", 0, {}},
      {"more numbers than the count: the count used", true, "1,1,1,3,4", 0, {2}},
      {"a duplicate inside a line is held once", true, "1,1,3,2,4,2", 0, {1, 3}},
      {"fewer numbers than the count", true, "1,1,4,10,11,12", starfit::code::kMapLine, {}},
      {"count above what the line can hold", true, "1,1,3,2", starfit::code::kMapLine, {}},
      {"frame 0", true, "1,1,2,0,1", starfit::code::kMapLine, {}},
      {"frame beyond the image list", true, "1,1,2,1,6", starfit::code::kMapLine, {}},
      {"too few leading numbers", true, "1,1", starfit::code::kMapLine, {}},
      {"blanks around the numbers and a plus sign", true, " 1, +1,\t2,  3 , 2", 0, {2, 1}},
      {"a negative frame", true, "1,1,1,-3", starfit::code::kMapLine, {}},
      {"a frame beyond the range of long",
       true,
       "1,1,1,99999999999999999999",
       starfit::code::kMapLine,
       {}},
      {"a line longer than the map reader takes",
       false,
       "1,1,1" + std::string(MapFile::kMaxMapLine, ' '),
       starfit::code::kMapLine,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapFile file(starfit::TilelinkLabel, pixcore::kOptionalQuiet);
    Load(file, c.detections, c.line + "\n");
    // Eight cells but a limit of 6 in the call, so cell 6 is a guard. The filler -7 cannot be
    // mistaken for a frame, as frame indices start at 0.
    std::vector<int> frames(8, -7);
    int filled = 0;
    // With `filled` given, the return value is a status and the number of frames held goes to
    // `filled`, which must start at 0 for a fresh list.
    EXPECT_EQ(file.GetImageNumbers(0, frames.data(), 6, &filled), c.status);
    if (c.status == 0) {
      EXPECT_EQ(std::vector<int>(frames.begin(), frames.begin() + filled), c.frames);
    }
    EXPECT_EQ(frames[6], -7);  // never past what the line may fill
  }
}

TEST_F(MapLines, LeadingNumbersCountsAndUnionOfLines) {
  MapFile file(starfit::TilelinkLabel, pixcore::kOptionalQuiet);
  Load(file, true, "7,2,2,1,3\n8,2,3,3,4,5\n9,4,0\n");
  // Three data lines; the one with an empty set, "9,4,0", counts as well.
  EXPECT_EQ(file.NumberUsefulLines(), 3);
  int tile = 0, detection = 0, count = 0;
  // Index 1 is "8,2,3,3,4,5": detection 8, tile 2, count 3. The outputs come as tile, detection,
  // count, not in the order of the columns.
  ASSERT_EQ(file.GetNumbers(1, &tile, &detection, &count), 0);
  EXPECT_EQ(tile, 2);
  EXPECT_EQ(detection, 8);
  EXPECT_EQ(count, 3);
  int most = 0;
  EXPECT_EQ(file.FindMaxNImages(&most), 3);
  EXPECT_EQ(most, 3);
  // A blend's union: frame 3 (index 2) shared by both lines is held once.
  std::vector<int> frames(5, -1);
  int filled = 0;
  ASSERT_EQ(file.GetImageNumbers(0, frames.data(), 2, &filled), 0);
  ASSERT_EQ(file.GetImageNumbers(1, frames.data(), 3, &filled), 0);
  EXPECT_EQ(std::vector<int>(frames.begin(), frames.begin() + filled),
            (std::vector<int>{0, 2, 3, 4}));
  EXPECT_EQ(file.GetNumbers(3, nullptr, nullptr, &count), starfit::code::kMapLine);  // no such line
  // Without `filled` the call returns the number of frames held, so 0 here means an empty set and
  // not a status.
  EXPECT_EQ(file.GetImageNumbers(2, frames.data(), 0), 0);
}

TEST_F(MapLines, ADetectionIdThatDiffersFromTheRowFindsItsFirstLine) {
  MapFile file(starfit::TilelinkLabel, pixcore::kOptionalQuiet);
  Load(file, true, "7,2,1,1\n9,2,1,2\n9,3,1,3\n");
  EXPECT_EQ(file.LocateLine(0, 7), 0);
  EXPECT_EQ(file.LocateLine(0, 9), 1);  // the first line holding id 9
  EXPECT_EQ(file.LocateLine(2, 9), 2);  // the row's own line when it holds the id
  EXPECT_EQ(file.LocateLine(1, 8), -1);
  MapFile tiles(starfit::TilelinkLabel, pixcore::kOptionalQuiet);
  Load(tiles, false, "1,1,1\n3,1,2\n");
  EXPECT_EQ(tiles.LocateLine(1, 3), 1);
  EXPECT_EQ(tiles.LocateLine(1, 1), 0);
  const std::string path = map("Detection#,Tile#\n7,2,1,1\n");
  // An exit test matches the child's stderr, so stdout is flushed and then pointed at it before
  // the call under test. The exit(0) is reached if LocateLine returns, and then the expected code
  // 0x5E fails the test.
  EXPECT_EXIT(
      {
        run_with({"TilelinkFilename = " + path});
        MapFile required(starfit::TilelinkLabel, pixcore::kRequired);
        required.Parse();
        required.Open("r");
        required.Read();
        std::fflush(stdout);
        dup2(2, 1);
        required.LocateLine(0, 8);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0x5E),
      "cannot match det_id from the detection list with the map,det_id= 8");
}

TEST_F(MapLines, LongLinesAreReadWhole) {
  // 2000 frame numbers: far beyond a class-library line, within a map line.
  std::string line = "1,2000";
  // Cycles through 1 to 5, each within image_count. At two characters per number the line comes to
  // about 4000 characters.
  for (int i = 0; i < 2000; ++i) line += "," + std::to_string(i % 5 + 1);
  MapFile file(starfit::TilelinkLabel, pixcore::kOptionalQuiet);
  Load(file, false, line + "\n");
  std::vector<int> frames(2000, -1);
  EXPECT_EQ(file.GetImageNumbers(0, frames.data(), 2000), 5);  // five frames, each once
  int most = 0;
  // The maximum is taken from the count written in the line, 2000, not from the 5 distinct frames.
  // That makes it an upper bound, suited to sizing a buffer before the frames are read.
  EXPECT_EQ(file.FindMaxNImages(&most), 2000);
}

// The whole-map check reads the lines in one pass: it must accept and
// refuse exactly what reading every line by number accepts and refuses,
// and numbered reads after it (and between them) give the lines' own
// numbers.
TEST_F(MapLines, CheckingEveryLineAgreesWithReadingThemByNumber) {
  // The detection ids run 1, 2, 3, 4 so that line l holds id l + 1; the numbered reads below rely
  // on it. New lines added to this text must go on with the same numbering.
  const std::string good = "1,1,2,1,2\n2,1,3,3,4,5\r\n3,2,0\n4,2,1,5\n";
  struct Case {
    const char* name;
    std::string data;
    bool accepted;
  };
  // The refused cases put the bad line in the middle or at the end, so a pass that stopped early
  // would accept them. For example "2,1,1,9" asks for frame 9 of 5, and "5,1,3,1,2" promises three
  // frames and gives two.
  const std::vector<Case> cases = {
      {"good lines, a CR-LF line, an empty set", good, true},
      {"an unterminated last line", good + "5,1,1,2", true},
      {"a bad frame number in the middle", "1,1,1,1\n2,1,1,9\n3,1,1,2\n", false},
      {"fewer numbers than the count on the last line", good + "5,1,3,1,2\n", false},
      {"a line longer than the map reader takes",
       "1,1,1,1\n2,1,1" + std::string(MapFile::kMaxMapLine, ' ') + "\n3,1,1,1\n", false},
      {"too few leading numbers", good + "6,1\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapFile by_number(starfit::TilelinkLabel, pixcore::kOptionalQuiet);
    Load(by_number, true, c.data);
    bool every_line = true;
    // The reference answer: read line by line, stopping at the first refusal. Without `filled` a
    // good line returns its number of frames, 0 for an empty set, so success is tested as >= 0.
    for (int l = 0; l < by_number.NumberUsefulLines() && every_line; ++l) {
      int tile = 0, detection = 0, count = 0;
      std::vector<int> frames(8);
      every_line = by_number.GetNumbers(l, &tile, &detection, &count) == 0 &&
                   by_number.GetImageNumbers(l, frames.data(), count) >= 0;
    }
    EXPECT_EQ(every_line, c.accepted);
    MapFile checked(starfit::TilelinkLabel, pixcore::kOptionalQuiet);
    Load(checked, true, c.data);
    EXPECT_EQ(checked.CheckAllLines(), c.accepted);
    if (!c.accepted) continue;
    // Numbered reads after the pass: the first line, the one it ended on,
    // backwards, the same line twice.
    const int last = checked.NumberUsefulLines() - 1;
    // The order mixes a rewind, a jump forward, a step back and a repeat, since the pass has moved
    // the stream that these reads share. Index 3 needs at least four lines, which the accepted
    // cases have.
    for (int l : {0, last, 3, 1, 1, 2}) {
      int tile = 0, detection = 0, count = 0;
      ASSERT_EQ(checked.GetNumbers(l, &tile, &detection, &count), 0);
      EXPECT_EQ(detection, l + 1);
      std::vector<int> frames(8, -1);
      // Equality with the written count holds because no accepted line repeats a frame; a
      // duplicate in the data would make the return value smaller.
      EXPECT_EQ(checked.GetImageNumbers(l, frames.data(), 8), count);
    }
    EXPECT_TRUE(checked.CheckAllLines());  // again, from wherever the stream stands
  }
}

TEST_F(MapLines, AMapOfUnknownKindOrABadFrameEndsARequiredMap) {
  MapFile unknown(starfit::TilelinkLabel, pixcore::kOptionalQuiet);
  // The text has data but no header, so the kind stays unknown. Numbered reads then give
  // kMapFormat, not kMapLine: without a kind it is not settled which leading columns a line has.
  run_with({"TilelinkFilename = " + map("1,1,1,1\n")});
  unknown.Parse();
  ASSERT_EQ(unknown.Open("r"), 0);
  unknown.Read();
  int count = 0;
  EXPECT_EQ(unknown.GetNumbers(0, nullptr, nullptr, &count), starfit::code::kMapFormat);
  EXPECT_EQ(unknown.FindMaxNImages(&count), -1);
  // Two column names are enough for a detection header. Frame 0 is used because it is out of range
  // for an image list of any length, and this block sets no image_count.
  const std::string path = map("Detection#,Tile#\n1,1,1,0\n");
  EXPECT_EXIT(
      {
        run_with({"TilelinkFilename = " + path});
        MapFile required(starfit::TilelinkLabel, pixcore::kRequired);
        required.Parse();
        required.Open("r");
        required.Read();
        std::fflush(stdout);
        dup2(2, 1);
        int frames[1];
        required.GetImageNumbers(0, frames, 1);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0x5E),
      starfit_test::fatal_pattern(
          "ERROR: STARFIT: frame number out of range in the map  in " + path + "\n", 0x20005E));
}

}  // namespace
