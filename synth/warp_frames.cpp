/*
 * Builds synthetic frames, output grids, test images and sample tables. An entry of the fixed grid
 * table is combined with an input frame to derive an output grid. Source centres and the quadratic
 * use 1-based FITS positions, so the image loops add 1 to their 0-based indices. Both Gaussian
 * sources run one helper and differ only in the cut they pass.
 */
#include "synth/warp_frames.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace skyweave::synth {

const std::vector<WarpGridSpec>& warp_grids() {
  // Built once, on the first call, and kept until the program ends, so references into it, such as
  // those from warp_grid_named, stay valid.
  static const std::vector<WarpGridSpec> grids = {
      {"identity", WarpGrid::kIdentity, 1.0, 0.0, 0.0, 0.0},
      {"shift (0.3, 0.7)", WarpGrid::kShift, 1.0, 0.0, 0.3, 0.7},
      {"scale 0.5", WarpGrid::kHalf, 0.5, 0.0, 0.0, 0.0},
      {"scale 2", WarpGrid::kDouble, 2.0, 0.0, 0.0, 0.0},
      {"rotation 17", WarpGrid::kRotated, 1.0, 17.0, 0.0, 0.0},
  };
  return grids;
}

const WarpGridSpec& warp_grid_named(WarpGrid kind) {
  for (const WarpGridSpec& g : warp_grids()) {
    if (g.kind == kind) return g;
  }
  throw std::logic_error("no such grid");
}

FrameDescription warp_input_frame(int n, bool zero_sip) {
  FrameDescription f;
  f.nx = f.ny = n;
  f.ra = 150.0;
  f.dec = 2.0;
  f.cdelt1 = -1.0 / 3600.0;
  f.cdelt2 = 1.0 / 3600.0;
  if (zero_sip) {
    SipPolynomial a, b;
    a.order = b.order = 2;
    set_frame_sip(f, a, b, 2);
  }
  return f;
}

FrameDescription warp_output_grid(const FrameDescription& frame, const WarpGridSpec& spec) {
  FrameDescription g = frame;
  // Done before the identity return, so that grid loses its SIP terms too.
  g.sip.reset();
  if (spec.kind == WarpGrid::kIdentity) return g;
  // The frame's footprint turned by any angle, plus three input pixels a side.
  const double span = frame.nx * 1.45 + 8.0;
  // For nx = 64 the span is 100.8 input pixels, giving m = 202 at scale 0.5 and 51 at scale 2.
  // Only nx enters, so the frame is taken to be square.
  const long m = static_cast<long>(std::ceil(span / spec.scale));
  g.nx = g.ny = m;
  g.cdelt1 = frame.cdelt1 * spec.scale;
  g.cdelt2 = frame.cdelt2 * spec.scale;
  g.crota2 = spec.rotation;
  // The centre of m pixels counted from 1: m = 202 gives 101.5, midway between pixels 101 and 102.
  // The shift is then added in output pixels.
  g.crpix1 = 0.5 * (m + 1) + spec.shift_x;
  g.crpix2 = 0.5 * (m + 1) + spec.shift_y;
  return g;
}

std::vector<double> ramp_with_star(int n) {
  std::vector<double> v(static_cast<std::size_t>(n) * n);
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      // The star sits off centre and at different x and y, so a flipped or transposed image does
      // not match. The divisor 4.5 below is 2 sigma^2 for a sigma of 1.5 pixels.
      const double dx = i + 1 - 0.45 * n, dy = j + 1 - 0.55 * n;
      v[static_cast<std::size_t>(j) * n + i] =
          2.0 + 0.1 * i + 0.05 * j + 40.0 * std::exp(-(dx * dx + dy * dy) / 4.5);
    }
  }
  return v;
}

double quadratic(double x, double y) {
  return 3.0 + 0.2 * x - 0.1 * y + 0.01 * x * x + 0.02 * x * y - 0.015 * y * y;
}

std::vector<double> quadratic_ramp(int n) {
  std::vector<double> v(static_cast<std::size_t>(n) * n);
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(j) * n + i] = quadratic(i + 1, j + 1);
  }
  return v;
}

namespace {

// The Gaussian of total flux `flux` centred at (cx, cy), 0 where the squared
// distance exceeds cut_r2 sigma^2.
std::vector<double> gaussian(int n, double cx, double cy, double sigma, double flux,
                             double cut_r2) {
  std::vector<double> v(static_cast<std::size_t>(n) * n, 0.0);
  // Makes the integral over the whole plane equal flux; the sum of the pixels misses whatever
  // falls outside the image or the cut.
  const double norm = flux / (2.0 * M_PI * sigma * sigma);
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const double dx = i + 1 - cx, dy = j + 1 - cy, r2 = dx * dx + dy * dy;
      if (r2 > cut_r2 * sigma * sigma) continue;
      v[static_cast<std::size_t>(j) * n + i] = norm * std::exp(-r2 / (2.0 * sigma * sigma));
    }
  }
  return v;
}

}  // namespace

std::vector<double> gaussian_source(int n, double cx, double cy, double sigma, double flux) {
  return gaussian(n, cx, cy, sigma, flux, INFINITY);
}

std::vector<double> compact_source(int n, double cx, double cy, double sigma, double flux) {
  // The cut is compared with squared distances, so 4.5 sigma is passed as 4.5^2 = 20.25; a sigma
  // of 2 keeps pixels up to 9 pixels away.
  return gaussian(n, cx, cy, sigma, flux, 20.25);
}

TarnTableSpec grid_sample_table(int g, bool with_weight) {
  TarnTableSpec spec;
  spec.columns = {{"point_id", 0, "int"}, {"x", 0, "double"}, {"y", 0, "double"}};
  if (with_weight) spec.columns.push_back({"weight", 0, "double"});
  int id = 0;
  for (int n = 0; n < g; ++n) {
    for (int m = 0; m < g; ++m) {
      char x[32], y[32], w[32];
      // Cell centres: g = 4 gives 0.125, 0.375, 0.625 and 0.875. Seventeen significant digits let
      // a double be read back exactly.
      std::snprintf(x, sizeof x, "%.17g", (m + 0.5) / g);
      std::snprintf(y, sizeof y, "%.17g", (n + 0.5) / g);
      std::snprintf(w, sizeof w, "%.17g", 1.0 / (g * g));
      // The cells must follow the order of spec.columns, with the weight last; ids count up with x
      // running fastest.
      std::vector<std::string> cells = {std::to_string(++id), x, y};
      if (with_weight) cells.push_back(w);
      spec.rows.emplace_back(cells);
    }
  }
  return spec;
}

}  // namespace skyweave::synth
