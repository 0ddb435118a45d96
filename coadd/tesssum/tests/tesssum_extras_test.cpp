// tesssum's pipeline header extras (-p) as one table of runs: the filter
// table by instrument, channel and file name, the zodiacal figures, the
// middle and end times, and no extras (nor their keywords needed) without
// -p.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "synth/fits_readback.h"
#include "synth/regridded_frames.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"

namespace {

using skyweave::synth::fits_card;
using skyweave::synth::PlacedFrame;
using skyweave::synth::TempDir;

// The header values of one input frame. An empty `zody` means that its card is not written at all,
// which is different from a value of 0.
struct FrameKeys {
  std::optional<double> zody;
  double utcs = 0;
};

// One program run and what its first image tile must show. Keywords outside `expected` and
// `absent` are not checked, and an empty `shown` skips the check of the printed output.
struct ExtrasRow {
  const char* what;
  const char* instrument;  // nullptr: no INSTRUME nor CHNLNUM
  int channel;
  std::string tag;  // put into every frame's file name
  std::vector<FrameKeys> frames;
  bool pipeline;
  std::map<std::string, double> expected;  // keywords and values of the tile
  std::vector<std::string> absent = {};
  std::string shown = "";
};

// The keywords that the run without -p must leave out of the tile.
const std::vector<std::string> kAll = {"NOMWAVE", "FILTWDTH", "UTCM_OBS", "UTCE_OBS",
                                       "ZODIMIN", "ZODIMAX",  "ZODIMED"};

// The expected values can be worked out from the frames. Times 10, 20, 34, 40 have the middle (20
// + 34) / 2 = 27 and the end 40; estimates 5, 1, 3, 2 sort to 1, 2, 3, 5 with median 2.5. When the
// second of three frames has no estimate, 5 and 3 remain, giving minimum 3 and median 4.
std::vector<ExtrasRow> rows() {
  // With a single frame the middle and the end time are the same, 100.
  const std::vector<FrameKeys> one = {{1.0, 100}};
  return {
      {"KORU channel 2",
       "KORU",
       2,
       "",
       one,
       true,
       {{"NOMWAVE", 4.493}, {"FILTWDTH", 1.02}, {"UTCM_OBS", 100}, {"UTCE_OBS", 100}}},
      {"MELK channel 4 has no filter", "MELK", 4, "", one, true, {{"NOMWAVE", 0}, {"FILTWDTH", 0}}},
      {"OSKX red", "OSKX", 1, "red", one, true, {{"NOMWAVE", 22.3}, {"FILTWDTH", 7.3}}},
      {"OSKX blue", "OSKX", 1, "blue", one, true, {{"NOMWAVE", 15.8}, {"FILTWDTH", 5.5}}},
      {"OSKX blue and red: red wins",
       "OSKX",
       1,
       "blue_red",
       one,
       true,
       {{"NOMWAVE", 22.3}, {"FILTWDTH", 7.3}}},
      {"OSKX with neither", "OSKX", 1, "", one, true, {{"NOMWAVE", 0}, {"FILTWDTH", 0}}},
      {"zodiacal 5 1 3, three times",
       "KORU",
       1,
       "",
       {{5.0, 10}, {1.0, 20}, {3.0, 30}},
       true,
       {{"ZODIMIN", 1}, {"ZODIMAX", 5}, {"ZODIMED", 3}, {"UTCM_OBS", 20}, {"UTCE_OBS", 30}}},
      {"four frames: the middle time is the mean of the two middle ones",
       "KORU",
       1,
       "",
       {{5.0, 10}, {1.0, 20}, {3.0, 34}, {2.0, 40}},
       true,
       {{"UTCM_OBS", 27}, {"UTCE_OBS", 40}, {"ZODIMED", 2.5}}},
      {"a later frame without ZODY_EST is left out",
       "KORU",
       1,
       "",
       {{5.0, 10}, {std::nullopt, 20}, {3.0, 30}},
       true,
       {{"ZODIMIN", 3}, {"ZODIMAX", 5}, {"ZODIMED", 4}},
       {},
       "Warning: Missing keyword ZODY_EST In input FITS file\n"},
      {"the first frame without ZODY_EST: no zodiacal keywords",
       "KORU",
       1,
       "",
       {{std::nullopt, 10}, {3.0, 30}},
       true,
       {{"NOMWAVE", 3.55}},
       {"ZODIMIN", "ZODIMAX", "ZODIMED"}},
      {"without -p nothing, and no keyword needed",
       nullptr,
       0,
       "",
       {{std::nullopt, 0}},
       false,
       {},
       kAll},
  };
}

// Builds frame k shifted k columns to the right, so that the frames overlap. Four frames of 6
// columns reach column 8 and stay inside the 12-column grid.
PlacedFrame frame(int k, const ExtrasRow& row) {
  PlacedFrame f;
  f.x_offset = k;
  f.y_offset = 0;
  f.nx = 6;
  f.ny = 4;
  // 24 is nx * ny and must change with them.
  f.values.assign(24, 1.0f + static_cast<float>(k));
  const FrameKeys& keys = row.frames[static_cast<std::size_t>(k)];
  // Without an instrument UTCS_OBS is left out too, so the run without -p proves that none of the
  // three cards is needed.
  if (row.instrument != nullptr) {
    f.extra_cards = {fits_card("INSTRUME", row.instrument), fits_card("CHNLNUM", row.channel),
                     fits_card("UTCS_OBS", keys.utcs)};
  }
  // Kept apart from the instrument cards, so that a pipeline frame can lack the estimate alone.
  if (keys.zody) f.extra_cards.push_back(fits_card("ZODY_EST", *keys.zody));
  return f;
}

// The frames renamed to carry the row's tag, and the geometry table that
// names them.
void write_frames(const TempDir& dir, const ExtrasRow& row) {
  std::vector<PlacedFrame> frames;
  for (std::size_t k = 0; k < row.frames.size(); ++k)
    frames.push_back(frame(static_cast<int>(k), row));
  auto set =
      skyweave::synth::write_placed_frames(dir.path(), skyweave::synth::grf_grid(12, 6), frames);
  // By reference, because the new name must reach set.rows as well as the disk. The filter is
  // looked up by file name, which is why the tag goes there.
  for (auto& r : set.rows) {
    const std::string renamed = "f_" + row.tag + "_" + r.filename;
    std::rename(dir.file(r.filename).c_str(), dir.file(renamed).c_str());
    r.filename = renamed;
  }
  // Written after the renaming, so that the table lists the names that now exist.
  skyweave::synth::write_text_file(
      dir.file("geom.tbl"), skyweave::synth::geometry_table_text(dir.path() + "/", set.rows));
}

TEST(TesssumExtras, TableOfRuns) {
  for (const ExtrasRow& row : rows()) {
    // A fresh directory for each run, so that a tile left by an earlier row cannot be mistaken for
    // this one's.
    TempDir dir;
    write_frames(dir, row);
    std::vector<std::string> args = {"-f",  "grf.tbl", "-g",  "geom.tbl",
                                     "-to", "t.tbl",   "-ti", "t.map"};
    if (row.pipeline) args.push_back("-p");
    const auto r = skyweave::testing::run_program("tesssum", args, dir.path());
    // A failed ASSERT ends the whole test and the later rows do not run; `what` tells which row it
    // was.
    ASSERT_EQ(r.exit_status, 0) << row.what << "\n" << r.output;
    if (!row.shown.empty()) {
      EXPECT_NE(r.output.find(row.shown), std::string::npos) << row.what;
    }
    // The extras are checked in the image tile, whose header comes from the first frame.
    const auto cards = skyweave::synth::read_fits_cards(dir.file("coadd_Tile_001_Image.fits"));
    for (const auto& [key, value] : row.expected) {
      const auto found = skyweave::synth::keyword_double(cards, key);
      // Has to be an ASSERT, since the next line dereferences the optional.
      ASSERT_TRUE(found.has_value()) << row.what << " " << key;
      EXPECT_NEAR(*found, value, 1e-12) << row.what << " " << key;
    }
    for (const std::string& key : row.absent) {
      EXPECT_FALSE(skyweave::synth::find_card(cards, key).has_value()) << row.what << " " << key;
    }
  }
}

}  // namespace
