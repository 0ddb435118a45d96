// prfcheck's work for the main job's PRF step: the isolated bright stars of
// synthsky's star list, stamps with their sky level taken off, and the
// PRF respbuild built against synthsky's injected Gaussian.
#pragma once

#include <string>
#include <vector>

#include "harness/star_list.h"

// The stars brighter than `min_flux` with no other star of the list within
// `isolation_arcsec`.
std::vector<ListedStar> isolated_stars(const std::vector<ListedStar>& stars, double min_flux,
                                       double isolation_arcsec);

// The median of the finite pixels on the outer ring of a w x h stamp (NaN
// when none is finite).
double border_median(const std::vector<float>& pixels, long w, long h);

// A PRF grid (x fastest, the star on the centre pixel, `factor` samples per
// stamp pixel) against the pixel response of a circular Gaussian of
// `sigma_px`: the centroid's distance from the centre pixel, the FWHM of
// each (the mean of the widths at half the centre's value along x and y
// through the centre), and the rms difference of the unit-sum grids within 6 px over the
// response's peak.
struct PrfScores {
  double centroid_px = 0, fwhm_px = 0, injected_fwhm_px = 0, shape = 0;
};
PrfScores score_prf(const std::vector<float>& prf, long nx, long ny, int factor, double sigma_px);
