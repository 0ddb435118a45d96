// starfit end to end on a field of 40 isolated stars in 4 dithered TAN-SIP
// frames: fluxes and positions against the truth, the off-frame
// detection, a blend, user mode and the output detection map; the same
// rows from the detection-map and tile-map modes; bad data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "starfit/tests/starfit_road.h"
#include "synth/fits_readback.h"
#include "synth/starfit_field.h"
#include "synth/tarn_tables.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"
#include "tests/support/tables/tarn_readback.h"

namespace {

using skyweave::synth::DetectionRow;
using skyweave::synth::NamelistItems;
using skyweave::testing::ProgramResult;

const std::string kAncillary = SKYWEAVE_ANCILLARY_DIR;

// Point-source table rows by column name, read as the road test reads them.
using starfit_road::read_rows;
using starfit_road::Row;

// Replaces the value of `key`.
void set_item(NamelistItems& items, const std::string& key, const std::string& value) {
  for (auto& item : items) {
    if (item.first == key) item.second = value;
  }
}

class StarfitField : public ::testing::Test {
 protected:
  void SetUp() override {
    field = skyweave::synth::write_starfit_field(dir, spec);
    ASSERT_EQ(field.stars.size(), 40u);
  }

  NamelistItems items(const std::string& detections, const std::string& out) const {
    return {{"ImageListName", field.image_list},
            {"SigmaFilenameList", field.sigma_list},
            {"InDetectList", detections},
            {"OutExtractList", out},
            {"InputType", "image_list"},
            {"PRF_Map", field.prf_map},
            {"PRF_ResampleX_Factor", "10"},
            {"PRF_ResampleY_Factor", "10"},
            {"Ancillary_File_Path", kAncillary},
            {"GRF_Filename", field.grf_path},
            {"Fitting_Area_X", "7"},
            {"Fitting_Area_Y", "7"}};
  }

  ProgramResult run(const NamelistItems& namelist, const std::vector<std::string>& words = {}) {
    skyweave::synth::write_text_file(dir.file("starfit.nl"),
                                     skyweave::synth::class_namelist("STARFIT", namelist));
    std::vector<std::string> args = {"-n", dir.file("starfit.nl")};
    args.insert(args.end(), words.begin(), words.end());
    return skyweave::testing::run_program("starfit", args, dir.path());
  }

  skyweave::synth::TempDir dir;
  skyweave::synth::StarfitFieldSpec spec;
  skyweave::synth::StarfitField field;
};

TEST_F(StarfitField, ImageListFitsEveryStar) {
  const std::string detections = skyweave::synth::write_detection_table(
      dir, "det.tbl", skyweave::synth::field_detections(field));
  const ProgramResult r = run(items(detections, dir.file("out.tbl")));
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const std::vector<Row> rows = read_rows(dir.file("out.tbl"));
  ASSERT_EQ(rows.size(), field.stars.size());
  std::vector<double> ratios;
  double mean_dx = 0.0, mean_dy = 0.0;
  for (const Row& row : rows) {
    const skyweave::synth::FieldStar& s = field.stars[static_cast<size_t>(row.i("srcid") - 1)];
    SCOPED_TRACE("srcid " + row.cells.at("srcid"));
    EXPECT_GT(row.i("status"), 0);
    ratios.push_back(row.d("flux") / s.flux);
    EXPECT_LT(std::fabs(row.d("flux") - s.flux), 5 * row.d("delta_flux"));
    EXPECT_LT(std::fabs(row.d("x") - s.grf_x), 5 * row.d("delta_x"));
    EXPECT_LT(std::fabs(row.d("y") - s.grf_y), 5 * row.d("delta_y"));
    mean_dx += (row.d("x") - s.grf_x) / rows.size();
    mean_dy += (row.d("y") - s.grf_y) / rows.size();
  }
  std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
  EXPECT_NEAR(ratios[ratios.size() / 2], 1.0, 0.003);
  std::printf("median flux ratio %.5f, mean offsets %.4f %.4f px\n", ratios[ratios.size() / 2],
              mean_dx, mean_dy);
  EXPECT_LT(std::fabs(mean_dx), 0.01);
  EXPECT_LT(std::fabs(mean_dy), 0.01);
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The field's detections with the first two stars as one blend and a last
// detection that no frame holds.
std::vector<DetectionRow> blend_and_off_frame(const skyweave::synth::StarfitField& field) {
  std::vector<DetectionRow> rows = skyweave::synth::field_detections(field);
  for (DetectionRow& r : rows) r.blendid = r.blend_size = 0;
  rows[0].blendid = rows[1].blendid = 1;
  rows[0].blend_size = rows[1].blend_size = 2;
  DetectionRow off;
  off.srcid = static_cast<int>(rows.size()) + 1;
  off.x = off.y = 5.0;
  off.blendid = off.blend_size = 0;
  rows.push_back(off);
  return rows;
}

TEST_F(StarfitField, BlendOffFrameDetectionAndTheOutputDetectionMap) {
  const std::string detections =
      skyweave::synth::write_detection_table(dir, "det.tbl", blend_and_off_frame(field));
  NamelistItems namelist = items(detections, dir.file("out.tbl"));
  namelist.push_back({"OutTilelinkFilename", dir.file("out.map")});
  namelist.push_back({"N_Edge", "2"});
  const ProgramResult r = run(namelist);
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const std::vector<Row> rows = read_rows(dir.file("out.tbl"));
  ASSERT_EQ(rows.size(), field.stars.size() + 1);
  // The blend: both members fitted together, passively deblended.
  for (int member : {0, 1}) {
    const Row& row = rows[static_cast<size_t>(member)];
    EXPECT_EQ(row.i("srcid"), member + 1);
    EXPECT_TRUE(row.cells.at("deblend") == "P" || row.cells.at("deblend") == "PO")
        << row.cells.at("deblend");
    EXPECT_NEAR(row.d("flux") / field.stars[static_cast<size_t>(member)].flux, 1.0, 0.02);
  }
  // The detection no frame holds: its failed row, the warning and the count.
  const Row& off = rows.back();
  EXPECT_EQ(off.i("srcid"), static_cast<int>(field.stars.size()) + 1);
  EXPECT_EQ(off.i("status"), 0);
  EXPECT_NEAR(off.d("flux"), -9.99, 1e-6);
  EXPECT_TRUE(contains(r.output,
                       "WARNING: there are no images left to fit for detection # 41\n"
                       "with the pixel coordinates: 5.000000 5.000000\n"))
      << r.output;
  EXPECT_TRUE(contains(r.output, "Number of detections with no images left to fit = 1"))
      << r.output;

  // The output detection map: the echo, the header line, one line per
  // fitted member (the blend's two with BlendSize 2), none for the last.
  const std::vector<std::string> lines =
      skyweave::synth::masked_date_lines(skyweave::synth::read_text_file(dir.file("out.map")));
  ASSERT_EQ(lines.size(), 3 + field.stars.size());
  EXPECT_EQ(lines[0], " ImageListName = " + field.image_list);
  EXPECT_EQ(lines[1], " N_Edge = 2");
  EXPECT_EQ(lines[2], "Detection#,BlendSize,DetectionX,DetectionY,Tile#,#Images,Image_indices");
  EXPECT_EQ(lines[3].rfind("1,2,", 0), 0u) << lines[3];
  EXPECT_EQ(lines[4].rfind("2,2,", 0), 0u) << lines[4];
  EXPECT_EQ(lines[5].rfind("3,1,", 0), 0u) << lines[5];
  for (size_t i = 3; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].substr(lines[i].size() - 10), ",4,1,2,3,4") << lines[i];
  }
}

TEST_F(StarfitField, UserModeFitsEveryHeadWithItsNeighbour) {
  // Two positions 1" apart (1 GRF pixel) near the first star.
  const skyweave::synth::FieldStar& s = field.stars[0];
  double ra2 = 0.0, dec2 = 0.0;
  skyweave::synth::field_grf_to_sky(field, s.grf_x + 1.0, s.grf_y, &ra2, &dec2);
  skyweave::synth::TarnTableSpec list;
  list.columns = {
      {"ra", 14, "double"}, {"dec", 14, "double"}, {"x", 10, "real"}, {"y", 10, "real"}};
  char cells[4][32];
  auto row = [&](double ra, double dec, double x, double y) {
    std::snprintf(cells[0], 32, "%.8f", ra);
    std::snprintf(cells[1], 32, "%.8f", dec);
    std::snprintf(cells[2], 32, "%.4f", x);
    std::snprintf(cells[3], 32, "%.4f", y);
    list.rows.emplace_back(std::vector<std::string>{cells[0], cells[1], cells[2], cells[3]});
  };
  row(s.ra, s.dec, s.grf_x, s.grf_y);
  row(ra2, dec2, s.grf_x + 1.0, s.grf_y);
  const std::string path = skyweave::synth::write_tarn_table(dir, "user.tbl", list);
  NamelistItems namelist = items(path, dir.file("out.tbl"));
  namelist.push_back({"Angular_Distance", "2"});
  const ProgramResult r = run(namelist, {"-ui"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const std::vector<Row> rows = read_rows(dir.file("out.tbl"));
  ASSERT_EQ(rows.size(), 2u) << r.output;
  EXPECT_EQ(rows[0].i("detid"), 1);
  EXPECT_EQ(rows[1].i("detid"), 2);
  for (const Row& row : rows) EXPECT_EQ(row.i("N_PS"), 2) << row.cells.at("N_PS");
  // "tile_link": each group reads its members' map lines (ids row + 1).
  skyweave::synth::write_text_file(dir.file("user.map"),
                                   "Detection#,Tile#,#Images,Image_indices\n"
                                   "1,1,4,1,2,3,4\n2,1,4,1,2,3,4\n");
  NamelistItems linked = items(path, dir.file("linked.tbl"));
  linked.push_back({"Angular_Distance", "2"});
  linked.push_back({"TilelinkFilename", dir.file("user.map")});
  set_item(linked, "InputType", "tile_link");
  const ProgramResult l = run(linked, {"-ui"});
  ASSERT_EQ(l.exit_status, 0) << l.output;
  EXPECT_EQ(skyweave::testing::read_tarn_cells(dir.file("linked.tbl")).rows,
            skyweave::testing::read_tarn_cells(dir.file("out.tbl")).rows);
}

// The detection map of the field's detections: title lines, the column
// line, and per detection the frames (1-based, ascending) whose pixel
// holding it lies N_Edge inside, computed through libwcs.
std::string write_detection_map(const skyweave::synth::TempDir& dir,
                                const skyweave::synth::StarfitField& field,
                                const std::vector<DetectionRow>& rows, int edge) {
  std::string text =
      "a detection map written by the test\n2026-12-27\n"
      "Detection#,Tile#,#Images,Image_indices\n";
  for (const DetectionRow& r : rows) {
    const std::vector<int> frames = skyweave::synth::field_frames_containing(field, r.x, r.y, edge);
    text += std::to_string(r.srcid) + "," + std::to_string(r.tile >= 0 ? r.tile : 1) + "," +
            std::to_string(frames.size());
    for (int f : frames) text += "," + std::to_string(f + 1);
    text += "\n";
  }
  skyweave::synth::write_text_file(dir.file("det.map"), text);
  return dir.file("det.map");
}

TEST_F(StarfitField, DetectionMapAndTileMapModesGiveTheSameRows) {
  std::vector<DetectionRow> rows = skyweave::synth::field_detections(field);
  const std::string plain = skyweave::synth::write_detection_table(dir, "det.tbl", rows);
  // Two tiles, each touched by every frame: the first half of the rows in
  // tile 1, the rest in tile 2.
  for (DetectionRow& r : rows) r.tile = r.srcid <= 20 ? 1 : 2;
  const std::string tiled = skyweave::synth::write_detection_table(dir, "tiled.tbl", rows);
  const std::string map = write_detection_map(dir, field, rows, 2);
  skyweave::synth::write_text_file(
      dir.file("tile.map"), "a tile map\nTile#,#Images,Image_indices\n1,4,1,2,3,4\n2,4,4,3,2,1\n");
  auto table_of = [&](const std::string& detections, const NamelistItems& extra,
                      const std::string& name) {
    NamelistItems namelist = items(detections, dir.file(name));
    namelist.push_back({"N_Edge", "2"});
    namelist.insert(namelist.end(), extra.begin(), extra.end());
    const ProgramResult r = run(namelist);
    EXPECT_EQ(r.exit_status, 0) << name << r.output;
    return skyweave::testing::read_tarn_cells(dir.file(name)).rows;
  };
  const auto expected = table_of(plain, {}, "plain.tbl");
  ASSERT_EQ(expected.size(), field.stars.size());
  EXPECT_EQ(table_of(plain, {{"TilelinkFilename", map}}, "with_map.tbl"), expected);
  EXPECT_EQ(table_of(plain, {{"InputType", "tile_link"}, {"TilelinkFilename", map}}, "link.tbl"),
            expected);
  EXPECT_EQ(table_of(tiled, {{"InputType", "tile_map"}, {"TileMapFilename", dir.file("tile.map")}},
                     "tiles.tbl"),
            expected);
  // With the detection map too: tile 2's frames borrowed from the tile cache.
  EXPECT_EQ(table_of(tiled,
                     {{"InputType", "tile_map"},
                      {"TileMapFilename", dir.file("tile.map")},
                      {"TilelinkFilename", map}},
                     "tiles_map.tbl"),
            expected);
  // A second run writes the same table, the date excepted.
  const std::vector<std::string> first =
      skyweave::synth::masked_date_lines(skyweave::synth::read_text_file(dir.file("plain.tbl")));
  table_of(plain, {}, "plain.tbl");
  EXPECT_EQ(
      skyweave::synth::masked_date_lines(skyweave::synth::read_text_file(dir.file("plain.tbl"))),
      first);
}

// The marked pixels of a mask file, as (column, row) pairs.
std::vector<std::pair<int, int>> marked(const std::string& path, long nx) {
  const skyweave::synth::FitsImageData mask = skyweave::synth::read_fits_image(path);
  std::vector<std::pair<int, int>> out;
  for (size_t p = 0; p < mask.pixels.size(); ++p) {
    if (mask.pixels[p] != 0.0) out.emplace_back(static_cast<int>(p % nx), static_cast<int>(p / nx));
  }
  return out;
}

// The 49 marks of a 7 x 7 area whose centre lies within a pixel of star
// `star`'s true pixel in frame `f`.
void expect_area(const std::string& path, const skyweave::synth::FrameDescription& f, size_t star) {
  SCOPED_TRACE(path);
  const std::vector<std::pair<int, int>> marks = marked(path, f.nx);
  ASSERT_EQ(marks.size(), 49u);
  int x0 = marks[0].first, x1 = x0, y0 = marks[0].second, y1 = y0;
  for (const auto& [x, y] : marks) {
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  EXPECT_EQ(x1 - x0, 6);
  EXPECT_EQ(y1 - y0, 6);
  EXPECT_LE(std::fabs(x0 + 3 - std::floor(f.stars[star].x - 0.5)), 1.0);
  EXPECT_LE(std::fabs(y0 + 3 - std::floor(f.stars[star].y - 0.5)), 1.0);
}

class StarfitBadFrames : public StarfitField {
 protected:
  void SetUp() override {
    // A cosmic-ray-like spike under star 6 in frame 3; in frame 2 a spike
    // so bright under star 11 that no fit of it comes near.
    spec.edit = [](int k, skyweave::synth::FrameDescription& f) {
      if (k == 2) f.stars.push_back({f.stars[5].x + 0.4, f.stars[5].y, 3000.0, 0.3});
      if (k == 1) f.stars.push_back({f.stars[10].x, f.stars[10].y, 1e9, 0.3});
    };
    StarfitField::SetUp();
  }
};

TEST_F(StarfitBadFrames, OutlierFramesAreMappedAndMasked) {
  const std::string detections = skyweave::synth::write_detection_table(
      dir, "det.tbl", skyweave::synth::field_detections(field));
  std::vector<std::string> masks;
  for (int k = 1; k <= 4; ++k) masks.push_back(dir.file("bad" + std::to_string(k) + ".fits"));
  skyweave::synth::write_list_file(dir.file("bad.lst"), masks);
  NamelistItems namelist = items(detections, dir.file("out.tbl"));
  namelist.push_back({"Chi_Outlier_Threshold", "3"});
  namelist.push_back({"BadImages_Map", dir.file("bad.map")});
  namelist.push_back({"BadMask_List", dir.file("bad.lst")});
  const ProgramResult r = run(namelist);
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const std::string map = skyweave::synth::read_text_file(dir.file("bad.map"));
  EXPECT_TRUE(contains(map, "6,1,1,3\n")) << map;
  // Frame 3's mask marks star 6's 7 x 7 fitting area around the pixel of
  // its fitted position; frame 2's mask the area of star 11, whose fit
  // failed, at its recorded position.
  expect_area(masks[2], field.frames[2], 5);
  EXPECT_TRUE(contains(map, "11,1,1,2\n")) << map;
  expect_area(masks[1], field.frames[1], 10);
  // Frames without an outlier get no mask file.
  EXPECT_FALSE(std::filesystem::exists(masks[0]));
  EXPECT_FALSE(std::filesystem::exists(masks[3]));
  const std::vector<Row> rows = read_rows(dir.file("out.tbl"));
  EXPECT_NEAR(rows[10].d("chi2/dof"), -9.99, 1e-6);  // recorded as failed
  EXPECT_EQ(rows[5].i("badim"), 1);
}

TEST_F(StarfitField, ATileLinkRunOfManyDetectionsThatNoFrameAccepts) {
  // 5 x 10^4 detections outside every frame, each with its map line
  // naming all four frames: the frames are read once and kept, and every
  // detection reads one map line.
  constexpr int kDetections = 50000;
  std::vector<DetectionRow> rows(kDetections);
  std::string map = "Detection#,Tile#,#Images,Image_indices\n";
  for (int i = 0; i < kDetections; ++i) {
    rows[static_cast<size_t>(i)].srcid = i + 1;
    rows[static_cast<size_t>(i)].x = 400.0 + i % 200;
    rows[static_cast<size_t>(i)].y = 400.0 + i / 200;
    map += std::to_string(i + 1) + ",1,4,1,2,3,4\n";
  }
  skyweave::synth::write_text_file(dir.file("many.map"), map);
  const std::string detections = skyweave::synth::write_detection_table(dir, "many.tbl", rows);
  NamelistItems namelist = items(detections, dir.file("out.tbl"));
  set_item(namelist, "InputType", "tile_link");
  namelist.push_back({"TilelinkFilename", dir.file("many.map")});
  const ProgramResult r = run(namelist);
  ASSERT_EQ(r.exit_status, 0) << r.output.substr(0, 2000);
  EXPECT_TRUE(contains(r.output, "Number of detections with no images left to fit = 50000"));
  const skyweave::testing::TarnKeywords keywords =
      skyweave::testing::read_tarn_keywords(dir.file("out.tbl"));
  EXPECT_EQ(keywords.at("Total_PS_Number"), "50000");
  const size_t at = r.output.find("Processing time:");
  if (at != std::string::npos)
    std::printf("%s", r.output.substr(at, r.output.find('\n', at) - at + 1).c_str());
}

TEST_F(StarfitField, AnOptionalDetectionMapWithABadFrameNumberIsDropped) {
  const std::vector<DetectionRow> rows = skyweave::synth::field_detections(field);
  const std::string detections = skyweave::synth::write_detection_table(dir, "det.tbl", rows);
  std::string map = write_detection_map(dir, field, rows, 2);
  std::string text = skyweave::synth::read_text_file(map);
  text += "41,1,1,9\n";  // frame 9 of a 4-line image list
  skyweave::synth::write_text_file(map, text);
  NamelistItems plain = items(detections, dir.file("plain.tbl"));
  ASSERT_EQ(run(plain).exit_status, 0);
  NamelistItems with_map = items(detections, dir.file("mapped.tbl"));
  with_map.push_back({"TilelinkFilename", map});
  const ProgramResult r = run(with_map, {"-v"});
  ASSERT_EQ(r.exit_status, 0) << r.output.substr(0, 3000);
  EXPECT_TRUE(contains(r.output, "frame number out of range in the map"))
      << r.output.substr(0, 3000);
  // The run went on as without the map.
  EXPECT_EQ(skyweave::testing::read_tarn_cells(dir.file("mapped.tbl")).rows,
            skyweave::testing::read_tarn_cells(dir.file("plain.tbl")).rows);
}

TEST_F(StarfitField, ADetectionUsesAtMostMaxNImagesFrames) {
  // A negative margin leaves room for two of the four frames.
  const std::string detections = skyweave::synth::write_detection_table(
      dir, "det.tbl", skyweave::synth::field_detections(field));
  NamelistItems namelist = items(detections, dir.file("out.tbl"));
  namelist.push_back({"Marginal_Images_Number", "-2"});
  const ProgramResult r = run(namelist);
  ASSERT_EQ(r.exit_status, 0) << r.output.substr(0, 3000);
  EXPECT_TRUE(contains(r.output,
                       "maximum number of images 2 has been increased by 2 images\n"
                       "Increase margin if you want to use all the images\n"));
  for (const Row& row : read_rows(dir.file("out.tbl"))) EXPECT_EQ(row.i("depth"), 2);
}

}  // namespace
