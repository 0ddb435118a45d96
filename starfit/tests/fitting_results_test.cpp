// The search's results on a fixed set of detections, held exactly: every
// fitted position, flux, uncertainty, per-source chi-square, status,
// degrees of freedom and evaluation count, as the engine gave them before
// its evaluation was made faster. A change to the evaluation that alters
// a single bit of any of them shows here.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "starfit/fitting.h"
#include "starfit/point_source.h"
#include "starfit/run_state.h"
#include "starfit/tests/fit_harness_test.h"
#include "starfit/tests/model_fixtures.h"

namespace {

using namespace starfit;
using starfit_test::FitResult;
using starfit_test::SceneSpec;
using starfit_test::TrueSource;

constexpr double kCentre = 32.5;

// One detection: the engine's set-up, the truth, the starts and the seed.
struct Case {
  const char* name;
  // Parameter lines and command-line arguments are kept apart because both reach the engine
  // through set_up; {"-back"} in words turns the background fit on.
  std::vector<std::string> items;
  std::vector<std::string> words;
  SceneSpec spec;
  int fit_x;
  std::vector<TrueSource> truth;  // fluxes as signal-to-noise
  // One entry per detection handed to the engine, which need not match the truth: pair_split draws
  // two stars but gives one start between them, so the second source has to come from a split.
  std::vector<TwoDPoint> starts;
  // Fixes the noise. A different seed, or a change in the order in which random numbers are drawn,
  // alters the pixels and with them all the recorded values of the case.
  unsigned seed;
  // Selects a PRF that carries a variance of its own, built in fit_case.
  bool prf_variance;
};

SceneSpec depth(int d) {
  SceneSpec s;
  s.depth = d;
  return s;
}

// Frames at twice the pixel ratio, turned by 30 degrees and with second-order SIP distortion, so
// that the coordinate transformation takes part in the recorded values. Six frames of 5 x 5 pixels
// less three parameters give the recorded 147 degrees of freedom.
SceneSpec turned() {
  SceneSpec s;
  s.depth = 6;
  s.pixel_ratio = 2.0;
  s.rotation = 30.0;
  s.sip_order = 2;
  return s;
}

// The name of a case is also its key in recorded(), so a case added or renamed here needs its
// entry there. Positions are written as offsets from the centre, and the truth's third number is a
// signal-to-noise that fit_case turns into a flux.
std::vector<Case> cases() {
  const double c = kCentre;
  // clang-format off
  return {
      {"single", {}, {}, depth(10), 5,
       {{c + 0.21, c - 0.13, 100}}, {{c + 0.4, c + 0.1}}, 11, false},
      {"single_fit9", {}, {}, depth(10), 9,
       {{c - 0.31, c + 0.27, 100}}, {{c - 0.1, c + 0.05}}, 12, false},
      {"single_back", {}, {"-back"}, depth(5), 5,
       {{c + 0.11, c + 0.33, 60}}, {{c - 0.1, c + 0.2}}, 13, false},
      {"single_one_ps", {"Max_Number_PS = 1"}, {}, depth(5), 5,
       {{c + 0.45, c - 0.4, 30}}, {{c + 0.2, c - 0.2}}, 14, false},
      {"pair_split", {"Max_Number_PS = 2"}, {}, depth(8), 5,
       {{c - 1.5, c + 0.2, 100}, {c + 1.5, c - 0.1, 100}}, {{c + 0.1, c}}, 15, false},
      {"passive_blend", {}, {}, depth(6), 7,
       {{c - 1.4, c + 0.2, 80}, {c + 1.6, c - 0.3, 50}},
       {{c - 1.2, c + 0.1}, {c + 1.4, c - 0.1}}, 16, false},
      {"turned_sip", {}, {}, turned(), 5,
       {{c + 0.37, c - 0.22, 100}}, {{c + 0.1, c - 0.4}}, 17, false},
      {"outliers_back", {"Chi_Outlier_Threshold = 3"}, {"-back"}, depth(5), 5,
       {{c - 0.2, c + 0.3, 100}}, {{c, c + 0.1}}, 18, false},
      {"prf_variance", {}, {}, depth(5), 5,
       {{c + 0.05, c - 0.35, 100}}, {{c + 0.25, c - 0.1}}, 19, true},
  };
  // clang-format on
}

// Everything the search and the uncertainties leave, in one list.
std::vector<double> results_of(const FitResult& r, const Fitting& fit, const PointSource* head) {
  // The order here is the order of the recorded table: seven values for the whole fit, then eight
  // for each source, so one source gives 15 values and two give 23. The integer counts are small
  // enough to be exact as doubles.
  std::vector<double> out = {static_cast<double>(r.status),
                             static_cast<double>(r.n_ps),
                             static_cast<double>(r.dof),
                             r.reduced_chi2,
                             static_cast<double>(r.evaluations),
                             fit.background,
                             fit.prf_portion};
  // Sources are listed in chain order without sorting, so a change that merely reorders the chain
  // shows as a difference too.
  for (const PointSource* s = head; s; s = s->next) {
    // The previous_ fields hold the uncertainties once the fit is done, not an earlier position or
    // flux.
    for (double v : {s->position.x, s->position.y, s->flux, s->previous_position.x,
                     s->previous_position.y, s->previous_flux, s->cross_uncertainty, s->ps_chi2}) {
      out.push_back(v);
    }
  }
  return out;
}

class Results : public starfit_test::HarnessTest {
 protected:
  std::vector<double> fit_case(const Case& c) {
    // Left empty unless the case asks for a PRF variance; set_up receives it either way.
    std::function<std::unique_ptr<PRF_ARRAY>()> load;
    if (c.prf_variance) {
      // The variance is 1e-4 times the PRF sample, so it follows the PRF's shape: a sample of 0.5
      // gets 5e-5. Both arrays are 81 x 81 samples at a factor of 5 and must keep equal length.
      load = [] {
        std::vector<double> samples = starfit_test::gaussian_prf(81, 5, 2.0);
        std::vector<double> variance(samples.size());
        for (size_t k = 0; k < samples.size(); ++k) variance[k] = 1e-4 * samples[k];
        return std::make_unique<starfit_test::MemoryPrf>(81, 81, 5, 5, samples, variance);
      };
    }
    set_up(c.items, c.words, c.spec, c.fit_x, {}, load);
    // This comes after set_up, so that it acts on this case's engine, and before the run that
    // depends on it.
    if (c.prf_variance) fit->Create(1);
    // The case is const, so its sources are copied before their third number is replaced.
    std::vector<TrueSource> truth = c.truth;
    // The field is read as a signal-to-noise and overwritten with a flux. In the single case 100
    // goes in and the fitted flux comes out near 20.9.
    for (TrueSource& s : truth) s.flux = flux_for(s.flux, s);
    PointSource* head = nullptr;
    const FitResult r = run(truth, c.starts, 1.0, c.seed, &head);
    // The values are copied out before DeleteAll, since the positions and uncertainties live in
    // the chain that it frees.
    std::vector<double> out = results_of(r, *fit, head);
    head->DeleteAll();
    return out;
  }
};

// The results of every case, recorded: status, N_PS, N_dof, chi2/dof,
// evaluations, background, PRF portion, then per source x, y, flux,
// delta_x, delta_y, delta_flux, delta_xy and its chi-square.
const std::map<std::string, std::vector<double>>& recorded() {
  // clang-format off
  static const std::map<std::string, std::vector<double>> table = {
      {"single",
       {
        0x1p+0, 0x1p+0, 0x1.eep+7, 0x1.b8f51f944a7e7p-1,
        0x1.08p+7, 0x0p+0, 0x1p+0,
        0x1.05aaea0bd9efap+5, 0x1.02f2d3c664daap+5, 0x1.4ddd0e539a763p+4, 0x1.8e703c119a901p-7,
        0x1.8ede00084cffep-7, 0x1.b091f73894affp-3, -0x1.bcd3c9a84d7d4p-13, 0x1.b8f51f944a857p-1}},
      {"single_fit9",
       {
        0x1p+0, 0x1p+0, 0x1.938p+9, 0x1.02532e1dd178ep+0,
        0x1.ecp+6, 0x0p+0, 0x1p+0,
        0x1.017ca5becb297p+5, 0x1.063a4a63769edp+5, 0x1.50496278140b5p+4, 0x1.8be9b33f8d052p-7,
        0x1.8bb4b91cf6644p-7, 0x1.b08e65d0184fdp-3, 0x1.caf989991f78bp-13, 0x1.02532e1dd1753p+0}},
      {"single_back",
       {
        0x1p+0, 0x1p+0, 0x1.e4p+6, 0x1.5ea7190d65dc1p+0,
        0x1.7p+6, 0x1.b6c09bf410665p-4, 0x1p+0,
        0x1.053005a307d36p+5, 0x1.06bbfa331da53p+5, 0x1.1ca1dc4312719p+4, 0x1.4ac87dad95164p-6,
        0x1.4b4741c393d0bp-6, 0x1.3222bab7f6e25p-2, 0x1.c70173d090c08p-12, 0x1.5ea719136c13ap+0}},
      {"single_one_ps",
       {
        0x1p+0, 0x1p+0, 0x1.e8p+6, 0x1.1f236dabb869bp+0,
        0x1.54p+6, 0x0p+0, 0x1p+0,
        0x1.0762cda0a508dp+5, 0x1.01072af1ed248p+5, 0x1.0befa1e0728d8p+3, 0x1.5ef1fd5fae088p-5,
        0x1.5f86ae9441fa6p-5, 0x1.31f83ab2927e2p-2, -0x1.3aad9a4f6f92ap-13, 0x1.1f236dabb86bp+0}},
      {"pair_split",
       {
        0x1p+0, 0x1p+1, 0x1.84p+7, 0x1.efa7107c875c6p-1,
        0x1.0c4p+10, 0x0p+0, 0x1p+0,
        0x1.f0755d930bf69p+4, 0x1.059d51d5830dep+5, 0x1.7db1fa6e367a4p+4, 0x1.c2c8dcd23e3fp-7,
        0x1.926216ed6dc74p-7, 0x1.f71b14e3e6c3bp-3, -0x1.b6f8f372b87dfp-12, 0x1.efa7107c8736cp-1,
        0x1.100f9b808080ep+5, 0x1.034d6e3b35595p+5, 0x1.7224adfcc27e1p+4, 0x1.bfbc951354abfp-7,
        0x1.9aba2ff81bfa1p-7, 0x1.ef479453e1272p-3, -0x1.5b63e9d2ff89p-12, 0x1.efa7107c8736cp-1}},
      {"passive_blend",
       {
        0x1p+0, 0x1p+1, 0x1.8dp+8, 0x1.fdd5b3e295bcfp-1,
        0x1.5d8p+9, 0x0p+0, 0x1p+0,
        0x1.f17410bdd92bbp+4, 0x1.05aea536f605dp+5, 0x1.5f246e2bcf1a1p+4, 0x1.e8286a6df60e4p-7,
        0x1.e9c227946bb4fp-7, 0x1.176113ff4043cp-2, 0x1.859210ce48bap-12, 0x1.faa1f4bc60145p-1,
        0x1.108fdbf497e7ep+5, 0x1.01c6cdb7557d4p+5, 0x1.ab95250988d3dp+3, 0x1.9122b6250466p-6,
        0x1.91f44a1d5927ap-6, 0x1.17611226ca4bap-2, 0x1.40b6f6ea84cf8p-11, 0x1.f859ab4c94afep-1}},
      {"turned_sip",
       {
        0x1p+0, 0x1p+0, 0x1.26p+7, 0x1.c48bc37236e26p-1,
        0x1.78p+6, 0x0p+0, 0x1p+0,
        0x1.06e269afa850ep+5, 0x1.01f905075f522p+5, 0x1.b5bc63e86eecbp+4, 0x1.882dd98a19fadp-6,
        0x1.88550ce110831p-6, 0x1.16aa960d4e562p-2, 0x1.24a400ba710ccp-10, 0x1.c48bc37236ccp-1}},
      {"outliers_back",
       {
        0x1p+0, 0x1p+0, 0x1.e4p+6, 0x1.458e49f9697cdp+0,
        0x1.56p+7, 0x1.a0a44c95e03b3p-4, 0x1p+0,
        0x1.02789db4cb495p+5, 0x1.0653918bff356p+5, 0x1.d90e00c1e8cddp+4, 0x1.8f3d0a18683efp-7,
        0x1.8ddef0ec6d077p-7, 0x1.31e99e882d78fp-2, -0x1.6e2d3aa8d02ffp-13, 0x1.458e49fd68b0ap+0}},
      {"prf_variance",
       {
        0x1p+0, 0x1p+0, 0x1.e8p+6, 0x1.101ecf7692822p+0,
        0x1.94p+6, 0x0p+0, 0x1p+0,
        0x1.0457c10b16f4cp+5, 0x1.0141717f54733p+5, 0x1.de01a9e7ba98cp+4, 0x1.89a884a8b9b78p-7,
        0x1.89fa8ba5b6e57p-7, 0x1.31e41c92f3c4fp-2, -0x1.0ff60d9a6b7e1p-12, 0x1.101ed02d8b729p+0}},
  };
  // clang-format on
  return table;
}

TEST_F(Results, FixedDetectionsGiveTheRecordedResultsExactly) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    // The whole engine is set up and run for the case, so the evaluation count must agree as well.
    // That pins the path of the search and not merely its end point.
    const std::vector<double> got = fit_case(c);
    // at() throws for a name without an entry, so a case with nothing recorded fails instead of
    // passing unnoticed.
    const std::vector<double>& want = recorded().at(c.name);
    // A source more or less changes the length by eight. The test stops here in that case, because
    // the loop below would read past the end of the shorter list.
    ASSERT_EQ(got.size(), want.size());
    // The index printed on failure tells which value moved: 0 is the status, 3 the reduced
    // chi-square, 4 the evaluations, 7 the first source's x and 15 the second source's x.
    for (size_t k = 0; k < got.size(); ++k) {
      // Exact: compared as doubles, printed in hexadecimal when they differ.
      EXPECT_EQ(got[k], want[k]) << "value " << k << std::hexfloat << ": " << got[k] << " against "
                                 << want[k];
    }
    // The next case needs an engine and globals untouched by this one's parameters, and the test
    // framework does this only between tests.
    TearDown();
    SetUp();
  }
}

}  // namespace
