// The outlier road end to end: dithered SIP frames with stars and
// single-pixel hits go through tesswarp, tesscull, tesspaircull and
// tessveto; the rejection masks must carry the hits and leave the stars and
// the clean sky alone, and Stat.tbl must count what the masks hold.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "outliers/tessveto/tessveto.h"
#include "tests/coadd/coadd_road.h"
#include "tests/support/run_program.h"
#include "tests/synth/fits_readback.h"
#include "tests/synth/text_files.h"

namespace {

using skyweave::testing::ProgramResult;
using skyweave::testing::Road;
using skyweave::testing::run_program;

constexpr int kMoBit = 1, kDuBit = 2;  // tessveto's default output bits
constexpr double kFwhmPerSigma = 2.3548;

// 10 dithered 128-pixel frames; noise 6 keeps every star's peak S/N below
// 100; 20 hits of 30 sigma.
SynthSpec outlier_spec() {
  SynthSpec s;
  s.frames = 10;
  s.size = 128;
  s.step_arcsec = 40.0;
  s.stars = 30;
  s.noise_sigma = 6.0;
  s.spike_frame = -1;
  s.hits = 20;
  return s;
}

void run_ok(const Road& road, const std::string& program, const std::vector<std::string>& args) {
  const ProgramResult r = run_program(program, args, road.dir.path(), 60);
  ASSERT_EQ(r.exit_status, 0) << program << "\n" << r.output;
}

double distance(double x1, double y1, double x2, double y2) { return std::hypot(x1 - x2, y1 - y2); }

// A star whose core lies on the frame's edge pixels, which the regridded
// frames cover only in part, is not a star-core case of the gate.
bool inside(const skyweave::synth::FrameDescription& f, double x, double y, double margin) {
  return x - margin >= 0.5 && y - margin >= 0.5 && x + margin <= f.nx + 0.5 &&
         y + margin <= f.ny + 0.5;
}

// What the test counts over every frame's rejection mask.
struct Tally {
  int hits = 0, hits_flagged = 0;
  long clean = 0, clean_flagged = 0;
  long mo = 0, du = 0;
  double worst_core_fraction = 0.0;
};

void tally_frame(const skyweave::synth::FrameDescription& frame, const std::vector<SynthHit>& hits,
                 int k, const std::vector<double>& mask, Tally* t) {
  long core = 0, core_flagged = 0;
  for (long y = 0; y < frame.ny; ++y) {
    for (long x = 0; x < frame.nx; ++x) {
      const int v = static_cast<int>(mask[static_cast<std::size_t>(y * frame.nx + x)]);
      t->mo += (v >> kMoBit) & 1;
      t->du += (v >> kDuBit) & 1;
      const double fx = x + 1.0, fy = y + 1.0;  // FITS pixel centre
      bool near_hit = false, near_star = false, on_core = false;
      for (const SynthHit& h : hits) {
        near_hit |= h.frame == k && distance(fx, fy, h.x, h.y) <= 2.0;
      }
      for (const auto& s : frame.stars) {
        if (s.sigma < 1.0) continue;  // the hits themselves
        const double d = distance(fx, fy, s.x, s.y), fwhm = kFwhmPerSigma * s.sigma;
        near_star |= d <= 2.0 * fwhm;
        on_core |= d <= fwhm && inside(frame, s.x, s.y, 2.0 * fwhm);
      }
      if (on_core && !near_hit) {  // a hit that fell on a star is flagged rightly
        ++core;
        core_flagged += v != 0;
      }
      if (!near_hit && !near_star) {
        ++t->clean;
        t->clean_flagged += v != 0;
      }
    }
  }
  if (core > 0) {
    t->worst_core_fraction =
        std::max(t->worst_core_fraction, static_cast<double>(core_flagged) / core);
  }
  for (const SynthHit& h : hits) {
    if (h.frame != k) continue;
    const long n = std::lround(h.y - 1.0) * frame.nx + std::lround(h.x - 1.0);
    const int v = static_cast<int>(mask[static_cast<std::size_t>(n)]);
    ++t->hits;
    t->hits_flagged += ((v >> kMoBit) & 1) && ((v >> kDuBit) & 1);
  }
}

long stat_count(const std::string& stat, int bit) {
  for (const std::string& line : skyweave::synth::masked_date_lines(stat)) {
    int b = -1;
    long n = 0;
    if (std::sscanf(line.c_str(), "%d %ld", &b, &n) == 2 && b == bit) return n;
  }
  return -1;
}

TEST(TessvetoRoad, RejectionMasksCarryTheHitsAndSpareStarsAndSky) {
  const SynthSpec spec = outlier_spec();
  Road road(spec);
  std::vector<std::string> devs, duals;
  for (int k = 0; k < spec.frames; ++k) {
    devs.push_back("dev_" + synth_frame_name(k));
    duals.push_back("dual_" + synth_frame_name(k));
  }
  skyweave::synth::write_list_file(road.dir.file("devs.lst"), devs);
  skyweave::synth::write_list_file(road.dir.file("duals.lst"), duals);
  ASSERT_NO_FATAL_FAILURE(run_ok(road, "tesscull",
                                 {"-f", "grf.tbl", "-g", "geom.tbl", "-u", "uncs.lst", "-l",
                                  "devs.lst", "-st", "5", "-sb", "100"}));
  ASSERT_NO_FATAL_FAILURE(run_ok(
      road, "tesspaircull", {"-f", "grf.tbl", "-g", "devs.lst", "-mi", "1", "-l", "duals.lst"}));
  mkdir(road.dir.file("veto").c_str(), 0755);
  ASSERT_NO_FATAL_FAILURE(run_ok(road, "tessveto",
                                 {"-id", "data/frames.lst", "-io", "devs.lst", "-dd", "duals.lst",
                                  "-t", "0.5", "-tt", "5", "-tb", "5", "-ro", "-o", "veto/rmask"}));
  std::vector<SynthHit> hits;
  const std::vector<skyweave::synth::FrameDescription> frames = synth_frames(spec, &hits);
  ASSERT_EQ(hits.size(), 20u);
  Tally t;
  for (int k = 0; k < spec.frames; ++k) {
    const std::string name = tessveto_output_name(road.dir.file("data/" + synth_frame_name(k)),
                                                  road.dir.file("veto/rmask").c_str());
    const auto mask = skyweave::synth::read_fits_image(name);
    tally_frame(frames[static_cast<std::size_t>(k)], hits, k, mask.pixels, &t);
  }
  EXPECT_GE(t.hits_flagged, 0.95 * t.hits) << t.hits_flagged << " of " << t.hits;
  EXPECT_LT(t.clean_flagged, 0.001 * t.clean) << t.clean_flagged << " of " << t.clean;
  EXPECT_LT(t.worst_core_fraction, 0.01);
  const std::string stat = skyweave::synth::read_text_file(road.dir.file("veto/Stat.tbl"));
  EXPECT_EQ(stat_count(stat, kMoBit), t.mo) << stat;
  EXPECT_EQ(stat_count(stat, kDuBit), t.du) << stat;
  std::printf("hits flagged %d of %d; clean flagged %ld of %ld; worst star-core fraction %g\n",
              t.hits_flagged, t.hits, t.clean_flagged, t.clean, t.worst_core_fraction);
}

}  // namespace
