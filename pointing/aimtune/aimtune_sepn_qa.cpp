// Match-separation QA: how well the matched sources of the accepted pairs
// agree in the reference plane before and after the solution, the
// minimised chi-square and the degrees of freedom, per group of matches.
// The moved positions are worked out per match and not stored: the
// reference-plane matches stay as the solution used them, and their arrays
// go with the match record at the end of the run.
#include <cmath>
#include <cstdio>

#include "pointing/aimtune/aimtune_solution.h"

namespace {

// Sums of one group of matches, in single precision as reported.
struct SepnGroup {
  int count = 0;
  float before = 0.0f, after = 0.0f, chi2 = 0.0f;
  // An empty group has no separation to average; it reports 0.
  double average(float sum) const { return count > 0 ? static_cast<double>(sum / count) : 0.0; }
  // Each match gives an x and a y residual, and each correlated image takes three unknowns, with
  // three given back for one frame: 50 matches and 4 images give 100 - 12 + 3 = 91. The same
  // ncorrelated goes into every group.
  int freedom(int ncorrelated) const { return 2 * count - 3 * ncorrelated + 3; }
};

// The frame-to-frame, frame-to-absolute and all-matches groups.
struct SepnGroups {
  // tot takes every match; rel and abs are filled only in absolute mode, where their counts add up
  // to that of tot.
  SepnGroup rel, abs, tot;
};

// A position moved by its frame's twist about the shifted reference point
// and by its shifts; y takes the moved x.
void move_position(const AimtuneSolution& s, int frame, double* x, double* y) {
  // First-order rotation, with the twist centre itself moved by the shifts. Centre (100, 100),
  // shifts (2, 0) and theta 0.001 take (102, 110) to x = 102 - 0.01 + 2 = 103.99 and then y = 110
  // + 0.001 * (103.99 - 102) = 110.00199. refined_points differs on both counts: it uses the
  // unshifted centre and the unmoved x.
  const auto f = static_cast<std::size_t>(frame);
  const double theta = s.theta[f], sx = s.x_shift[f], sy = s.y_shift[f];
  *x = *x - theta * (*y - (s.crval_y[f] + sy)) + sx;
  *y = *y + theta * (*x - (s.crval_x[f] + sx)) + sy;
}

// Only the B image is compared with the absolute frame, so a pair belongs to abs when that frame
// is its second image. Null means the match counts in tot alone, and callers must test for it.
SepnGroup* group_of(SepnGroups* g, bool absolute, int image_b, int grf_frame) {
  if (!absolute) return nullptr;
  return image_b == grf_frame ? &g->abs : &g->rel;
}

// The sums do not depend on the dump: each write is skipped when the stream is null.
void separations_before(const AimtuneMatch& m, bool absolute, int grf_frame, bool debug,
                        SepnGroups* g) {
  AimtuneDumpFile dump4(debug ? "aimtune_data.dump4" : "");
  std::FILE* out = dump4.stream();
  if (out != nullptr) {
    std::fprintf(out, "\nCorrelated source separations in fixed reference frame "
                      "_Before Refinement_ (pixels):\n");
    std::fprintf(out, "Images A:B, XSepn,YSepn,XYSepn\n");
  }
  for (std::size_t p = 0; p < static_cast<std::size_t>(m.npairs); ++p) {
    SepnGroup* group = group_of(g, absolute, m.pair_b[p], grf_frame);
    // Both ends are included, so a pair whose pair_last is below pair_first adds nothing.
    for (int h = m.pair_first[p]; h <= m.pair_last[p]; ++h) {
      const auto k = static_cast<std::size_t>(h);
      // Subtracted in double and narrowed afterwards: near 10000 px a float steps by about 0.001
      // px, which would blur small separations.
      const float dx = static_cast<float>(m.xa[k] - m.xb[k]);
      const float dy = static_cast<float>(m.ya[k] - m.yb[k]);
      const float s = std::sqrt(dx * dx + dy * dy);
      // The counts are raised only in this pass. separations_after walks the same pairs and adds
      // to the sums alone, so both averages divide by the count made here.
      if (group != nullptr) group->before += s, ++group->count;
      g->tot.before += s, ++g->tot.count;
      if (out != nullptr) {
        std::fprintf(out, "%d:%d, %f %f %f\n", m.pair_a[p] + 1, m.pair_b[p] + 1,
                     static_cast<double>(dx), static_cast<double>(dy), static_cast<double>(s));
      }
    }
  }
  dump4.finish();
  if (debug) {
    std::printf("\naimtune_source_sepn_qa: Printing prior-refinement separations of correlated "
                "sources in fixed reference frame...\n");
    std::printf("\naimtune_source_sepn_qa: *** I_Debug switch is set! See aimtune_data.dump4\n");
  }
}

void separations_after(const AimtuneSolution& s, const AimtuneMatch& m, bool absolute, int grf_frame,
                       bool debug, SepnGroups* g) {
  AimtuneDumpFile dump5(debug ? "aimtune_data.dump5" : "");
  std::FILE* out = dump5.stream();
  if (out != nullptr) {
    std::fprintf(out, "\nCorrelated source separations in fixed reference frame "
                      "_After Refinement_ (pixels):\n");
    std::fprintf(out, "Images A:B, XSepn,YSepn,XYSepn,Chi2term\n");
  }
  for (std::size_t p = 0; p < static_cast<std::size_t>(m.npairs); ++p) {
    const int a = m.pair_a[p], b = m.pair_b[p];
    SepnGroup* group = group_of(g, absolute, b, grf_frame);
    for (int h = m.pair_first[p]; h <= m.pair_last[p]; ++h) {
      const auto k = static_cast<std::size_t>(h);
      // Copies, because move_position writes through its pointers.
      double xa = m.xa[k], ya = m.ya[k], xb = m.xb[k], yb = m.yb[k];
      move_position(s, a, &xa, &ya);
      move_position(s, b, &xb, &yb);
      const float vx = static_cast<float>(m.dxb[k] * m.dxb[k] + m.dxa[k] * m.dxa[k]);
      const float vy = static_cast<float>(m.dyb[k] * m.dyb[k] + m.dya[k] * m.dya[k]);
      const float dx = static_cast<float>(xa - xb);
      const float dy = static_cast<float>(ya - yb);
      const float sepn = std::sqrt(dx * dx + dy * dy);
      // The match's chi-square term, each axis weighted by the summed variances of both sources:
      // with dxa = dxb = 0.1, vx is 0.02, and dx = 0.2 with dy = 0 gives 0.04 / 0.02 = 2.
      const float q = dx * dx / vx + dy * dy / vy;
      if (group != nullptr) group->after += sepn, group->chi2 += q;
      g->tot.after += sepn, g->tot.chi2 += q;
      if (out != nullptr) {
        std::fprintf(out, "%d:%d, %f %f %f %f\n", a + 1, b + 1, static_cast<double>(dx),
                     static_cast<double>(dy), static_cast<double>(sepn), static_cast<double>(q));
      }
    }
  }
  dump5.finish();
  if (debug) {
    std::printf("\naimtune_source_sepn_qa: Printing post-refinement separations of correlated "
                "sources in fixed reference frame...\n");
    std::printf("\naimtune_source_sepn_qa: *** I_Debug switch is set! See aimtune_data.dump5\n");
  }
}

// suffix ends the four keywords and what fills their descriptions. freedom_end is written after
// the last line, so the caller decides whether a blank line follows the block.
void write_block(std::FILE* qa, const char* suffix, const char* what, const SepnGroup& g,
                 int ncorrelated, const char* freedom_end) {
  std::fprintf(qa, "AvgXYSepnBef%s %f ## Avg %s sepn before absolute refinement\n", suffix,
               g.average(g.before), what);
  std::fprintf(qa, "AvgXYSepnAft%s %f ## Avg %s sepn after absolute refinement\n", suffix,
               g.average(g.after), what);
  std::fprintf(qa, "ChiSquareMin%s %f ## Min. chi-square value for %s matches\n", suffix,
               static_cast<double>(g.chi2), what);
  std::fprintf(qa, "NumDegOfFreedom%s %d ## Num. Degrees Freedom for %s matches\n%s", suffix,
               g.freedom(ncorrelated), what, freedom_end);
}

void write_qa(std::FILE* qa, const AimtuneParams& params, bool absolute, const SepnGroups& g,
              int ncorrelated) {
  std::fprintf(qa, " \n");
  std::fprintf(qa, "Average source-match separations (in reference frame pixels) before and "
                   "after refinement:\n");
  // With use_only_absolutes set the frame-to-frame block is left out, while the Tot lines still
  // cover every match in the record. Relative mode writes the Tot lines alone.
  const bool relative_lines = absolute && params.use_only_absolutes == 0;
  if (relative_lines) write_block(qa, "Rel", "frame-to-frame", g.rel, ncorrelated, "\n");
  if (absolute) {
    write_block(qa, "Abs", "frame-to-absolute", g.abs, ncorrelated, relative_lines ? "\n" : "");
  }
  std::fprintf(qa, "AvgXYSepnBefTot %f ## Avg sepn betw'n _all_ matches before refinement\n",
               g.tot.average(g.tot.before));
  std::fprintf(qa, "AvgXYSepnAftTot %f ## Avg sepn betw'n _all_ matches after refinement\n",
               g.tot.average(g.tot.after));
  std::fprintf(qa, "ChiSquareMinTot %f ## Min. chi-square value for _all_ matches\n",
               static_cast<double>(g.tot.chi2));
  std::fprintf(qa, "NumDegOfFreedomTot %d ## Num. Degrees Freedom for _all_ matches\n",
               g.tot.freedom(ncorrelated));
}

}  // namespace

void aimtune_source_sepn_qa(const AimtuneParams& params, const AimtuneImages& images,
                            const AimtuneFiles& files, const AimtuneSolution& solution,
                            const AimtuneMatch& match, AimtuneStatus* status) {
  if (aimtune_inherits_failure(status)) return;
  if (status->verbose) {
    std::printf("\naimtune_source_sepn_qa: Computing correlated source separations in reference "
                "frame before and after refinement...\n");
  }
  const bool absolute = aimtune_absolute_mode(files);
  // The absolute frame is the last image only while image_count still includes it, so this step
  // has to run before aimtune_output lowers the count. In relative mode the index is an ordinary
  // image, and group_of ignores it.
  const int grf_frame = images.image_count - 1;
  SepnGroups groups;
  // Both passes run even without a QA stream, because the debug dumps are written inside them.
  separations_before(match, absolute, grf_frame, status->debug != 0, &groups);
  separations_after(solution, match, absolute, grf_frame, status->debug != 0, &groups);
  if (status->qa && status->qa_stream != nullptr) {
    write_qa(status->qa_stream, params, absolute, groups, match.ncorrelated);
  }
}
