// The co-addition road's fixture: dithered SIP frames with uncertainty
// images, the grid refgrid derives for them and tesswarp's regridded
// frames, uncertainty and coverage images read back; and an independent
// weighted co-addition of those files, in double, to check the co-added
// tiles and the mosaics against.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "support/common/wcstools.h"
#include "synth/fits_frames.h"
#include "synth/fits_readback.h"
#include "synth/synthsky.h"
#include "synth/temp_dir.h"

namespace skyweave::testing {

// 8 dithered 64-pixel frames with 30 stars and noise, no spike.
SynthSpec road_spec();

// The regridded frames of one tesswarp run, as files and geometry rows.
// In dir: data/ (the frames), grf.tbl, geom.tbl, interp_* (tesswarp's
// files), covs.lst and uncs.lst (the regridded coverage and uncertainty
// images, geometry order).
struct Road {
  synth::TempDir dir;
  int nx = 0, ny = 0;  // the grid
  std::vector<synth::FitsImageData> images, uncs, covs;
  std::vector<std::array<int, 5>> rows;  // id, nx, ny, x offset, y offset

  explicit Road(const SynthSpec& spec = road_spec());
};

enum class Weights { kInverseVariance, kCoverage, kPlain };

// The co-added image, coverage and uncertainty of GRF pixel (x, y) (0-based),
// from the regridded files in geometry order: sum(v w)/sum(w), sum(c) and
// 1/sqrt(sum(w)), with w = c/s^2, c or 1; NaN, 0, NaN where no frame gives
// a sample.
std::array<double, 3> co_add(const Road& road, Weights weights, int x, int y);

// Equal within 2e-6 relative, or both NaN.
bool agrees(double actual, double expected);

// The mosaics of one tiled co-addition (unc empty without uncertainties).
struct Mosaics {
  synth::FitsImageData image, cov, unc;
};

// tesssum with -c (and with `uncertainties` -u -uu) into <name>/sum_*, tiles
// of tx x ty, then tessjoin of the image tiles with the coverage tiles, of
// the coverage tiles and of the uncertainty tiles into <name>/image.fits,
// cov.fits and unc.fits; the coverage and uncertainty tile lists come from
// the tiles list by name.
Mosaics tiled_road(const Road& road, const std::string& name, int tx, int ty,
                   bool uncertainties = true);

// The road's grid as a synthetic frame description, from its GRF table.
synth::FrameDescription grid_of(const Road& road);

// The libwcs record of a header's cards (null when wcsinit makes none).
WcsPtr header_wcs(const std::vector<std::string>& cards);

// The sky position [deg] of FITS pixel (x, y) by libwcs.
std::array<double, 2> sky(const WorldCoor* wcs, double x, double y);

// The angle [deg] between two (ra, dec) positions, for small separations.
double angle_deg(const std::array<double, 2>& a, const std::array<double, 2>& b);

}  // namespace skyweave::testing
