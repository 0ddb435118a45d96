// starfit end to end on a field of 40 isolated stars in 4 dithered TAN-SIP
// frames: fluxes and positions against the truth, the off-frame
// detection, a blend, user mode and the output detection map; the same
// rows from the detection-map and tile-map modes; bad data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/tables/tarn_readback.h"
#include "tests/synth/starfit_field.h"
#include "tests/synth/temp_dir.h"
#include "tests/synth/text_files.h"

namespace {

using skyweave::synth::DetectionRow;
using skyweave::synth::NamelistItems;
using skyweave::testing::ProgramResult;

const std::string kAncillary = SKYWEAVE_ANCILLARY_DIR;

// One row of the point-source table, by column name.
struct Row {
  std::map<std::string, std::string> cells;
  double d(const std::string& name) const { return std::stod(cells.at(name)); }
  int i(const std::string& name) const { return std::stoi(cells.at(name)); }
};

std::vector<Row> read_rows(const std::string& path) {
  const skyweave::testing::TarnCells t = skyweave::testing::read_tarn_cells(path);
  std::vector<Row> rows;
  for (const auto& cells : t.rows) {
    Row r;
    for (size_t c = 0; c < t.names.size() && c < cells.size(); ++c) r.cells[t.names[c]] = cells[c];
    rows.push_back(r);
  }
  return rows;
}

class StarfitField : public ::testing::Test {
 protected:
  void SetUp() override { field = skyweave::synth::write_starfit_field(dir, spec); }

  NamelistItems items(const std::string& detections, const std::string& out) const {
    return {{"ImageListName", field.image_list},   {"SigmaFilenameList", field.sigma_list},
            {"InDetectList", detections},          {"OutExtractList", out},
            {"InputType", "image_list"},           {"PRF_Map", field.prf_map},
            {"PRF_ResampleX_Factor", "10"},        {"PRF_ResampleY_Factor", "10"},
            {"Ancillary_File_Path", kAncillary},   {"GRF_Filename", field.grf_path},
            {"Fitting_Area_X", "7"},               {"Fitting_Area_Y", "7"}};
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
  const std::string detections =
      skyweave::synth::write_detection_table(dir, "det.tbl", skyweave::synth::field_detections(field));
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

}  // namespace
