// Seeded catalogues for the band merger: true objects seen in several
// bands with per-source Gaussian position errors (sigma x, sigma y in a
// range, correlation up to a limit), per-band registration jitter matching
// a BPRU table, optional close companions and unrelated sources. Written
// as the suite writes point-source lists (Delta_XY the signed square root
// of the covariance).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "synth/point_source_lists.h"
#include "synth/temp_dir.h"

namespace skyweave::synth {

struct MergeFieldSpec {
  std::uint64_t seed = 1;
  int nbands = 2;
  int objects = 1000;                        // true objects
  std::vector<double> detection;             // probability per band (empty: 1)
  double spacing = 0.0;                      // > 0: objects on a grid this far apart [px], isolated
  double width = 10000.0, height = 10000.0;  // field [px] when not on a grid
  double sigma_min = 0.05, sigma_max = 0.35;  // [px]
  double max_correlation = 0.7;
  std::vector<double> jitter;                       // registration jitter per band [px], one axis
  double jitter_correlation = 0.0;                  // of a band's jitter in x and in y
  double companion_fraction = 0.0;                  // objects with a companion
  double companion_min = 0.3, companion_max = 2.0;  // its distance [px]
  int unrelated = 0;                                // further sources per band, anywhere
  double pixel_arcsec = 1.0;                        // scale of the lists (CDELT)
};

struct MergeSource {
  int srcid = 0;
  int object = -1;  // the true object, -1 for an unrelated source
  double x = 0.0, y = 0.0;
  double sigma_x = 0.0, sigma_y = 0.0, cov_xy = 0.0;
};

struct MergeField {
  std::vector<std::vector<MergeSource>> bands;
  std::vector<double> true_x, true_y;  // by object (companions included)
};

// make_merge_field: the sources of every band; srcids count from 1 in each
// band, in the order made.
MergeField make_merge_field(const MergeFieldSpec& spec);

// write_merge_field: band b as KORU channel b + 1 (b < 4) or MELK channel
// b - 3, named "band<b+1>.tbl"; with jitter, also "bpru.tbl" of every band
// pair (X_sigma = Y_sigma = the root of both jitters squared, in arcsec;
// XY_csd the signed root of their covariance).
// Returns the list paths.
std::vector<std::string> write_merge_field(const TempDir& dir, const MergeField& field,
                                           const MergeFieldSpec& spec);

}  // namespace skyweave::synth
