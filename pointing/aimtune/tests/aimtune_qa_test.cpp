// aimtune's QA file from whole runs on the seeded 3 x 3 dither: the blocks
// of the match-separation QA in each mode, its figures against what the
// injected centroid noise predicts, an empty group, and the residual
// summary against the updated headers.
#include <fitsio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pointing/aimtune/tests/aimtune_fixture.h"
#include "pointing/aimtune/tests/aimtune_lsq.h"
#include "synth/pointing_dither.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"

namespace {

using skyweave::synth::DitherFrames;
using skyweave::synth::PointingDither;
using skyweave::synth::TempDir;

constexpr double kNoisePx = 0.05;
constexpr double kPi = 3.14159265358979323846;
// The absolute list's positions are exact; their stated uncertainty [deg]
// is far below the centroid noise.
constexpr double kExactDeg = 1e-9;

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The value of a QA line "<key> <value> ## ..."; NaN when absent.
double qa_value(const std::string& qa, const std::string& key) {
  const std::size_t at = qa.find("\n" + key + " ");
  if (at == std::string::npos) return std::nan("");
  return std::atof(qa.c_str() + at + key.size() + 2);
}

double header_key(const std::string& path, const char* key) {
  fitsfile* f = nullptr;
  int st = 0;
  double value = std::nan("");
  fits_open_file(&f, path.c_str(), READONLY, &st);
  fits_read_key(f, TDOUBLE, key, &value, nullptr, &st);
  int ignored = 0;
  fits_close_file(f, &ignored);
  fits_clear_errmsg();
  return value;
}

// The seeded dither with every star in the absolute list, run whole.
struct QaRun {
  TempDir dir;
  DitherFrames d;
  skyweave::testing::ProgramResult result;
  std::string qa;

  QaRun(bool absolute, std::vector<std::string> extra, double step_px = 160.0) {
    mkdir(dir.file("codes").c_str(), 0755);
    skyweave::synth::write_text_file(dir.file("codes/aimtune_errcodes.h"), aimtune_test::kCodeFile);
    PointingDither dither;
    dither.seed = 7;
    dither.step_px = step_px;
    dither.centroid_noise_px = kNoisePx;
    d = skyweave::synth::write_pointing_dither(dir, dither);
    std::vector<std::string> args = {"-f1", "images.lst", "-f2", "tables.lst", "-a", "codes",
                                     "-l",  "run.log",    "-sr", "10",         "-qa"};
    if (absolute) {
      std::vector<int> every(d.stars.size());
      for (std::size_t k = 0; k < every.size(); ++k) every[k] = static_cast<int>(k);
      aimtune_test::write_absolute_inputs(dir, d, every, 1.0, kExactDeg);
      args.insert(args.end(), {"-f3", "grf.tbl", "-f4", "abs.lst"});
    }
    args.insert(args.end(), extra.begin(), extra.end());
    result = skyweave::testing::run_program("aimtune", args, dir.path());
    qa = file_text(dir.file("QAlogfile.txt"));
  }
  // Matches the test expects: the stars two frames share, per pair of
  // frames that share at least two (the fewest a pair is kept with; the
  // stars stand 20 px apart, so any two are spread widely enough); and with
  // the absolute list every star a frame sees.
  int frame_pairs() const {
    int n = 0;
    for (std::size_t a = 0; a < d.seen.size(); ++a) {
      for (std::size_t b = a + 1; b < d.seen.size(); ++b) {
        int shared = 0;
        for (const int star : d.seen[a]) {
          shared += std::count(d.seen[b].begin(), d.seen[b].end(), star) > 0;
        }
        if (shared >= 2) n += shared;
      }
    }
    return n;
  }
  // Frames in a kept pair with the GRF frame (two stars or more), and it.
  int absolute_correlated() const {
    int n = 1;
    for (const auto& seen : d.seen) n += seen.size() >= 2;
    return n;
  }
  int absolute_pairs() const {
    int n = 0;
    for (const auto& seen : d.seen) n += static_cast<int>(seen.size());
    return n;
  }
};

// The QA lines of the separation step, from its header line on.
std::string sepn_block(const std::string& qa) {
  const std::size_t at = qa.find(" \nAverage source-match separations");
  if (at == std::string::npos) return "";
  const std::size_t end = qa.find("NumDegOfFreedomTot", at);
  return qa.substr(at, qa.find('\n', end) + 1 - at);
}

std::vector<std::string> keys_of(const std::string& block) {
  std::vector<std::string> keys;
  std::istringstream in(block);
  for (std::string line; std::getline(in, line);) {
    if (line.find(" ## ") != std::string::npos) keys.push_back(line.substr(0, line.find(' ')));
  }
  return keys;
}

TEST(AimtuneQa, BlocksFollowTheModeAndTheAbsolutesFlag) {
  const std::vector<std::string> tot = {"AvgXYSepnBefTot", "AvgXYSepnAftTot", "ChiSquareMinTot",
                                        "NumDegOfFreedomTot"};
  const std::vector<std::string> abs = {"AvgXYSepnBefAbs", "AvgXYSepnAftAbs", "ChiSquareMinAbs",
                                        "NumDegOfFreedomAbs"};
  const std::vector<std::string> rel = {"AvgXYSepnBefRel", "AvgXYSepnAftRel", "ChiSquareMinRel",
                                        "NumDegOfFreedomRel"};
  struct Case {
    bool absolute;
    std::vector<std::string> extra;
    std::vector<std::vector<std::string>> blocks;
    const char* abs_end;  // what follows the Abs block's last line
  };
  const Case cases[] = {{false, {}, {tot}, nullptr},
                        {true, {"-c", "0"}, {rel, abs, tot}, "\n\nAvgXYSepnBefTot"},
                        {true, {"-c", "1"}, {abs, tot}, "\nAvgXYSepnBefTot"}};
  for (const Case& c : cases) {
    const QaRun run(c.absolute, c.extra);
    SCOPED_TRACE(c.extra.empty() ? "relative" : c.extra[1]);
    ASSERT_EQ(run.result.exit_status, 0) << run.result.output;
    const std::string block = sepn_block(run.qa);
    ASSERT_EQ(block.rfind(" \nAverage source-match separations (in reference frame pixels) before "
                          "and after refinement:\n",
                          0),
              0u)
        << run.qa;
    std::vector<std::string> expected;
    for (const auto& b : c.blocks) expected.insert(expected.end(), b.begin(), b.end());
    EXPECT_EQ(keys_of(block), expected) << block;
    if (c.abs_end != nullptr) {
      const std::size_t at = block.find("## Num. Degrees Freedom for frame-to-absolute matches");
      ASSERT_NE(at, std::string::npos);
      EXPECT_EQ(block.compare(block.find('\n', at), std::string(c.abs_end).size(), c.abs_end), 0)
          << block;
    }
    EXPECT_NE(block.find("AvgXYSepnBefTot "), std::string::npos);
    EXPECT_NE(block.find(" ## Avg sepn betw'n _all_ matches before refinement\n"),
              std::string::npos);
  }
}

// Separations of two noisy centroids follow a Rayleigh law of scale
// 0.05 sqrt 2 px, of a noisy centroid against an exact position one of
// scale 0.05 px; their means are scale times sqrt(pi/2).
TEST(AimtuneQa, FiguresMatchTheInjectedNoise) {
  const QaRun run(true, {"-c", "0"});
  ASSERT_EQ(run.result.exit_status, 0) << run.result.output;
  const int frame = run.frame_pairs(), absolute = run.absolute_pairs();
  ASSERT_GT(frame, 0);
  const int ncorrelated = run.absolute_correlated();
  ASSERT_EQ(ncorrelated, 10);
  EXPECT_EQ(qa_value(run.qa, "NumDegOfFreedomTot"), 2 * (frame + absolute) - 3 * ncorrelated + 3);
  EXPECT_EQ(qa_value(run.qa, "NumDegOfFreedomRel"), 2 * frame - 3 * ncorrelated + 3);
  EXPECT_EQ(qa_value(run.qa, "NumDegOfFreedomAbs"), 2 * absolute - 3 * ncorrelated + 3);
  const double ratio = qa_value(run.qa, "ChiSquareMinTot") / qa_value(run.qa, "NumDegOfFreedomTot");
  EXPECT_GT(ratio, 0.7);
  EXPECT_LT(ratio, 1.3);
  const double rayleigh = kNoisePx * std::sqrt(kPi / 2.0);
  const double expected =
      (frame * std::sqrt(2.0) * rayleigh + absolute * rayleigh) / (frame + absolute);
  EXPECT_NEAR(qa_value(run.qa, "AvgXYSepnAftTot"), expected, 0.25 * expected) << run.qa;
  EXPECT_NEAR(qa_value(run.qa, "AvgXYSepnAftRel"), std::sqrt(2.0) * rayleigh,
              0.25 * std::sqrt(2.0) * rayleigh);
  EXPECT_NEAR(qa_value(run.qa, "AvgXYSepnAftAbs"), rayleigh, 0.25 * rayleigh);
  EXPECT_LT(qa_value(run.qa, "AvgXYSepnAftTot"), qa_value(run.qa, "AvgXYSepnBefTot"));

  // Relative mode: one group, the nine frames.
  const QaRun relative(false, {});
  ASSERT_EQ(relative.result.exit_status, 0) << relative.result.output;
  EXPECT_EQ(qa_value(relative.qa, "NumDegOfFreedomTot"), 2 * relative.frame_pairs() - 3 * 9 + 3);
  const double rel_ratio =
      qa_value(relative.qa, "ChiSquareMinTot") / qa_value(relative.qa, "NumDegOfFreedomTot");
  EXPECT_GT(rel_ratio, 0.7);
  EXPECT_LT(rel_ratio, 1.3);
}

// Frames 300 px apart share no star: the frame-to-frame group is empty and
// its degrees of freedom go below zero (one frame sees no star at all).
TEST(AimtuneQa, AnEmptyGroupWritesZeros) {
  const QaRun run(true, {"-c", "0"}, 300.0);
  ASSERT_EQ(run.result.exit_status, 0) << run.result.output;
  ASSERT_EQ(run.frame_pairs(), 0);
  EXPECT_NE(run.qa.find("AvgXYSepnBefRel 0.000000 ##"), std::string::npos) << run.qa;
  EXPECT_NE(run.qa.find("AvgXYSepnAftRel 0.000000 ##"), std::string::npos);
  EXPECT_NE(run.qa.find("ChiSquareMinRel 0.000000 ##"), std::string::npos);
  const std::string freedom =
      "NumDegOfFreedomRel " + std::to_string(-3 * run.absolute_correlated() + 3) + " ##";
  EXPECT_NE(run.qa.find(freedom), std::string::npos) << freedom;
  EXPECT_GT(qa_value(run.qa, "AvgXYSepnAftAbs"), 0.0);
}

// The residual summary: its name in the QA file and on standard output,
// and its figures against the updated headers (observed minus refined).
TEST(AimtuneQa, ResidualSummaryMatchesTheHeaders) {
  const QaRun run(true, {"-c", "0", "-v"});
  ASSERT_EQ(run.result.exit_status, 0) << run.result.output;
  EXPECT_NE(run.qa.find("\nPrcntRefinedImages 100.0 ##"), std::string::npos) << run.qa;
  EXPECT_EQ(run.qa.find("PercentRefinedImages"), std::string::npos);
  EXPECT_NE(run.result.output.find("\nPercentRefinedImages 100.0 ##"), std::string::npos);
  std::map<std::string, double> sum, sum_abs, largest;
  const std::size_t n = run.d.image_names.size();
  for (const auto& name : run.d.image_names) {
    const double dec = header_key(name, "CRVAL2");
    const double r[2] = {(header_key(name, "CRVAL1") - header_key(name, "RARFND")) * 3600.0 *
                             std::cos(dec * kPi / 180.0),
                         (dec - header_key(name, "DECRFND")) * 3600.0};
    const char* axis[2] = {"RA", "Dec"};
    for (int q = 0; q < 2; ++q) {
      sum[axis[q]] += r[q] / static_cast<double>(n);
      sum_abs[axis[q]] += std::fabs(r[q]) / static_cast<double>(n);
      largest[axis[q]] = std::fmax(largest[axis[q]], std::fabs(r[q]));
    }
  }
  for (const char* axis : {"RA", "Dec"}) {
    SCOPED_TRACE(axis);
    const std::string a = axis;
    EXPECT_NEAR(qa_value(run.qa, "Ave" + a + "_Change"), sum[a], 2e-5);
    EXPECT_NEAR(qa_value(run.qa, "Ave" + a + "_Change_ABS"), sum_abs[a], 2e-5);
    EXPECT_NEAR(qa_value(run.qa, "Max" + a + "_Change"), largest[a], 2e-5);
    EXPECT_GT(largest[a], 0.1);  // the headers were really moved
  }
}

// With -d the separations go, one line per match, into dump4 and dump5.
TEST(AimtuneQa, DebugWritesOneLinePerMatch) {
  const QaRun run(false, {"-d"});
  ASSERT_EQ(run.result.exit_status, 0) << run.result.output;
  const std::string before = file_text(run.dir.file("aimtune_data.dump4"));
  const std::string after = file_text(run.dir.file("aimtune_data.dump5"));
  ASSERT_EQ(before.rfind("\nCorrelated source separations in fixed reference frame _Before "
                         "Refinement_ (pixels):\nImages A:B, XSepn,YSepn,XYSepn\n",
                         0),
            0u);
  ASSERT_EQ(after.rfind("\nCorrelated source separations in fixed reference frame _After "
                        "Refinement_ (pixels):\nImages A:B, XSepn,YSepn,XYSepn,Chi2term\n",
                        0),
            0u);
  const auto lines = [](const std::string& t) { return std::count(t.begin(), t.end(), '\n'); };
  EXPECT_EQ(lines(before) - 3, run.frame_pairs());
  EXPECT_EQ(lines(after) - 3, run.frame_pairs());
  EXPECT_NE(run.result.output.find("See aimtune_data.dump5\n"), std::string::npos);
}

}  // namespace
