/*
 * Spreads each input pixel over the output grid as weighted points. A point list is built first,
 * from a regular grid or a table, and make_run gathers the buffers and the pixel area into one
 * SamplingRun that the helpers share. run_sampling then maps the points of each pixel forward and
 * adds their shares into the output arrays, which must start at 0. Only after the last input pixel
 * does sampling_normalise turn the sums into averages, because several input pixels can feed one
 * output pixel.
 */
#include "interpolation/methods/point_sampling.h"

#include <cstdio>

#include "interpolation/methods/method_geometry.h"
#include "support/common/pixel_convention.h"
#include "support/polygon/nanvalue.h"

namespace {

namespace px = skyweave::pixel;

// Everything one sampling run shares.
struct SamplingRun {
  InterpGeometry g;
  const TwoPlaneRecord* plane;
  const double* image;
  const double* unc;  // null without uncertainties
  double* out;
  double* out_unc;  // null without uncertainties
  double* covg;
  double* bad_covg;
  double area;  // rx * ry: an input pixel's area in output pixels
  int method;   // 3 or 5, for the trace
  int g_side;   // method 3: points per side
  bool verbose;
};

// Output index of a point at 1-based GRF position (X, Y), or -1 when it
// lands outside the sub-image. The 1e-10 moves a point on a pixel edge into
// the pixel above or to the right; truncation goes toward zero, so X in
// (-1, 0) lands in column 0.
long landing_index(const InterpGeometry& g, double X, double Y, double* sx, double* sy, int* col,
                   int* row) {
  *sx = px::fits_to_continuous(X - g.offset_x) + 1e-10;
  *sy = px::fits_to_continuous(Y - g.offset_y) + 1e-10;
  // The range is tested on the doubles, before the casts, because converting NaN or a value too
  // large for int is undefined. Written as a negated "inside" test, it also rejects NaN, for which
  // every comparison is false.
  if (!(*sx > -1.0 && *sx<g.image_x&& * sy> - 1.0 && *sy < g.image_y)) return -1;
  *col = static_cast<int>(*sx);
  *row = static_cast<int>(*sy);
  if (*col >= g.image_x || *row >= g.image_y) return -1;
  // Rows are stored one after another; widening row first keeps the product out of int arithmetic.
  return static_cast<long>(*row) * g.image_x + *col;
}

// Adds one point of input pixel k (weight w) to output pixel o.
void add_point(const SamplingRun& r, std::size_t k, long o, double w, bool blank) {
  // With rx = ry = 0.5 the area is 0.25, so a point of weight 0.25 adds a share of 0.0625. When
  // the weights of a pixel sum to 1 and all its points land, it adds its whole area.
  const double share = w * r.area;
  if (blank) {
    r.bad_covg[o] += share;
    return;
  }
  r.out[o] += share * r.image[k];
  // Uncertainties are averaged linearly with the same shares as the image, not in quadrature.
  if (r.out_unc) r.out_unc[o] += share * r.unc[k];
  r.covg[o] += share;
}

void trace_pixel(const SamplingRun& r, int i, int j, std::size_t k) {
  const double value = r.image[k];
  if (r.method == 3) {
    const double g2 = static_cast<double>(r.g_side) * r.g_side;
    std::printf("i %d j %d imindx %d img %f gridval %f covgrid %f \n", i, j, static_cast<int>(k),
                value, value * r.area / g2, r.area / g2);
  } else {
    std::printf("i %d j %d imindx %d img %f gridval %f covgrid %f \n", i, j, static_cast<int>(k),
                value, value * r.area, r.area);
  }
}

// Samples input pixel (i, j) at every point.
void sample_pixel(const SamplingRun& r, const std::vector<SamplePoint>& points, int i, int j) {
  const std::size_t k = static_cast<std::size_t>(j) * r.g.nx + i;
  // A NaN in either plane makes the whole pixel blank, so no NaN reaches the sums, where it would
  // spoil good contributions from other pixels.
  const bool blank = iznand(r.image[k]) || (r.unc && iznand(r.unc[k]));
  if (r.verbose) trace_pixel(r, i, j, k);
  // The floor of 1 avoids dividing by zero below, since method 5 also passes through here with
  // whatever grid_ratio holds.
  const int side = r.g_side > 0 ? r.g_side : 1;
  for (std::size_t p = 0; p < points.size(); ++p) {
    const double xin = px::fits_edge(i) + points[p].x, yin = px::fits_edge(j) + points[p].y;
    // Recovers the cell from the point's place in the list, for the trace only: with 3 points per
    // side, p = 5 gives n = 1, m = 2. This relies on the n-outer, m-inner order of
    // sampling_grid_points.
    const int n = r.method == 3 ? static_cast<int>(p) / side : static_cast<int>(p);
    const int m = r.method == 3 ? static_cast<int>(p) % side : 0;
    if (r.verbose && r.method == 5)
      std::printf("i %d j %d n %d xgrid %f ygrid %f wght %f \n", i, j, n, xin, yin, points[p].w);
    double X, Y;
    if (plane1_to_plane2_transform(xin, yin, &X, &Y, r.plane) != kTwoPlaneOnImage) continue;
    double sx, sy;
    // Zeroed because the trace prints them even when landing_index rejects the point before
    // setting them.
    int col = 0, row = 0;
    const long o = landing_index(r.g, X, Y, &sx, &sy, &col, &row);
    if (r.verbose)
      std::printf("i %d j %d n %d m %d xgrid %f ygrid %f xout %f yout %f indx %d indy %d \n", i, j,
                  n, m, xin, yin, sx, sy, col, row);
    if (o < 0) continue;
    add_point(r, k, o, points[p].w, blank);
    if (r.verbose)
      std::printf("npts %d out %ld img %f covg %f\n", r.method == 3 ? static_cast<int>(p) + 1 : 0,
                  o, r.out[o], r.covg[o]);
  }
}

void sampling_normalise(const SamplingRun& r) {
  const double blank = nanvalue_blank_double();
  const std::size_t n = r.g.output_size();
  if (r.verbose && r.method == 5) {
    for (std::size_t o = 0; o < n && o < 2; ++o)
      if (r.covg[o] != 0.0)
        std::printf("i %d imag %f cov %f\n", static_cast<int>(o), r.out[o], r.covg[o]);
  }
  for (std::size_t o = 0; o < n; ++o) {
    // The coverage is replaced before the division, so the new value is also the divisor. A sum of
    // 3.0 with coverage 0.6 and bad coverage 0.25 gets coverage 0.75 and value 4.0. With bad
    // coverage 1 or more, the pixel goes on to become NaN.
    if (r.covg[o] > 0.0 && r.bad_covg[o] != 0.0)
      r.covg[o] = r.bad_covg[o] < 1.0 ? 1.0 - r.bad_covg[o] : 0.0;
    // Also catches pixels that no point reached and those reached by blank points only, and so
    // keeps the division below from dividing by 0.
    if (r.covg[o] == 0.0) {
      r.out[o] = blank;
      if (r.out_unc) r.out_unc[o] = blank;
    } else {
      r.out[o] /= r.covg[o];
      if (r.out_unc) r.out_unc[o] /= r.covg[o];
    }
  }
  if (r.verbose) std::printf("real k %ld \n", interp_count_real(r.out, n));
}

void trace_start(const SamplingRun& r) {
  double rx, ry;
  interp_pixel_ratios(r.plane, &rx, &ry);
  std::printf("imx imy %d %d xoff %d yoff %d\n", r.g.image_x, r.g.image_y, r.g.offset_x,
              r.g.offset_y);
  std::printf("cdelt1 %f cdelt2 %f\n", r.plane->inc1[0], r.plane->inc1[1]);
  std::printf("cdelt1 %f cdelt2 %f\n", r.plane->inc2[0], r.plane->inc2[1]);
  std::printf("pixratio x y %f %f\n", rx, ry);
  if (r.method == 3) {
    const double g = r.g_side, g2 = g * g;
    std::printf("grid ratio, density, size %d %f %f cov grid val %f\n", r.g_side, g2,
                g != 0.0 ? 1.0 / g : 0.0, g2 != 0.0 ? r.area / g2 : 0.0);
  }
}

void run_sampling(SamplingRun& r, const std::vector<SamplePoint>& points) {
  if (r.verbose) trace_start(r);
  for (int j = 0; j < r.g.ny; ++j)
    for (int i = 0; i < r.g.nx; ++i) sample_pixel(r, points, i, j);
  sampling_normalise(r);
}

SamplingRun make_run(const RegridOptions* opts, const ModuleStatus* status,
                     const TwoPlaneRecord* plane, const RegridFrame* frame,
                     const double* image, const double* unc, double* out, double* out_unc,
                     double* covg, double* bad_covg, int method) {
  // The two uncertainty pointers are set or null together, so add_point can test out_unc alone
  // before it reads unc.
  const bool with_unc = opts->unc_present && unc != nullptr && out_unc != nullptr;
  // The initialisers follow the field order of SamplingRun. The area is a placeholder until the
  // ratios are computed below.
  SamplingRun r{interp_geometry(opts, frame->nx, frame->ny),
                plane,
                image,
                with_unc ? unc : nullptr,
                out,
                with_unc ? out_unc : nullptr,
                covg,
                bad_covg,
                0.0,
                method,
                opts->grid_ratio,
                status->verbose != 0};
  double rx, ry;
  interp_pixel_ratios(plane, &rx, &ry);
  r.area = rx * ry;
  return r;
}

}  // namespace

std::vector<SamplePoint> sampling_grid_points(int g) {
  std::vector<SamplePoint> points;
  // With no points nothing is added, so normalising zero-filled outputs makes every pixel NaN.
  if (g < 1) return points;
  const double w = 1.0 / (static_cast<double>(g) * g);
  points.reserve(static_cast<std::size_t>(g) * g);
  // For g = 2 the offsets are 0.25 and 0.75 on each axis and each of the four points weighs 0.25.
  for (int n = 0; n < g; ++n)
    for (int m = 0; m < g; ++m)
      points.push_back({px::continuous_centre(m) / g, px::continuous_centre(n) / g, w});
  return points;
}

std::vector<SamplePoint> sampling_table_points(const FreeFormTable* table) {
  std::vector<SamplePoint> points;
  points.reserve(table->n);
  // The weights are taken as given and not rescaled to sum to 1.
  for (int p = 0; p < table->n; ++p) points.push_back({table->x[p], table->y[p], table->weight[p]});
  return points;
}

void do_interp_3(const RegridOptions* opts, const ModuleStatus* status,
                 const TwoPlaneRecord* plane, const RegridFrame* frame, const double* image,
                 const double* unc, double* out, double* out_unc, double* covg, double* bad_covg) {
  SamplingRun r = make_run(opts, status, plane, frame, image, unc, out, out_unc, covg, bad_covg, 3);
  run_sampling(r, sampling_grid_points(opts->grid_ratio));
}

void do_interp_5(const RegridOptions* opts, ModuleStatus* status, const TwoPlaneRecord* plane,
                 const RegridFrame* frame, const double* image, const double* unc, double* out,
                 double* out_unc, double* covg, double* bad_covg) {
  if (module_inherits_failure(status)) return;
  FreeFormTable table;
  // Reading the table before any sampling means a failed read returns with the output arrays
  // untouched.
  read_FF_table(&table, status, opts->freeflow_in.c_str());
  if (status->code != 0) return;
  SamplingRun r = make_run(opts, status, plane, frame, image, unc, out, out_unc, covg, bad_covg, 5);
  run_sampling(r, sampling_table_points(&table));
}
