// hitcheck's frame modes: the rows of a table with frame, x and y tested
// in their frame's mask for a bit, and the detection nearest the spike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "synth/fits_frames.h"
#include "synth/tarn_tables.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"

namespace {

using skyweave::synth::MaskBits;

// A table of the columns (name, type) and rows.
std::string table(const skyweave::synth::TempDir& d, const std::string& name,
                  const std::vector<std::pair<std::string, std::string>>& columns,
                  const std::vector<std::vector<std::string>>& rows) {
  skyweave::synth::TarnTableSpec spec;
  for (const auto& [column, type] : columns) spec.columns.emplace_back(column, 0, type);
  for (const auto& r : rows) spec.rows.emplace_back(r);
  return skyweave::synth::write_tarn_table(d, name, spec);
}

// Hands back the whole output, so the tests compare it exactly and an extra line fails them too. A
// nonzero status fails the test without ending it.
std::string hitcheck(const std::vector<std::string>& args) {
  const auto r = skyweave::testing::run_program(skyweave::testing::harness_path("hitcheck"), args);
  EXPECT_EQ(r.exit_status, 0) << r.output;
  return r.output;
}

TEST(HitcheckFrames, CountsTheRowsWhosePixelCarriesTheBit) {
  skyweave::synth::TempDir d;
  skyweave::synth::FrameDescription f;
  f.nx = f.ny = 8;
  // Frame 1: (2, 3) with bits 0 and 2; frame 2: (5, 5) with bit 0 only.
  skyweave::synth::write_mask(d.file("m1.fits"), f, {MaskBits{1, 2, 5}});
  // MaskBits counts pixels from 0 and the hit table from 1, so {4, 4, 1} is the pixel at x 5, y 5.
  // The value holds the bits: 1 is bit 0 alone, while the 5 in the first mask is 1 + 4, bits 0 and
  // 2.
  skyweave::synth::write_mask(d.file("m2.fits"), f, {MaskBits{4, 4, 1}});
  // The order matters: a row's frame number picks its mask by place in this list, counted from 1.
  skyweave::synth::write_list_file(d.file("masks.lst"), {d.file("m1.fits"), d.file("m2.fits")});
  // The third row's x of 9.6 is outside the 8-pixel mask, so it counts among the 3 hits but not
  // among the 2 in a mask.
  table(d, "hits.tbl", {{"frame", "i"}, {"x", "d"}, {"y", "d"}},
        {{"1", "2", "3"}, {"2", "5", "5"}, {"2", "9.6", "1"}});
  EXPECT_EQ(hitcheck({"-frames", d.file("hits.tbl"), d.file("masks.lst"), "2"}),
            "Injected hits: 3, in their frame's mask: 2, with bit 2: 1\n");
  EXPECT_EQ(hitcheck({"-frames", d.file("hits.tbl"), d.file("masks.lst"), "0"}),
            "Injected hits: 3, in their frame's mask: 2, with bit 0: 2\n");
}

TEST(HitcheckFrames, NearestDetectionToTheSpike) {
  skyweave::synth::TempDir d;
  table(d, "spike.tbl", {{"ra", "d"}, {"dec", "d"}, {"flux", "d"}, {"frame", "i"}, {"x", "d"}, {"y", "d"}},
        {{"150", "2", "4000", "5", "94.72", "156.16"}});
  table(d, "det.tbl", {{"srcid", "i"}, {"x", "r"}, {"y", "r"}, {"flux", "r"}},
        {{"1", "29", "26", "166"}, {"2", "95", "156", "3776"}});
  // Without a bit number, the second file is the spike's table. Detection 2 is off by 0.28 in x
  // and 0.16 in y, and the root of 0.0784 + 0.0256 is 0.322; detection 1 is over 140 pixels away.
  EXPECT_EQ(hitcheck({"-frames", d.file("det.tbl"), d.file("spike.tbl")}),
            "Detection nearest the spike: 2 at (95.00, 156.00), distance from the spike: 0.322 px\n");
}

}  // namespace
