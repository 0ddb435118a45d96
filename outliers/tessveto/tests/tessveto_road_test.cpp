// The outlier road end to end: dithered SIP frames with stars and
// single-pixel hits go through tesswarp, tesscull, tesspaircull and
// tessveto; the rejection masks must carry the hits and leave the stars and
// the clean sky alone, and Stat.tbl must count what the masks hold. Then
// tesswarp again with the masks, tesssum and tessjoin: the hits are gone
// from the mosaic and the stars keep their flux.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "outliers/tessveto/tessveto.h"
#include "support/common/wcstools.h"
#include "synth/fits_readback.h"
#include "synth/text_files.h"
#include "tests/coadd/coadd_road.h"
#include "tests/support/run_program.h"
#include "tests/support/warp_outputs.h"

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

// The mosaic of a road's regridded files: tesssum into one tile, then
// tessjoin of the image, coverage and uncertainty tiles, in folder `name`.
struct Mosaic {
  skyweave::synth::FitsImageData image, unc;
};

Mosaic co_add_mosaic(const Road& road, const std::string& name) {
  mkdir(road.dir.file(name).c_str(), 0755);
  const std::string nx = std::to_string(road.nx), ny = std::to_string(road.ny);
  const std::string tiles = name + "/sum_Image.fits\n";
  EXPECT_NO_FATAL_FAILURE(run_ok(road, "tesssum",
                                 {"-f",
                                  "grf.tbl",
                                  "-g",
                                  "geom.tbl",
                                  "-to",
                                  name + "/tiles.tbl",
                                  "-ti",
                                  name + "/tiles.map",
                                  "-tx",
                                  nx,
                                  "-ty",
                                  ny,
                                  "-u",
                                  "uncs.lst",
                                  "-uu",
                                  "-c",
                                  "covs.lst",
                                  "-tu",
                                  name + "/unc_tiles.lst",
                                  "-o",
                                  name + "/sum"}));
  const std::string list = skyweave::synth::read_text_file(road.dir.file(name + "/sum_Tiles_List"));
  const std::string tile = list.substr(0, list.find('\n'));
  const std::string root = tile.substr(0, tile.size() - std::string("_Image.fits").size());
  skyweave::synth::write_text_file(road.dir.file(name + "/cov.lst"), root + "_Cov.fits\n");
  skyweave::synth::write_text_file(road.dir.file(name + "/unc.lst"), root + "_Unc.fits\n");
  EXPECT_NO_FATAL_FAILURE(run_ok(road, "tessjoin",
                                 {"-f", "grf.tbl", "-g", name + "/tiles.tbl", "-c",
                                  name + "/cov.lst", "-o", name + "/image.fits"}));
  EXPECT_NO_FATAL_FAILURE(run_ok(
      road, "tessjoin", {"-f", "grf.tbl", "-g", name + "/unc.lst", "-o", name + "/unc.fits"}));
  return {skyweave::synth::read_fits_image(road.dir.file(name + "/image.fits")),
          skyweave::synth::read_fits_image(road.dir.file(name + "/unc.fits"))};
}

skyweave::WcsPtr header_wcs(const std::vector<std::string>& cards) {
  std::string header;
  for (const std::string& c : cards) header += c;
  header += std::string("END") + std::string(77, ' ');
  return skyweave::WcsPtr(wcsinit(header.c_str()));
}

// The 0-based mosaic pixel nearest a sky position.
std::array<long, 2> mosaic_pixel(const WorldCoor* wcs, double ra, double dec) {
  double x = 0, y = 0;
  int offscale = 0;
  wcs2pix(const_cast<WorldCoor*>(wcs), ra, dec, &x, &y, &offscale);
  return {std::lround(x) - 1, std::lround(y) - 1};
}

// Sum of a mosaic over a disc of `radius` pixels around a sky position.
double aperture(const Mosaic& m, const WorldCoor* wcs, double ra, double dec, double radius) {
  double x = 0, y = 0;
  int offscale = 0;
  wcs2pix(const_cast<WorldCoor*>(wcs), ra, dec, &x, &y, &offscale);
  double sum = 0;
  const long nx = m.image.nx(), ny = m.image.ny();
  for (long j = std::max(0L, static_cast<long>(y - radius) - 1);
       j < std::min(ny, static_cast<long>(y + radius) + 1); ++j) {
    for (long i = std::max(0L, static_cast<long>(x - radius) - 1);
         i < std::min(nx, static_cast<long>(x + radius) + 1); ++i) {
      const double v = m.image.pixels[static_cast<std::size_t>(j * nx + i)];
      if (std::hypot(i + 1.0 - x, j + 1.0 - y) <= radius && !std::isnan(v)) sum += v;
    }
  }
  return sum;
}

// The road: its frames through tesswarp, the mosaic before rejection, then
// tesscull, tesspaircull and tessveto.
class TessvetoRoad : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const SynthSpec spec = outlier_spec();
    road_ = new Road(spec);
    before_ = new Mosaic(co_add_mosaic(*road_, "before"));
    std::vector<std::string> devs, duals, rmasks;
    for (int k = 0; k < spec.frames; ++k) {
      devs.push_back("dev_" + synth_frame_name(k));
      duals.push_back("dual_" + synth_frame_name(k));
      rmasks.push_back(tessveto_output_name(road_->dir.file("data/" + synth_frame_name(k)),
                                            road_->dir.file("veto/rmask").c_str()));
    }
    skyweave::synth::write_list_file(road_->dir.file("devs.lst"), devs);
    skyweave::synth::write_list_file(road_->dir.file("duals.lst"), duals);
    skyweave::synth::write_list_file(road_->dir.file("rmasks.lst"), rmasks);
    run_ok(*road_, "tesscull",
           {"-f", "grf.tbl", "-g", "geom.tbl", "-u", "uncs.lst", "-l", "devs.lst", "-st", "5",
            "-sb", "100"});
    run_ok(*road_, "tesspaircull",
           {"-f", "grf.tbl", "-g", "devs.lst", "-mi", "1", "-l", "duals.lst"});
    mkdir(road_->dir.file("veto").c_str(), 0755);
    run_ok(*road_, "tessveto",
           {"-id", "data/frames.lst", "-io", "devs.lst", "-dd", "duals.lst", "-t", "0.5", "-tt",
            "5", "-tb", "5", "-ro", "-o", "veto/rmask"});
  }
  static void TearDownTestSuite() {
    delete before_;
    delete road_;
  }
  static Road* road_;
  static Mosaic* before_;
};

Road* TessvetoRoad::road_ = nullptr;
Mosaic* TessvetoRoad::before_ = nullptr;

// Every hit carries the MO and DU bits; clean sky and star cores stay
// unflagged; Stat.tbl counts what the masks hold.
void check_masks(const Road& road) {
  const SynthSpec spec = outlier_spec();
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

// The rejection masks go back into tesswarp as its DMASK list with the MO
// and DU bits fatal; the mosaic of that second pass matches an independent
// co-add of its files, loses the hits that the first pass's mosaic shows,
// and agrees with the mosaic of the same frames made without the hits.
void check_mosaic(Road& road, const Mosaic& before) {
  const SynthSpec spec = outlier_spec();
  // The second pass replaces the first pass's regridded files.
  ASSERT_NO_FATAL_FAILURE(
      run_ok(road, "tesswarp",
             {"-id", "data/frames.lst", "-iu", "data/uncs.lst", "-fi", "grf.tbl", "-o", "interp",
              "-c", "cov", "-g", "geom.tbl", "-d", "rmasks.lst", "-td", "6"}));
  for (int k = 0; k < spec.frames; ++k) {
    const std::string root = synth_frame_name(k).substr(0, synth_frame_name(k).size() - 5);
    const auto out = skyweave::testing::read_outputs(road.dir, root, synth_unc_name(k), false);
    road.images[static_cast<std::size_t>(k)] = out.image;
    road.uncs[static_cast<std::size_t>(k)] = out.unc;
    road.covs[static_cast<std::size_t>(k)] = out.cov;
  }
  const Mosaic after = co_add_mosaic(road, "after");
  long differ = 0;
  for (int y = 0; y < road.ny; ++y) {
    for (int x = 0; x < road.nx; ++x) {
      const auto e = co_add(road, skyweave::testing::Weights::kInverseVariance, x, y);
      const double v = after.image.pixels[static_cast<std::size_t>(y * road.nx + x)];
      if (e[1] > 0.0 && !skyweave::testing::agrees(v, e[0]) && differ++ < 3) {
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << v << " vs " << e[0];
      }
    }
  }
  EXPECT_EQ(differ, 0);

  SynthSpec plain = spec;
  plain.hits = 0;
  Road clean_road(plain);
  const Mosaic clean = co_add_mosaic(clean_road, "clean");
  const skyweave::WcsPtr wcs = header_wcs(after.image.cards);
  std::vector<SynthHit> hits;
  synth_frames(spec, &hits);
  int within3 = 0, within5 = 0;
  std::vector<double> excess_before;
  for (const SynthHit& h : hits) {
    const auto [x, y] = mosaic_pixel(wcs.get(), h.ra, h.dec);
    const std::size_t n = static_cast<std::size_t>(y * road.nx + x);
    const double sigma = after.unc.pixels[n];
    const double diff = std::fabs(after.image.pixels[n] - clean.image.pixels[n]) / sigma;
    within3 += diff <= 3.0;
    within5 += diff <= 5.0;
    excess_before.push_back((before.image.pixels[n] - clean.image.pixels[n]) /
                            before.unc.pixels[n]);
  }
  const int n = static_cast<int>(hits.size());
  EXPECT_GE(within3, 0.95 * n) << within3 << " of " << n;
  EXPECT_EQ(within5, n);
  std::nth_element(excess_before.begin(), excess_before.begin() + n / 2, excess_before.end());
  EXPECT_GT(excess_before[static_cast<std::size_t>(n / 2)], 5.0);
  std::printf("hits within 3 sigma %d, within 5 sigma %d of %d; median excess before %g\n", within3,
              within5, n, excess_before[static_cast<std::size_t>(n / 2)]);

  // Star fluxes: an aperture of 3 FWHM (the widest star) in both mosaics.
  const std::string stars = skyweave::synth::read_text_file(road.dir.file("data/stars.tbl"));
  int compared = 0;
  for (const std::string& line : skyweave::synth::masked_date_lines(stars)) {
    double ra = 0, dec = 0, flux = 0;
    if (line.empty() || line[0] == '|' || line[0] == '\\' ||
        std::sscanf(line.c_str(), "%lf %lf %lf", &ra, &dec, &flux) != 3) {
      continue;
    }
    const auto [x, y] = mosaic_pixel(wcs.get(), ra, dec);
    if (x < 12 || y < 12 || x >= road.nx - 12 || y >= road.ny - 12) continue;
    const double a = aperture(after, wcs.get(), ra, dec, 11.0);
    const double c = aperture(clean, wcs.get(), ra, dec, 11.0);
    if (std::isnan(a) || std::isnan(c) || c == 0.0) continue;
    ++compared;
    EXPECT_NEAR(a, c, 0.005 * std::fabs(c)) << ra << " " << dec;
  }
  EXPECT_GT(compared, 5);
}

// One test, so that ctest makes the road once: the masks are checked before
// the second pass replaces the road's regridded files.
TEST_F(TessvetoRoad, MasksCarryTheHitsAndRejectionReachesTheMosaic) {
  ASSERT_NO_FATAL_FAILURE(check_masks(*road_));
  check_mosaic(*road_, *before_);
}

}  // namespace
