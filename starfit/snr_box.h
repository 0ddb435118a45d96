// The signal-to-noise box arithmetic of the point-source table: noise
// planes on the grid reference frame (one whole noise image, or the tiles
// of a co-addition with their offsets), the box of pixels around a source
// position and the noise of the four models. No I/O and no table access:
// the table's ComputeSNR variants (starfit/point_source_snr.cpp) read the
// files and fill the column.
//
// Positions are FITS pixel coordinates of the GRF (pixel p covers
// [p - 0.5, p + 0.5)); planes are indexed from 0.
#pragma once

#include <cstddef>
#include <vector>

namespace starfit {

// One noise image or tile: nx x ny values, x fastest, whose first pixel is
// GRF pixel (offset_x, offset_y) counted from 0; its coverage values at
// the same places, or none.
struct NoisePlane {
  int nx = 0;
  int ny = 0;
  int offset_x = 0;
  int offset_y = 0;
  int line = 0;  // the tile's line in its list (1 = first), for messages
  std::vector<float> noise;
  std::vector<float> coverage;  // empty: no coverage

  bool Holds(int u, int v) const { return u >= 0 && u < nx && v >= 0 && v < ny; }
  float Noise(int u, int v) const { return noise[static_cast<std::size_t>(v) * nx + u]; }
};

// A noise value counts when it is neither NaN nor exactly 0; a coverage
// value when it is not NaN and above 0.
bool valid_noise(float value);
bool valid_coverage(float value);

// Whether a position can be placed on a pixel grid at all: finite and
// within +-2^30 on both axes (a NaN or huge position has no pixel).
bool placeable(float x, float y);

// The pixel (counted from 1) nearest to a FITS coordinate, halves toward
// zero; the position must be placeable.
int nearest_pixel(float position);
// Pixels of a box of `width` before the nearest pixel: width / 2, one
// fewer for an even width when the position lies at or below the middle
// of its truncated pixel.
int box_half_width(int width, float position);

// The box of W x H pixels around a position and what its pixels hold.
struct BoxSum {
  int n = 0;           // valid noise pixels counted
  float squares = 0;   // their squares' sum (single precision)
  double coverage = 1; // mean of the valid coverage pixels, 1 without any
};

// The box sum within one plane, centred on plane pixel (u, v) for the
// position (x, y): the box pixels inside the plane only; coverage from the
// plane's own coverage values when it has them.
BoxSum plane_box_sum(const NoisePlane& plane, int u, int v, float x, float y, int width,
                     int height);

// The box sum over a set of tiles: the box in tile `holder` at (u, v),
// then each box pixel that tile leaves missing taken from the first tile
// in list order that holds a valid value there. A GRF pixel is counted at
// most once, however many tiles overlap it.
BoxSum tiles_box_sum(const std::vector<NoisePlane>& tiles, int holder, int u, int v, float x,
                     float y, int width, int height);

// The inputs of the noise models: the model (0 to 3), gain, read noise,
// average background and the table's flux conversion factor.
struct NoiseModel {
  int model = 0;
  double gain = 1.0;
  double read_noise = 0.0;
  double background = 0.0;
  double conversion = 1.0;
  bool with_coverage = false;
};

// The photon and read-noise budget of model 3 over `pixels` pixels, for a
// source of table flux `flux`: sqrt((pixels (|B| + r^2/g) + F/conv) / (g A)).
float budget_noise(const NoiseModel& m, int pixels, float flux, double coverage);
// sqrt(V + F / conv / (g A)) of model 2, V the box noise squared.
float photon_noise(const NoiseModel& m, double variance, float flux, double coverage);
// F / conv / noise when both are positive, else the table's bad value.
float signal_to_noise(const NoiseModel& m, float flux, float noise);

}  // namespace starfit
