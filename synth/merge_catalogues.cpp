/*
 * Draws a seeded field of true objects and the sources each band sees of them, then writes those
 * sources as list tables. make_merge_field places the objects first, since the bands all look at
 * the same true positions; each band then draws its detections, its errors and its unrelated
 * sources. One random stream runs through all of this, so adding or moving a draw changes
 * everything drawn after it. write_merge_field draws nothing: it turns the field into files and
 * needs the same spec, because it takes the band count, pixel scale and jitter from there.
 */
#include "synth/merge_catalogues.h"

#include <cmath>
#include <cstdio>

#include "synth/seeded_random.h"
#include "synth/tarn_tables.h"

namespace skyweave::synth {

namespace {

// A source of object `object` at (x, y) with its drawn errors.
MergeSource observe(SeededRandom* random, const MergeFieldSpec& spec, int object, double x,
                    double y, double jitter) {
  MergeSource s;
  s.object = object;
  s.sigma_x = random->uniform(spec.sigma_min, spec.sigma_max);
  s.sigma_y = random->uniform(spec.sigma_min, spec.sigma_max);
  // The correlation is kept as a covariance, rho times both sigmas, because that is what the lists
  // and the merger's error ellipse need.
  const double rho = random->uniform(-spec.max_correlation, spec.max_correlation);
  s.cov_xy = rho * s.sigma_x * s.sigma_y;
  const double z1 = random->gaussian(), z2 = random->gaussian();
  const double j1 = random->gaussian(), j2 = random->gaussian();
  const double r = spec.jitter_correlation;
  s.x = x + s.sigma_x * z1 + jitter * j1;
  // Mixing z1 into y gives the two errors the correlation rho and leaves their widths alone: with
  // rho = 0.6 the factor is 0.6 z1 + 0.8 z2, whose variance is 0.36 + 0.64 = 1. The jitter below
  // is correlated by r in the same way.
  s.y = y + s.sigma_y * (rho * z1 + std::sqrt(1.0 - rho * rho) * z2) +
        jitter * (r * j1 + std::sqrt(1.0 - r * r) * j2);
  return s;
}

void place_objects(SeededRandom* random, const MergeFieldSpec& spec, MergeField* field) {
  // The grid is the smallest square that holds all objects: 1000 objects give 32 per row, and k =
  // 33 lands in column 2, row 2. Zero stands for no grid and selects the random placement.
  const int per_row = spec.spacing > 0.0 ? static_cast<int>(std::ceil(std::sqrt(spec.objects))) : 0;
  for (int k = 0; k < spec.objects; ++k) {
    double x, y;
    if (per_row > 0) {
      x = spec.spacing * (1 + k % per_row);
      y = spec.spacing * (1 + k / per_row);
    } else {
      x = random->uniform(0.0, spec.width);
      y = random->uniform(0.0, spec.height);
    }
    field->true_x.push_back(x);
    field->true_y.push_back(y);
    if (random->uniform() < spec.companion_fraction) {
      const double r = random->uniform(spec.companion_min, spec.companion_max);
      const double t = random->uniform(0.0, 6.283185307179586);
      // A companion takes the next index as an object of its own, so it is detected separately
      // from its primary, and later objects no longer have index k.
      field->true_x.push_back(x + r * std::cos(t));
      field->true_y.push_back(y + r * std::sin(t));
    }
  }
}

}  // namespace

MergeField make_merge_field(const MergeFieldSpec& spec) {
  SeededRandom random(spec.seed);
  MergeField field;
  place_objects(&random, spec, &field);
  field.bands.resize(static_cast<std::size_t>(spec.nbands));
  for (int b = 0; b < spec.nbands; ++b) {
    // Bands past the end of a short list fall back to certain detection and no jitter.
    const double p = b < static_cast<int>(spec.detection.size()) ? spec.detection[b] : 1.0;
    const double jitter = b < static_cast<int>(spec.jitter.size()) ? spec.jitter[b] : 0.0;
    std::vector<MergeSource>& band = field.bands[static_cast<std::size_t>(b)];
    for (std::size_t o = 0; o < field.true_x.size(); ++o)
      if (random.uniform() < p)
        band.push_back(
            observe(&random, spec, static_cast<int>(o), field.true_x[o], field.true_y[o], jitter));
    // On a grid the unrelated sources cover a square a little larger than the grid: 1000 objects
    // 10 px apart reach 320 px, the square 336 px.
    const double w = spec.spacing > 0.0 ? spec.spacing * (std::sqrt(spec.objects) + 2) : spec.width;
    const double h = spec.spacing > 0.0 ? w : spec.height;
    for (int k = 0; k < spec.unrelated; ++k)
      band.push_back(
          observe(&random, spec, -1, random.uniform(0.0, w), random.uniform(0.0, h), jitter));
    // Numbered last, so that a srcid is its index in the band plus one, unrelated sources
    // included.
    for (std::size_t k = 0; k < band.size(); ++k) band[k].srcid = static_cast<int>(k) + 1;
  }
  return field;
}

std::vector<std::string> write_merge_field(const TempDir& dir, const MergeField& field,
                                           const MergeFieldSpec& spec) {
  std::vector<std::string> paths;
  const double degrees = spec.pixel_arcsec / 3600.0;
  for (int b = 0; b < spec.nbands; ++b) {
    OrlixListSpec list;
    list.instrument = b < 4 ? "KORU" : "MELK";
    list.channel = b < 4 ? b + 1 : b - 3;
    list.cdelt1 = -degrees;
    list.cdelt2 = degrees;
    list.naxis1 = list.naxis2 = 100000;
    for (const MergeSource& s : field.bands[static_cast<std::size_t>(b)]) {
      OrlixSource o(s.srcid, s.x, s.y);
      o.delta_x = s.sigma_x;
      o.delta_y = s.sigma_y;
      o.delta_xy = delta_xy_of(s.cov_xy);
      list.sources.push_back(o);
    }
    paths.push_back(write_orlix_list(dir, "band" + std::to_string(b + 1) + ".tbl", list));
  }
  // Without jitter there is nothing to tell the merger about registration, and no pair table is
  // written.
  if (spec.jitter.empty()) return paths;
  TarnTableSpec bpru;
  for (const char* name : {"seed_index", "cand_index", "X_sigma", "Y_sigma", "XY_csd"})
    bpru.columns.push_back({name});
  for (int b = 0; b < spec.nbands; ++b) {
    for (int c = b + 1; c < spec.nbands; ++c) {
      const double jb = b < static_cast<int>(spec.jitter.size()) ? spec.jitter[b] : 0.0;
      const double jc = c < static_cast<int>(spec.jitter.size()) ? spec.jitter[c] : 0.0;
      // The offset between two bands carries both jitters, so their variances add: 0.3 and 0.4 px
      // give 0.5 px.
      const double root = std::sqrt(jb * jb + jc * jc) * spec.pixel_arcsec;
      const double r = spec.jitter_correlation;
      char sigma[40], csd[40];
      std::snprintf(sigma, sizeof sigma, "%.17g", root);
      // Squaring this cell gives |r| root², the size of the covariance, and the sign is carried
      // outside the root: r = -0.25 with root 0.5 is written as -0.25.
      std::snprintf(csd, sizeof csd, "%.17g", std::copysign(std::sqrt(std::fabs(r)), r) * root);
      bpru.rows.push_back(
          TarnRow({std::to_string(b + 1), std::to_string(c + 1), sigma, sigma, csd}));
    }
  }
  write_tarn_table(dir, "bpru.tbl", bpru);
  return paths;
}

}  // namespace skyweave::synth
