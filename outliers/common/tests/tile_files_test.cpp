// Tile table, tile map and tile names: the fixed layout byte for byte, the
// widened name column read back whole, and the map lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outliers/common/tile_files.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/tables/tarn_readback.h"

namespace {

using skyweave::synth::TempDir;

// Compares the text the tile-file writers return with exact strings, so that one shifted blank in
// a column fails a test. Tables with long names are also written to a temporary directory and
// parsed again, which checks the cells as a reader sees them. The GRF copy runs on a real file and
// on a missing one, with stdout captured for the error line. The keyword lines below stand for
// such a copy and carry their own line ends, because the table header appends to them directly.
const std::string kGrfLines = "\\real CRVAL1 = 150.0\n\\int NAXIS1 = 1000\n";

TEST(TileFiles, TableLayoutWhenEveryNameFits) {
  // Numbers 1 and 3 against a count of 3: NumTiles comes from its own argument, not from the rows,
  // so a tile without a row leaves a gap in the ids.
  const std::vector<TileTableRow> rows = {{1, 333, 600, 0, 0, "out/m1_Tile_001_Image.fits"},
                                          {3, 334, 600, 666, 0, "out/m1_Tile_003_Image.fits"}};
  const std::string expected =
      kGrfLines +
      "\\char OUTPUT_DIR = out/\n"
      "\\int NumTiles = 3\n"
      "|Tile_id|ImageX|ImageY| OffsetX | OffsetY |                              filename"
      "                                  |\n"
      "| int   | int  |  int |   int   |    int  |                                char"
      "                                    |\n"
      "       1    333    600         0         0  m1_Tile_001_Image.fits\n"
      "       3    334    600       666         0  m1_Tile_003_Image.fits\n";
  EXPECT_EQ(tile_table_text(kGrfLines, "out/", 3, rows), expected);
  // With no rows the longest name is 0, so the name column keeps its least width.
  const std::string bare = tile_table_text(kGrfLines, "", 1, {});
  EXPECT_EQ(bare.find("OUTPUT_DIR"), std::string::npos);
  for (const std::string& line : skyweave::synth::masked_date_lines(bare)) {
    if (line[0] != '|') continue;
    // Bar 42 ends the first 43 characters, 72 more hold the name column and the last bar makes
    // 116. Rows start the name at column 44, which leaves 44 to 114, 71 characters.
    ASSERT_EQ(line.size(), 116u);
    for (std::size_t bar : {0, 8, 15, 22, 32, 42, 115}) EXPECT_EQ(line[bar], '|') << line;
  }
}

// Names of 71 characters fit; longer ones widen the column, and every name
// reads back whole with the suite's table reader.
TEST(TileFiles, LongNamesWidenTheNameColumn) {
  // 71 is the last length that fits, 72 the first that widens, by one; 140 widens by 69, to 185
  // characters.
  for (std::size_t length : {71u, 72u, 140u}) {
    TempDir dir;
    // The fixed ending has 20 characters, so base has exactly `length` of them.
    const std::string base = std::string(length - 20, 'n') + "_Tile_001_Image.fits";
    const std::vector<TileTableRow> rows = {{1, 10, 20, 0, 0, "dir/" + base},
                                            {2, 11, 20, 10, 0, "dir/x.fits"}};
    const std::string text = tile_table_text(kGrfLines, "dir/", 2, rows);
    const std::string path = dir.file("tiles.tbl");
    skyweave::synth::write_text_file(path, text);
    const auto back = skyweave::testing::read_int_rows(path, 5);
    ASSERT_EQ(back.texts.size(), 2u) << length;
    EXPECT_EQ(back.texts[0], base) << length;
    EXPECT_EQ(back.texts[1], "x.fits");
    // Index 3 is the x offset, the fourth of the five integer columns before the name.
    EXPECT_EQ(back.rows[1][3], 10);
    const std::size_t bar_line = text.find("|Tile_id");
    const std::size_t width = text.find('\n', bar_line) - bar_line;
    EXPECT_EQ(width, length <= 71 ? 116u : 116u + length - 71) << length;
  }
}

TEST(TileFiles, NamesAndMapLines) {
  EXPECT_EQ(tile_file_name("out/m1", 1, "_Image"), "out/m1_Tile_001_Image.fits");
  // Three digits are a minimum, so 1000 keeps all four.
  EXPECT_EQ(tile_file_name("m1", 1000, "_Cov"), "m1_Tile_1000_Cov.fits");
  EXPECT_EQ(tile_file_name("m1", 12, ""), "m1_Tile_012.fits");
  EXPECT_EQ(tile_map_line(1, {1, 3}), "1,2,1,3\n");
  EXPECT_EQ(tile_map_line(2, {}), "2,0,0\n");
  const std::string header = tile_map_header("Tesssummer", 5.0, "grf.tbl");
  const auto lines = skyweave::synth::masked_date_lines(header);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Tesssummer Version 5.0");
  EXPECT_EQ(lines[1].rfind("CreationDateTime = ", 0), 0u);
  // 19 characters of keyword and 24 of date; only the length is checked, since the time differs
  // from run to run.
  EXPECT_EQ(lines[1].size(), 19u + 24u);
  EXPECT_EQ(lines[2], "GRF_file = grf.tbl");
  EXPECT_EQ(lines[3], "Tile#,#Images,Image_indices");
}

// Every keyword line of the GRF table is copied whole, however long.
TEST(TileFiles, GrfLinesCopiedWhole) {
  TempDir dir;
  const std::string long_line = "\\char NOTE = " + std::string(150, 'z');
  // The column rows and the data row after the keywords must not reach the copy.
  skyweave::synth::write_text_file(dir.file("grf.tbl"),
                                   "\\real CRVAL1 = 150\n" + long_line + "\n|a|\n|i|\n 1\n");
  std::string lines;
  ModuleStatus status;
  ASSERT_TRUE(tile_grf_lines(dir.file("grf.tbl").c_str(), 0x11, &lines, &status));
  EXPECT_EQ(lines, "\\real CRVAL1 = 150\n" + long_line + "\n");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(tile_grf_lines(dir.file("none.tbl").c_str(), 0x11, &lines, &status));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error in opening GRF Input Table File " + dir.file("none.tbl") + "\n");
  // Function 0x11 in the upper half and message 0x11 in the lower give 0x110011.
  EXPECT_EQ(status.code, 0x110011);
}

}  // namespace
