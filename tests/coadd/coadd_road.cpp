/*
 * Runs the road's programs in one temporary directory and holds the arithmetic that their output
 * is checked against. The Road constructor runs refgrid, then tesswarp on the resulting grid, and
 * keeps the regridded images in memory beside their geometry rows. From there tiled_road runs
 * tesssum and tessjoin on the files, while co_add computes grid pixels from the images in memory.
 * The other functions supply the tolerance and the sky coordinates for comparing the two.
 */
#include "tests/coadd/coadd_road.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <limits>

#include "synth/text_files.h"
#include "tests/support/run_program.h"
#include "tests/support/tables/tarn_readback.h"
#include "tests/support/warp_outputs.h"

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

// A failed program is recorded with EXPECT and the constructor goes on, so later errors about
// files or keywords may only follow from the first failure.
Road::Road(const SynthSpec& spec) {
  synth_write_dataset(spec, dir.file("data"));
  ProgramResult r = run_program("refgrid", {"-i", "data/frames.tbl", "-o", "grf.tbl"}, dir.path());
  EXPECT_EQ(r.exit_status, 0) << r.output;
  r = skyweave::testing::run_tesswarp(
      dir, {"-id", "data/frames.lst", "-iu", "data/uncs.lst", "-fi", "grf.tbl", "-o", "interp",
            "-c", "cov", "-g", "geom.tbl"});
  EXPECT_EQ(r.exit_status, 0) << r.output;
  const auto grf = skyweave::testing::read_tarn_keywords(dir.file("grf.tbl"));
  nx = std::stoi(grf.at("NAXIS1"));
  ny = std::stoi(grf.at("NAXIS2"));
  rows = skyweave::testing::read_int_rows(dir.file("geom.tbl"), 5).rows;
  std::string covs_text, uncs_text;
  for (int i = 0; i < spec.frames; ++i) {
    // Drops the five characters of ".fits", because the coverage name puts its own ending after
    // the root.
    const std::string root = synth_frame_name(i).substr(0, synth_frame_name(i).size() - 5);
    const skyweave::testing::WarpOutputs out =
        skyweave::testing::read_outputs(dir, root, synth_unc_name(i), false);
    // Entry k of these vectors must belong to row k of geom.tbl: co_add indexes all four with the
    // same k.
    images.push_back(out.image);
    uncs.push_back(out.unc);
    covs.push_back(out.cov);
    covs_text += "interp_" + root + "_cov.fits\n";
    uncs_text += "interp_unc_" + synth_unc_name(i) + "\n";
  }
  skyweave::synth::write_text_file(dir.file("covs.lst"), covs_text);
  skyweave::synth::write_text_file(dir.file("uncs.lst"), uncs_text);
}

// With inverse-variance weights, samples 10 (s = 1) and 20 (s = 2), both of coverage 1, weigh 1
// and 0.25: the image is 15 / 1.25 = 12, the coverage 2 and the uncertainty 1 / sqrt(1.25), about
// 0.894.
std::array<double, 3> co_add(const Road& road, Weights weights, int x, int y) {
  double signal = 0, weight = 0, coverage = 0;
  int used = 0;
  for (std::size_t k = 0; k < road.rows.size(); ++k) {
    const auto& [id, w, h, ox, oy] = road.rows[k];
    const int i = x - ox, j = y - oy;
    if (i < 0 || j < 0 || i >= w || j >= h) continue;
    const double v = road.images[k].pixels[j * w + i];
    // Without inverse-variance weights s is 1, so the uncertainty images are not read and cannot
    // exclude a sample.
    const double s = weights == Weights::kInverseVariance ? road.uncs[k].pixels[j * w + i] : 1.0;
    // A zero uncertainty would give an infinite weight; a sample dropped here adds nothing to the
    // coverage either.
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

// A NaN on one side only is a mismatch. For an expected 100 the tolerance is 2e-4; for an expected
// 0 only the 1e-30 remains.
bool agrees(double actual, double expected) {
  if (std::isnan(expected) || std::isnan(actual)) return std::isnan(expected) && std::isnan(actual);
  return std::fabs(actual - expected) <= 2e-6 * std::fabs(expected) + 1e-30;
}

namespace {

// A list of tile names with "_Image.fits" turned into `suffix`.
std::string renamed_list(const std::string& tiles_list, const std::string& suffix) {
  // Only the length of the ending is cut, so each line must end in "_Image.fits":
  // "sum_Tile_006_Image.fits" with "_Unc.fits" becomes "sum_Tile_006_Unc.fits".
  std::string out;
  for (const std::string& line : skyweave::synth::masked_date_lines(tiles_list)) {
    out += line.substr(0, line.size() - std::string("_Image.fits").size()) + suffix + "\n";
  }
  return out;
}

// The ASSERT returns from this function alone, so tiled_road carries on to its next step after a
// failed join.
void join(const Road& road, const std::vector<std::string>& args) {
  std::vector<std::string> all = {"-f", "grf.tbl"};
  all.insert(all.end(), args.begin(), args.end());
  const ProgramResult r = run_program("tessjoin", all, road.dir.path());
  ASSERT_EQ(r.exit_status, 0) << r.output;
}

}  // namespace

Mosaics tiled_road(const Road& road, const std::string& name, int tx, int ty, bool uncertainties) {
  // Runs on one road share its directory, so each needs its own name to keep its tiles and mosaics
  // apart.
  mkdir(road.dir.file(name).c_str(), 0755);
  const std::string prefix = name + "/sum";
  std::vector<std::string> args = {"-f",  "grf.tbl",           "-g",  "geom.tbl",
                                   "-to", name + "/tiles.tbl", "-ti", name + "/tiles.map",
                                   "-tx", std::to_string(tx),  "-ty", std::to_string(ty),
                                   "-c",  "covs.lst",          "-o",  prefix};
  if (uncertainties) {
    args.insert(args.end(), {"-u", "uncs.lst", "-uu", "-tu", name + "/unc_tiles.lst"});
  }
  const ProgramResult r = run_program("tesssum", args, road.dir.path());
  EXPECT_EQ(r.exit_status, 0) << r.output;
  const std::string tiles = skyweave::synth::read_text_file(road.dir.file(prefix + "_Tiles_List"));
  skyweave::synth::write_text_file(road.dir.file(name + "/cov.lst"),
                                   renamed_list(tiles, "_Cov.fits"));
  join(road, {"-g", name + "/tiles.tbl", "-c", name + "/cov.lst", "-o", name + "/image.fits"});
  join(road, {"-g", name + "/cov.lst", "-o", name + "/cov.fits"});
  Mosaics m{synth::read_fits_image(road.dir.file(name + "/image.fits")),
            synth::read_fits_image(road.dir.file(name + "/cov.fits")),
            {}};
  if (uncertainties) {
    skyweave::synth::write_text_file(road.dir.file(name + "/unc.lst"),
                                     renamed_list(tiles, "_Unc.fits"));
    join(road, {"-g", name + "/unc.lst", "-o", name + "/unc.fits"});
    m.unc = synth::read_fits_image(road.dir.file(name + "/unc.fits"));
  }
  return m;
}

synth::FrameDescription grid_of(const Road& road) {
  const auto grf = read_tarn_keywords(road.dir.file("grf.tbl"));
  synth::FrameDescription grid;
  grid.form = synth::LinearForm::kCdeltCrota;
  grid.nx = road.nx;
  grid.ny = road.ny;
  grid.ra = std::stod(grf.at("CRVAL1"));
  grid.dec = std::stod(grf.at("CRVAL2"));
  grid.crpix1 = std::stod(grf.at("CRPIX1"));
  grid.crpix2 = std::stod(grf.at("CRPIX2"));
  grid.cdelt1 = std::stod(grf.at("CDELT1"));
  grid.cdelt2 = std::stod(grf.at("CDELT2"));
  grid.crota2 = std::stod(grf.at("CROTA2"));
  return grid;
}

WcsPtr header_wcs(const std::vector<std::string>& cards) {
  std::string header;
  for (const std::string& c : cards) header += c;
  // FITS cards are 80 characters with no separator, so END is padded with 77 blanks to a full
  // card.
  header += std::string("END") + std::string(77, ' ');
  return WcsPtr(wcsinit(header.c_str()));
}

std::array<double, 2> sky(const WorldCoor* w, double x, double y) {
  double ra = 0, dec = 0;
  pix2wcs(const_cast<WorldCoor*>(w), x, y, &ra, &dec);
  return {ra, dec};
}

// The cosine turns a difference in right ascension into an angle on the sky: 0.002 degrees at
// declination 60 counts as 0.001.
double angle_deg(const std::array<double, 2>& a, const std::array<double, 2>& b) {
  return std::hypot((a[0] - b[0]) * std::cos(b[1] * M_PI / 180.0), a[1] - b[1]);
}

}  // namespace skyweave::testing
