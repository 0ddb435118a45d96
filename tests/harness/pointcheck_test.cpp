// synthsky's pointing-refinement set: its truth table against the headers,
// and aimtune's absolute-mode refinement of its frames as pointcheck
// measures it against that truth.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "harness/pointcheck.h"
#include "synth/synthsky.h"
#include "synth/temp_dir.h"
#include "tests/support/run_program.h"

namespace {

// The main job's field; the pixels' noise plays no part here.
SynthSpec demo_like_set(bool pointing_error) {
  SynthSpec spec;
  spec.pointing_error = pointing_error;
  spec.noise_sigma = 0.0;
  return spec;
}

PointingErrors measured(const skyweave::synth::TempDir& dir) {
  return pointing_errors(dir.file("data/frames.lst"), dir.file("data/pointing_truth.tbl"));
}

// Without the pointing error the headers are the truth: the table and the
// headers describe the same pixels' sky (the CD matrix against CDELT and
// CROTA2), and no frame carries a refined pointing.
TEST(PointcheckTest, TruthTableDescribesUnperturbedHeaders) {
  skyweave::synth::TempDir dir;
  synth_write_dataset(demo_like_set(false), dir.file("data"));
  const PointingErrors e = measured(dir);
  EXPECT_EQ(e.frames, 12);
  EXPECT_EQ(e.refined, 0);
  EXPECT_LT(e.before_arcsec, 1e-6);
  EXPECT_EQ(e.after_arcsec, e.before_arcsec);
}

// The perturbed headers miss by about the drawn error (shifts of 1" on each
// axis, twists of 0.05 degrees); aimtune against the absolute list and the
// field's GRF table brings every frame within a few hundredths of an
// arcsecond, which shows the source tables follow the true pointing.
TEST(PointcheckTest, AimtuneRefinesTheSetAgainstItsTruth) {
  skyweave::synth::TempDir dir;
  synth_write_dataset(demo_like_set(true), dir.file("data"));
  const PointingErrors stated = measured(dir);
  EXPECT_EQ(stated.refined, 0);
  EXPECT_GT(stated.before_arcsec, 0.5);
  EXPECT_LT(stated.before_arcsec, 4.0);
  EXPECT_EQ(stated.after_arcsec, stated.before_arcsec);

  const skyweave::testing::ProgramResult r = skyweave::testing::run_program(
      "aimtune",
      {"-f1", dir.file("data/frames.lst"), "-f2", dir.file("data/tables.lst"), "-f3",
       dir.file("data/field_grf.tbl"), "-f4", dir.file("data/abs.lst"), "-a", AIMTUNE_ANCILLARY_DIR,
       "-sr", "10", "-qa"},
      dir.path());
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const PointingErrors refined = measured(dir);
  EXPECT_EQ(refined.refined, 12);
  EXPECT_NEAR(refined.before_arcsec, stated.before_arcsec, 1e-9);
  EXPECT_LT(refined.after_arcsec, 0.05);
  EXPECT_LT(refined.after_arcsec, refined.before_arcsec / 10);

  const double chi2 = qa_value(dir.file("QAlogfile.txt"), "ChiSquareMinTot");
  const double dof = qa_value(dir.file("QAlogfile.txt"), "NumDegOfFreedomTot");
  ASSERT_GT(dof, 0.0);
  EXPECT_GT(chi2 / dof, 0.5);
  EXPECT_LT(chi2 / dof, 1.5);
  EXPECT_THROW(qa_value(dir.file("QAlogfile.txt"), "NoSuchLine"), std::runtime_error);
}

}  // namespace
