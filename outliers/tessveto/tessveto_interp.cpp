// do_interp, do_dual_interp, do_box_interp: select map pixels by the
// stage's rule and add the area of each selected pixel's footprint on the
// frame into Proj_Img.
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "outliers/tessveto/tessveto.h"
#include "support/common/pixel_convention.h"
#include "support/polygon/overlap.h"

namespace {

constexpr int kFnCompute = 0x11;
constexpr int kMsgCoverageBound = 0x1F;

// Map pixel corners mapped onto the frame, in overlap-library coordinates,
// for the two corner lines of the current map row (y = i + 0.5 and
// y = i + 1.5 in FITS pixels). A corner is transformed on first use only,
// and the upper line becomes the next row's lower line, so each corner is
// transformed at most once per stage however dense the selection.
class CornerCache {
 public:
  CornerCache(const TwoPlaneRecord* planes, int nx)
      : planes_(planes), lower_(nx + 1), upper_(nx + 1) {}

  void start_row(int i) {
    if (i == row_ + 1) {
      std::swap(lower_, upper_);
    } else {
      lower_.clear_all();
    }
    upper_.clear_all();
    row_ = i;
  }

  // Corner (c, line) of the current row, line 0 the lower one; false when
  // the transform refuses it.
  bool corner(int c, int line, double* x, double* y) {
    Line& l = line == 0 ? lower_ : upper_;
    const std::size_t n = static_cast<std::size_t>(c);
    if (l.state[n] == kUnknown) {
      double u = 0.0, v = 0.0;
      const int result = plane2_to_plane1_transform(
          skyweave::pixel::fits_edge(c), skyweave::pixel::fits_edge(row_ + line), &u, &v, planes_);
      const bool ok = result == kTwoPlaneOnImage || result == kTwoPlaneOffImage;
      l.state[n] = ok ? kMapped : kRefused;
      l.x[n] = skyweave::pixel::fits_to_continuous(u);
      l.y[n] = skyweave::pixel::fits_to_continuous(v);
    }
    *x = l.x[n];
    *y = l.y[n];
    return l.state[n] == kMapped;
  }

 private:
  enum : char { kUnknown, kMapped, kRefused };
  struct Line {
    std::vector<double> x, y;
    std::vector<char> state;
    explicit Line(int n) : x(static_cast<std::size_t>(n)), y(x.size()), state(x.size(), kUnknown) {}
    void clear_all() { state.assign(state.size(), kUnknown); }
  };
  const TwoPlaneRecord* planes_;
  Line lower_, upper_;
  int row_ = -2;
};

// The footprint of map pixel (j, i) of the current row, P1..P4, into proj;
// a corner the transform refuses drops the pixel.
void project_pixel(CornerCache* corners, int j, const TessvetoParams* p, double* proj) {
  double x[4], y[4];
  const int column[4] = {j, j + 1, j + 1, j};
  const int line[4] = {0, 0, 1, 1};
  for (int c = 0; c < 4; ++c) {
    if (!corners->corner(column[c], line[c], &x[c], &y[c])) return;
  }
  distribute_quad(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3], 1.0, proj, p->frame_nx,
                  p->frame_ny);
}

// The coverage value of map pixel (j, i): from the coverage map at the
// map's offset, or from the values built on the map's grid.
bool coverage_at(const TessvetoCoverage& cov, const TessvetoWork* w, int j, int i, float* value,
                 ModuleStatus* s) {
  const long index = cov.from_map
                         ? static_cast<long>(i + w->map_offset_y) * w->cov_nx + j + w->map_offset_x
                         : static_cast<long>(i) * w->map_nx + j;
  if (index < 0 || index >= static_cast<long>(cov.values.size())) {
    std::printf("coverge map index out of bound \n");
    s->code = module_code(kFnCompute, kMsgCoverageBound);
    return false;
  }
  *value = cov.values[static_cast<std::size_t>(index)];
  return true;
}

std::size_t map_index(const TessvetoWork* w, int j, int i) {
  return static_cast<std::size_t>(i) * static_cast<std::size_t>(w->map_nx) +
         static_cast<std::size_t>(j);
}

// The first index from j on (below n) whose value is not 0 (NaN is not 0),
// or n; four values a step while all four are 0.
int next_nonzero(const double* row, int j, int n) {
  while (j + 4 <= n &&
         ((row[j] == 0.0) & (row[j + 1] == 0.0) & (row[j + 2] == 0.0) & (row[j + 3] == 0.0))) {
    j += 4;
  }
  while (j < n && row[j] == 0.0) ++j;
  return j;
}

// What a stage's rule decides for one map pixel.
enum class Walk { kNext, kSelect, kStop };

// Visits the map row by row and projects the pixels the rule selects; false
// when the rule stops the walk. Every rule passes over values of 0 (sparse
// maps are mostly 0), so the walk skips them without asking it.
template <typename Rule>
bool walk_map(const TessvetoParams* p, const TessvetoWork* w, const TwoPlaneRecord* planes,
              const std::vector<double>& values, std::vector<double>* proj, Rule rule) {
  CornerCache corners(planes, w->map_nx);
  for (int i = 0; i < w->map_ny; ++i) {
    corners.start_row(i);
    const double* row = values.data() + map_index(w, 0, i);
    for (int j = next_nonzero(row, 0, w->map_nx); j < w->map_nx;
         j = next_nonzero(row, j + 1, w->map_nx)) {
      const Walk decision = rule(j, i);
      if (decision == Walk::kStop) return false;
      if (decision == Walk::kSelect) project_pixel(&corners, j, p, proj->data());
    }
  }
  return true;
}

void print_projection(const TessvetoParams* p, const std::vector<double>& proj) {
  for (int y = 0; y < p->frame_ny; ++y) {
    for (int x = 0; x < p->frame_nx; ++x) {
      const int m = y * p->frame_nx + x;
      if (proj[static_cast<std::size_t>(m)] > 0.0) {
        std::printf("i %d  j %d m %d Out %f \n", x, y, m, proj[static_cast<std::size_t>(m)]);
      }
    }
  }
}

// The refine test of the deviation stage: true when the pixel goes on to
// the threshold test.
bool refine_passes(double v, double d, const TessvetoParams* p, int verbose, long* n_total,
                   long* refined_pixels, int* refused) {
  if (!(d > 0.0)) return true;
  ++*n_total;
  if (verbose) {
    std::printf("imag %f refined thresh %f refined pix %d cnt %d \n", v, p->refine_thresh,
                static_cast<int>(*refined_pixels), *refused);
  }
  if (!p->refine_thresh_given) return false;
  if (std::fabs(v) < p->refine_thresh) {
    ++*refused;
    return false;
  }
  ++*refined_pixels;
  return true;
}

}  // namespace

bool do_interp(long* n_total, long* refined_pixels, const TessvetoParams* params,
               ModuleStatus* status, const TessvetoWork* work, const TwoPlaneRecord* planes,
               const TessvetoCoverage& coverage, const std::vector<double>& deviation,
               const std::vector<double>& dual, std::vector<double>* proj) {
  int refused = 0;
  const bool done = walk_map(params, work, planes, deviation, proj, [&](int j, int i) {
    const std::size_t n = map_index(work, j, i);
    const double v = deviation[n];
    if (std::isnan(v) || v == 0.0) return Walk::kNext;
    if (params->coverage_given) {
      float cov = 0.0f;
      if (!coverage_at(coverage, work, j, i, &cov, status)) return Walk::kStop;
      if (cov < 1.5f || cov < params->min_coverage) return Walk::kNext;
    }
    if (params->refine_outlier != 0 &&
        !refine_passes(v, n < dual.size() ? dual[n] : 0.0, params, status->verbose, n_total,
                       refined_pixels, &refused)) {
      return Walk::kNext;
    }
    if (v <= -params->bottom_threshold || v > params->top_threshold) return Walk::kSelect;
    return Walk::kNext;
  });
  if (done && status->verbose) print_projection(params, *proj);
  return done;
}

bool do_dual_interp(const TessvetoParams* params, ModuleStatus* status, const TessvetoWork* work,
                    const TwoPlaneRecord* planes, const TessvetoCoverage& coverage,
                    const std::vector<double>& dual, std::vector<double>* proj) {
  int selected = 0;
  const bool done = walk_map(params, work, planes, dual, proj, [&](int j, int i) {
    const double v = dual[map_index(work, j, i)];
    if (std::isnan(v) || v >= 0.0) return Walk::kNext;
    if (params->coverage_given) {
      float cov = 0.0f;
      if (!coverage_at(coverage, work, j, i, &cov, status)) return Walk::kStop;
      if (cov < 1.5f || cov > params->max_coverage) return Walk::kNext;
    }
    ++selected;
    return Walk::kSelect;
  });
  if (!done || !status->verbose) return done;
  std::printf("i %d j %d k %d\n", work->map_ny, work->map_nx, selected);
  for (std::size_t m = 0; m < proj->size(); ++m) {
    if ((*proj)[m] > 1.0) std::printf("i %d Out %f \n", static_cast<int>(m), (*proj)[m]);
  }
  return true;
}

bool do_box_interp(const TessvetoParams* params, ModuleStatus* status, const TessvetoWork* work,
                   const TwoPlaneRecord* planes, const TessvetoCoverage& coverage,
                   const std::vector<double>& box, std::vector<double>* proj) {
  const bool done = walk_map(params, work, planes, box, proj, [&](int j, int i) {
    const double v = box[map_index(work, j, i)];
    if (std::isnan(v) || v == 0.0) return Walk::kNext;
    if (params->coverage_given) {
      float cov = 0.0f;
      if (!coverage_at(coverage, work, j, i, &cov, status)) return Walk::kStop;
      if (cov < 1.5f || cov < params->box_min_coverage) return Walk::kNext;
    }
    if (v <= -params->box_bottom_threshold || v > params->box_top_threshold) {
      return Walk::kSelect;
    }
    return Walk::kNext;
  });
  if (done && status->verbose) print_projection(params, *proj);
  return done;
}
