// The column-header search of the tile and detection maps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "starfit/descriptors.h"
#include "starfit/map_file.h"
#include "starfit/tests/starfit_test_support.h"
#include "tests/synth/text_files.h"

namespace {

using starfit::MapFile;

class MapHeader : public starfit_test::StarfitTest {
 protected:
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
    run_with({"TileMapFilename = " + map(c.text)});
    MapFile file(starfit::TileMapLabel, pixcore::kRequired);
    file.Parse();
    ASSERT_EQ(file.Open("r"), 0);
    file.Read();
    EXPECT_EQ(file.map_kind, c.kind);
    EXPECT_EQ(file.header_lines, c.header_lines);
  }
}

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
      starfit_test::fatal_pattern("ERROR: STARFIT: unknown format of the map file  in " + path + "\n",
                                  0x200059));
}

}  // namespace
