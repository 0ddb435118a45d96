#include "tests/coadd/coadd_road.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/run_program.h"
#include "tests/support/tables/tarn_readback.h"
#include "tests/support/warp_outputs.h"
#include "tests/synth/text_files.h"

namespace skyweave::testing {

SynthSpec road_spec() {
  SynthSpec s;
  s.frames = 8;
  s.size = 64;
  s.step_arcsec = 22.0;
  s.stars = 30;
  s.noise_sigma = 2.0;
  s.spike_frame = -1;
  return s;
}

Road::Road(const SynthSpec& spec) {
  synth_write_dataset(spec, dir.file("data"));
  ProgramResult r = run_program("refgrid", {"-i", "data/frames.tbl", "-o", "grf.tbl"}, dir.path());
  EXPECT_EQ(r.exit_status, 0) << r.output;
  r = skyweave::testing::run_tesswarp(dir, {"-id", "data/frames.lst", "-iu", "data/uncs.lst",
                                            "-fi", "grf.tbl", "-o", "interp", "-c", "cov", "-g",
                                            "geom.tbl"});
  EXPECT_EQ(r.exit_status, 0) << r.output;
  const auto grf = skyweave::testing::read_tarn_keywords(dir.file("grf.tbl"));
  nx = std::stoi(grf.at("NAXIS1"));
  ny = std::stoi(grf.at("NAXIS2"));
  rows = skyweave::testing::read_int_rows(dir.file("geom.tbl"), 5).rows;
  std::string covs_text, uncs_text;
  for (int i = 0; i < spec.frames; ++i) {
    const std::string root = synth_frame_name(i).substr(0, synth_frame_name(i).size() - 5);
    const skyweave::testing::WarpOutputs out =
        skyweave::testing::read_outputs(dir, root, synth_unc_name(i), false);
    images.push_back(out.image);
    uncs.push_back(out.unc);
    covs.push_back(out.cov);
    covs_text += "interp_" + root + "_cov.fits\n";
    uncs_text += "interp_unc_" + synth_unc_name(i) + "\n";
  }
  skyweave::synth::write_text_file(dir.file("covs.lst"), covs_text);
  skyweave::synth::write_text_file(dir.file("uncs.lst"), uncs_text);
}

std::array<double, 3> co_add(const Road& road, Weights weights, int x, int y) {
  double signal = 0, weight = 0, coverage = 0;
  int used = 0;
  for (std::size_t k = 0; k < road.rows.size(); ++k) {
    const auto& [id, w, h, ox, oy] = road.rows[k];
    const int i = x - ox, j = y - oy;
    if (i < 0 || j < 0 || i >= w || j >= h) continue;
    const double v = road.images[k].pixels[j * w + i];
    const double s = weights == Weights::kInverseVariance ? road.uncs[k].pixels[j * w + i] : 1.0;
    if (std::isnan(v) || std::isnan(s) || s == 0.0) continue;
    const double c = weights == Weights::kPlain ? 1.0 : road.covs[k].pixels[j * w + i];
    const double wk = weights == Weights::kInverseVariance ? c / (s * s) : c;
    signal += v * wk;
    weight += wk;
    coverage += c;
    ++used;
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (used == 0) return {nan, 0.0, nan};
  return {signal / weight, coverage, 1.0 / std::sqrt(weight)};
}

bool agrees(double actual, double expected) {
  if (std::isnan(expected) || std::isnan(actual)) return std::isnan(expected) && std::isnan(actual);
  return std::fabs(actual - expected) <= 2e-6 * std::fabs(expected) + 1e-30;
}

}  // namespace skyweave::testing
