/*
 * Rebuilds aimtune's fit from its own matches by plain dense algebra, so that tests have a second
 * answer to compare with. A Solved runs the readers and the solution and keeps all their
 * structures; `design` turns its matches into rows, `normal_equations` weights and sums them, and
 * `dense_solve` solves and inverts the sum. `sandwich_covariance` chains these steps and uses
 * `star_at` to tell which rows share a detection. Frames are numbered by their place in the run's
 * list, and matrices are column-major with three unknowns per refined frame. Inputs for absolute
 * mode have to be written before a Solved is made from them.
 */
#include "pointing/aimtune/tests/aimtune_lsq.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "support/solver/dense_solver.h"
#include "synth/text_files.h"

namespace aimtune_test {

using skyweave::synth::DitherFrames;

Solved::Solved(const DitherFrames& d, int use_apriori, int only_translations,
               std::vector<int> subset, const std::string& grf_table,
               const std::string& absolute_list, const std::string& reference_image)
    : frames(std::move(subset)) {
  // Comes first, because the two options below are set on top of the defaults it gives.
  aimtune_init_constants(&params, &files, &status);
  params.use_apriori_unc = use_apriori;
  params.only_refine_xy_translations = only_translations;
  if (frames.empty()) {
    for (std::size_t f = 0; f < d.image_names.size(); ++f) frames.push_back(static_cast<int>(f));
  }
  images.image_count = static_cast<int>(frames.size());
  // From here on a frame is known by its place in the list: with `subset` {4, 0, 2}, image 0 of
  // the run is dither frame 4, and `frames` leads back to it.
  for (const int f : frames) {
    files.image_names.push_back(d.image_names[static_cast<std::size_t>(f)]);
    files.table_names.push_back(d.table_names[static_cast<std::size_t>(f)]);
  }
  files.grf_table = grf_table, files.absolute_list = absolute_list;
  files.reference_image = reference_image;
  // GoogleTest allows one capture of standard output at a time, so a Solved must not be made while
  // a test is capturing.
  testing::internal::CaptureStdout();
  for (int i = 0; i < images.image_count; ++i) aimtune_read_image(i, files, &images, &status);
  // The mode follows from the names in `files`, which therefore have to be set by now.
  if (aimtune_absolute_mode(files)) aimtune_read_absolute_list(files, &absolute, &status);
  aimtune_compute_results(params, &images, &files, &solution, &table, &match, &solver, &absolute,
                          &status);
  // Nothing is asserted here: a failed run still gives an object, and the caller has to look at
  // `status`.
  printed = testing::internal::GetCapturedStdout();
}

Design design(const Solved& s) {
  Design g;
  const int n = s.images.image_count;
  const auto& m = s.match;
  for (int f = 0; f < n; ++f) {
    // The reference and an uncorrelated frame both get slot -1. With four frames, reference 1 and
    // frame 2 not correlated, the slots are 0, -1, -1, 1 and `u` is 2.
    const bool refined =
        f != s.solution.ref_index && m.correlated_flag[static_cast<std::size_t>(f)] == "T";
    g.slot.push_back(refined ? g.u++ : -1);
  }
  // Slot -1 alone cannot tell the reference, whose matches count, from a frame that was left out,
  // so the reference is tested by its index.
  auto in_system = [&](int f) {
    return f == s.solution.ref_index || g.slot[static_cast<std::size_t>(f)] >= 0;
  };
  for (int p = 0; p < m.npairs; ++p) {
    const int a = m.pair_a[static_cast<std::size_t>(p)], b = m.pair_b[static_cast<std::size_t>(p)];
    if (!in_system(a) || !in_system(b)) continue;
    // `pair_last` is itself part of the pair, hence the <=.
    for (int h = m.pair_first[static_cast<std::size_t>(p)];
         h <= m.pair_last[static_cast<std::size_t>(p)]; ++h) {
      const auto k = static_cast<std::size_t>(h);
      for (int axis = 0; axis < 2; ++axis) {
        std::vector<double> row(static_cast<std::size_t>(3 * g.u), 0.0);
        for (int side = 0; side < 2; ++side) {
          const int f = side == 0 ? a : b, k3 = g.slot[static_cast<std::size_t>(f)];
          // The reference is held fixed: it has no columns, and the row keeps just the other
          // frame's terms.
          if (k3 < 0) continue;
          const double sign = side == 0 ? 1 : -1;
          const double x = side == 0 ? m.xa[k] : m.xb[k], y = side == 0 ? m.ya[k] : m.yb[k];
          const double cx = s.solution.crval_x[static_cast<std::size_t>(f)];
          const double cy = s.solution.crval_y[static_cast<std::size_t>(f)];
          // A small twist t about the frame's centre moves x by -t (y - cy) and y by t (x - cx).
          // For a point of frame A 10 right of and 5 above the centre, the x row gets -5, 1, 0 and
          // the y row 10, 0, 1; frame B enters with the opposite sign.
          row[static_cast<std::size_t>(3 * k3)] = axis == 0 ? -sign * (y - cy) : sign * (x - cx);
          row[static_cast<std::size_t>(3 * k3 + 1 + axis)] = sign;
        }
        g.rows.push_back(row);
        g.variance.push_back(axis == 0 ? m.dxa[k] * m.dxa[k] + m.dxb[k] * m.dxb[k]
                                       : m.dya[k] * m.dya[k] + m.dyb[k] * m.dyb[k]);
        // A minus B, the same sense as the signs in the row, so the normal equations need the
        // minus on their right side.
        g.residual.push_back(axis == 0 ? m.xa[k] - m.xb[k] : m.ya[k] - m.yb[k]);
        g.sides.push_back({a, b, axis});
      }
    }
  }
  return g;
}

void normal_equations(const Solved& s, const Design& g,
                      const std::vector<std::array<double, 3>>& prior, std::vector<double>* n,
                      std::vector<double>* r) {
  const auto w = static_cast<std::size_t>(3 * g.u);
  n->assign(w * w, 0.0);
  r->assign(w, 0.0);
  for (std::size_t q = 0; q < g.rows.size(); ++q) {
    for (std::size_t i = 0; i < w; ++i) {
      (*r)[i] -= g.rows[q][i] * g.residual[q] / g.variance[q];
      for (std::size_t j = 0; j < w; ++j)
        (*n)[j * w + i] += g.rows[q][i] * g.rows[q][j] / g.variance[q];
    }
  }
  // Runs over all pairs of the match, so a frame with a slot that is in four pairs gets its prior
  // four times. The values go onto the diagonal as they are: they are weights, and 0 means no
  // prior.
  for (int p = 0; p < s.match.npairs; ++p) {
    for (int f : {s.match.pair_a[static_cast<std::size_t>(p)],
                  s.match.pair_b[static_cast<std::size_t>(p)]}) {
      const int k = g.slot[static_cast<std::size_t>(f)];
      if (k < 0) continue;
      for (std::size_t e = 0; e < 3; ++e) {
        const std::size_t d = static_cast<std::size_t>(3 * k) + e;
        (*n)[d * w + d] += prior[static_cast<std::size_t>(f)][e];
      }
    }
  }
}

std::vector<double> dense_solve(int w, std::vector<double>* n, const std::vector<double>& r) {
  std::vector<int> pivots(static_cast<std::size_t>(w));
  std::vector<double> x = r, work(static_cast<std::size_t>(w));
  int info = 0;
  // The three calls share the factors in `n` and the pivots: the solve has to come before `dgei`,
  // which overwrites the factors with the inverse. `r` is kept, as `x` starts as its copy.
  dgefa(n->data(), w, w, pivots.data(), &info);
  EXPECT_EQ(info, 0);
  dgesld(n->data(), w, w, pivots.data(), x.data());
  dgei(n->data(), w, w, pivots.data(), work.data());
  return x;
}

// No distance limit is set, so a position far from all stars still gets one. The result is -1
// without stars, and the first star wins a tie.
int star_at(const DitherFrames& d, const WorldCoor* plane, double x, double y) {
  int best = -1;
  double nearest = 1e30;
  for (std::size_t k = 0; k < d.stars.size(); ++k) {
    double sx = 0, sy = 0;
    int off = 0;
    wcs2pix(const_cast<WorldCoor*>(plane), d.stars[k].first, d.stars[k].second, &sx, &sy, &off);
    const double gap = std::hypot(sx - x, sy - y);
    if (gap < nearest) nearest = gap, best = static_cast<int>(k);
  }
  return best;
}

Sandwich sandwich_covariance(const DitherFrames& d, const Solved& s,
                             const std::vector<double>& noise_px) {
  Sandwich out;
  out.g = design(s);
  const Design& g = out.g;
  std::vector<double> n, r;
  normal_equations(s, g, std::vector<std::array<double, 3>>(noise_px.size(), {0, 0, 0}), &n, &r);
  const int w = out.w = 3 * g.u;
  // Without a refined frame `cov` stays empty, so `at` must not be called.
  if (w == 0) return out;
  // Called for the inverse it leaves in `n`; the solution is dropped.
  dense_solve(w, &n, r);
  const WorldCoor* plane = aimtune_ref_wcs(s.solution);
  // Keyed by frame, star and axis. A star of one frame that is matched in three other frames
  // enters three x rows, and these are summed before squaring because they share one error.
  std::map<std::array<int, 3>, std::vector<double>> detections;
  for (std::size_t q = 0; q < g.rows.size(); ++q) {
    const std::size_t h = q / 2;
    const int star = star_at(d, plane, s.match.xa[h], s.match.ya[h]);
    // The reference's detections are collected too: it has no unknowns, but its noise reaches
    // those of the other frames.
    for (int side = 0; side < 2; ++side) {
      auto& sum = detections[{g.sides[q][side], star, g.sides[q][2]}];
      sum.resize(static_cast<std::size_t>(w), 0.0);
      for (int i = 0; i < w; ++i)
        sum[static_cast<std::size_t>(i)] +=
            (side == 0 ? 1 : -1) * g.rows[q][static_cast<std::size_t>(i)] / g.variance[q];
    }
  }
  std::vector<double> middle(static_cast<std::size_t>(w * w), 0.0);
  for (const auto& [key, sum] : detections) {
    const double noise = noise_px[static_cast<std::size_t>(key[0])];
    for (int i = 0; i < w; ++i) {
      for (int j = 0; j < w; ++j)
        middle[static_cast<std::size_t>(j * w + i)] +=
            sum[static_cast<std::size_t>(i)] * sum[static_cast<std::size_t>(j)] * noise * noise;
    }
  }
  out.cov.assign(static_cast<std::size_t>(w * w), 0.0);
  for (int i = 0; i < w; ++i) {
    for (int j = 0; j < w; ++j) {
      // One element of the product inverse x middle x inverse. The four nested loops cost w^4
      // steps, which is 331776 for eight refined frames (w = 24).
      double v = 0;
      for (int a = 0; a < w; ++a) {
        for (int b = 0; b < w; ++b)
          v += n[static_cast<std::size_t>(a * w + i)] *
               middle[static_cast<std::size_t>(b * w + a)] * n[static_cast<std::size_t>(j * w + b)];
      }
      out.cov[static_cast<std::size_t>(j * w + i)] = v;
    }
  }
  return out;
}

void write_absolute_inputs(const skyweave::synth::TempDir& dir, const DitherFrames& d,
                           const std::vector<int>& stars, double pixel_arcsec, double unc_deg) {
  char grf[600];
  // `truth[4]` is the middle of nine frames, so the dither needs at least five. The centre of 576
  // pixels counted from 1 is (576 + 1) / 2 = 288.5, and CDELT1 is negative because right ascension
  // grows to the left.
  std::snprintf(grf, sizeof grf,
                "\\char A = x\n\\char B = y\n\\real CRVAL1 = %.10f\n\\real CRVAL2 = %.10f\n"
                "\\real CRPIX1 = 288.5\n\\real CRPIX2 = 288.5\n\\real CROTA2 = 0.0\n"
                "\\real CDELT1 = -%.15f\n\\real CDELT2 = %.15f\n"
                "\\int NAXIS1 = 576\n\\int NAXIS2 = 576\n|a  |\n|int|\n 1  \n",
                d.truth[4].ra, d.truth[4].dec, pixel_arcsec / 3600.0, pixel_arcsec / 3600.0);
  skyweave::synth::write_text_file(dir.file("grf.tbl"), grf);
  std::string list = "| RA | Dec | UncRA | UncDec | Flux_Density |\n";
  // `stars` holds indices into `d.stars`, and `d.fluxes` goes by the same index.
  for (const int star : stars) {
    const auto k = static_cast<std::size_t>(star);
    char line[160];
    std::snprintf(line, sizeof line, "%.10f %.10f %g %g %.4f\n", d.stars[k].first,
                  d.stars[k].second, unc_deg, unc_deg, d.fluxes[k]);
    list += line;
  }
  skyweave::synth::write_text_file(dir.file("abs.lst"), list);
}

}  // namespace aimtune_test
