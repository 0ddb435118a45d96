// Source correlation between image pairs: unique matches within the search
// radius and the flux limit, pairs with enough well-spread matches.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "pointing/aimtune/aimtune_solution.h"

namespace {

// Finds which images share sources and collects the matched positions for the solver. The pooled
// source arrays are first sorted by Dec within each image's block, because the matching of a pair
// searches them by bisection. Pairs (l, m) with l < m are then filtered by sky distance, match
// count and spread, and accepted ones are appended to the match vectors as one run of matches per
// pair. Image flags, counts and absolute tallies are derived from those pair lists, so they must
// come after the matching. The pooled arrays are released last, once the matches hold their own
// copies.
constexpr double kDegToRad = 0.017453292519943295;
// Status for a run in which no pair was accepted; kNoAbsolutes is for absolute mode when pairs
// exist but none of them includes the last image.
constexpr int kNoPairs = 0x280024;
constexpr int kNoAbsolutes = 0x280025;

// Each image's pooled sources sorted by Dec, the six others moved along.
void sort_by_dec(const AimtuneImages& images, const AimtuneTable& table, AimtuneMatch* m) {
  for (int i = 0; i < images.image_count; ++i) {
    const int first = table.first_source[static_cast<std::size_t>(i)];
    // Both bounds are inclusive and stay within the image's own block, so first_source and
    // kept_rows remain valid after the sort. With first 200 and 50 kept rows the range is 200 to
    // 249; with no rows, last is first - 1.
    const int last = first + table.kept_rows[static_cast<std::size_t>(i)] - 1;
    aimtune_quicksort(m->src_dec.data(), m->src_ra.data(), m->src_x.data(), m->src_y.data(),
                      m->src_flux.data(), m->src_dx.data(), m->src_dy.data(), first, last);
  }
}

// Image pairs whose frames may overlap, for the size estimate.
int overlap_count(const AimtuneImages& images, const AimtuneSolution& s) {
  int count = 0;
  for (int j = 0; j < images.image_count; ++j) {
    for (int k = j + 1; k < images.image_count; ++k) {
      const WorldCoor* a = s.wcs[static_cast<std::size_t>(j)].get();
      const WorldCoor* b = s.wcs[static_cast<std::size_t>(k)].get();
      const double c = std::max({std::fabs(a->xinc), std::fabs(a->yinc), std::fabs(b->xinc),
                                 std::fabs(b->yinc)});
      const double n = std::max({a->nxpix, a->nypix, b->nxpix, b->nypix});
      const double d = aimtune_angle_deg(a->xref, a->yref, b->xref, b->yref) * 3600.0;
      // Both frames are treated as squares with the largest side and pixel size of the two, and
      // the pair counts when that diagonal exceeds the distance between the reference points. For
      // 0.001 deg pixels and a side of 256 the diagonal is 0.001 * 256 * 3600 * 1.414, about 1303
      // arcsec. The matching itself does not consult this count.
      if (c * n * 3600.0 * 1.4142135623730951 > d) ++count;
    }
  }
  return count;
}

// Entry k of a and entry k of b form one match, so the two grow together. An index occurs at most
// once in a but may repeat in b, since uniqueness is tested from the side of a.
struct PairMatches {
  std::vector<int> a, b;  // pooled indices
};

// The matches of image l with image m: sources of l in Dec order, each with
// exactly one candidate of m. The Dec window |dDec| * 3600 <= R is found by
// binary search in m's Dec-sorted sources.
PairMatches match_pair(const AimtuneParams& p, const AimtuneTable& table, const AimtuneMatch& s,
                       int l, int m, double g) {
  PairMatches out;
  const double r = p.max_search_radius;
  const int lf = table.first_source[static_cast<std::size_t>(l)];
  const int ln = table.kept_rows[static_cast<std::size_t>(l)];
  const auto mb = s.src_dec.begin() + table.first_source[static_cast<std::size_t>(m)];
  const auto me = mb + table.kept_rows[static_cast<std::size_t>(m)];
  for (int o = lf; o < lf + ln; ++o) {
    const double dec_o = s.src_dec[static_cast<std::size_t>(o)];
    // lo is the first source not below the window and hi the first one above it. For Dec 10 and r
    // = 36 arcsec the window runs from 9.99 to 10.01 deg. Both searches depend on m's block being
    // in ascending Dec order.
    const auto lo = std::partition_point(mb, me, [&](double d) {
      return d < dec_o && std::fabs(dec_o - d) * 3600.0 > r;
    });
    const auto hi = std::partition_point(lo, me, [&](double d) {
      return !(d > dec_o && std::fabs(dec_o - d) * 3600.0 > r);
    });
    int found = -1, candidates = 0;
    // The scan stops at the second candidate, as two are enough to reject source o as ambiguous.
    for (auto it = lo; it != hi && candidates < 2; ++it) {
      const auto t = static_cast<std::size_t>(it - s.src_dec.begin());
      const auto oo = static_cast<std::size_t>(o);
      const double fo = s.src_flux[oo], ft = s.src_flux[t];
      if (!(std::fabs(dec_o - s.src_dec[t]) * 3600.0 <= r)) continue;
      if (fo < p.flux_threshold || ft < p.flux_threshold) continue;
      // The Dec window admits sources at any RA, so the true angle on the sky is tested here. The
      // test is strict: a separation of exactly r is no match.
      if (!(aimtune_angle_deg(s.src_ra[oo], dec_o, s.src_ra[t], s.src_dec[t]) * 3600.0 < r)) continue;
      // The flux difference is a percentage of the sum: 110 against 90 gives 20 / 200, or 10
      // percent. Two zero fluxes give 0 / 0, a NaN, which the negated comparison rejects.
      if (!(std::fabs((fo - ft) / (fo + ft)) * 100.0 < g)) continue;
      found = static_cast<int>(t);
      ++candidates;
    }
    if (candidates == 1) {
      out.a.push_back(o);
      out.b.push_back(found);
    }
  }
  return out;
}

// At least two matches lie 5 pixels or more apart in image l.
bool well_spread(const PairMatches& pm, const AimtuneMatch& s, const WorldCoor* wl, bool xy) {
  // Pixels per degree from the mean pixel size of image l: with 0.001 deg on both axes it is 1000,
  // so 5 pixels correspond to 0.005 deg. It is needed when src_x and src_y hold sky angles instead
  // of pixels.
  const double scale = 2.0 / (std::fabs(wl->xinc) + std::fabs(wl->yinc));
  // The search ends at the first two matches far enough apart. With fewer than two matches the
  // inner loop never runs and the answer is false.
  for (std::size_t i = 0; i < pm.a.size(); ++i) {
    for (std::size_t j = i + 1; j < pm.a.size(); ++j) {
      const auto p = static_cast<std::size_t>(pm.a[i]), q = static_cast<std::size_t>(pm.a[j]);
      const double d = xy ? std::hypot(s.src_x[p] - s.src_x[q], s.src_y[p] - s.src_y[q])
                          : aimtune_angle_deg(s.src_x[p], s.src_y[p], s.src_x[q], s.src_y[q]) *
                                scale;
      if (d >= 5.0) return true;
    }
  }
  return false;
}

// Copies the matches out of the pooled arrays, so that they outlive them. The matches of a pair
// lie side by side in the eight vectors, and a pair starts at the sum of pair_nmatch over the
// pairs before it.
void append_pair(const PairMatches& pm, int l, int m, AimtuneMatch* s) {
  for (std::size_t k = 0; k < pm.a.size(); ++k) {
    const auto a = static_cast<std::size_t>(pm.a[k]), b = static_cast<std::size_t>(pm.b[k]);
    s->xa.push_back(s->src_x[a]), s->dxa.push_back(s->src_dx[a]);
    s->ya.push_back(s->src_y[a]), s->dya.push_back(s->src_dy[a]);
    s->xb.push_back(s->src_x[b]), s->dxb.push_back(s->src_dx[b]);
    s->yb.push_back(s->src_y[b]), s->dyb.push_back(s->src_dy[b]);
  }
  s->pair_a.push_back(l);
  s->pair_b.push_back(m);
  s->pair_nmatch.push_back(static_cast<int>(pm.a.size()));
}

// A circle on the sky that holds every source of one image [deg].
struct SourceCircle {
  double ra = 0, dec = 0, radius = -1;  // radius < 0: no sources
};

// The centre is the image's first source, the one with the lowest Dec after sorting, and the
// radius is the largest angle from it to a source of that image. The circle may be wider than
// necessary, which costs time but loses no match. A single source gives radius 0, distinct from
// the -1 of an empty image.
std::vector<SourceCircle> source_circles(const AimtuneImages& images, const AimtuneTable& table,
                                         const AimtuneMatch& s) {
  std::vector<SourceCircle> circles(static_cast<std::size_t>(images.image_count));
  for (std::size_t i = 0; i < circles.size(); ++i) {
    const int first = table.first_source[i], n = table.kept_rows[i];
    if (n <= 0) continue;
    SourceCircle& c = circles[i];
    c.ra = s.src_ra[static_cast<std::size_t>(first)];
    c.dec = s.src_dec[static_cast<std::size_t>(first)];
    c.radius = 0;
    for (int k = first; k < first + n; ++k) {
      const auto q = static_cast<std::size_t>(k);
      c.radius = std::fmax(c.radius, aimtune_angle_deg(c.ra, c.dec, s.src_ra[q], s.src_dec[q]));
    }
  }
  return circles;
}

// No source of the one image can lie within R of a source of the other.
// The margin keeps the rounding of the angles from dropping a pair that
// has a candidate.
bool too_far_apart(const SourceCircle& a, const SourceCircle& b, double r_arcsec) {
  if (a.radius < 0 || b.radius < 0) return true;
  // By the triangle inequality, no two sources of the images can be closer than this gap. With
  // centres 1.0 deg apart and radii 0.3 and 0.4 the gap is 0.3 deg, or 1080 arcsec, so a search
  // radius of 1000 arcsec rules the pair out. Overlapping circles give a negative gap and are
  // kept.
  const double gap = aimtune_angle_deg(a.ra, a.dec, b.ra, b.dec) - a.radius - b.radius;
  return gap > r_arcsec / 3600.0 + 1e-7;
}

// With l < m, the last image, which is the GRF frame in absolute mode, can only stand on side b;
// count_absolutes and the second pass of the matrix step look for it there. The pair lists are
// appended to without being cleared.
void match_all_pairs(const AimtuneParams& p, const AimtuneImages& images, bool absolute,
                     const AimtuneSolution& solution, const AimtuneTable& table,
                     AimtuneMatch* s) {
  const int n = images.image_count;
  const bool only_absolutes = absolute && p.use_only_absolutes == 1;
  const std::vector<SourceCircle> circles = source_circles(images, table, *s);
  for (int l = 0; l < n; ++l) {
    for (int m = l + 1; m < n; ++m) {
      const bool with_grf = absolute && m == n - 1;
      if (only_absolutes && !with_grf) continue;
      // Skipping the pair here saves time without changing the result: it would have no matches,
      // and an empty pair is refused below whatever the minimum is.
      if (too_far_apart(circles[static_cast<std::size_t>(l)], circles[static_cast<std::size_t>(m)],
                        p.max_search_radius)) {
        continue;
      }
      const double g = with_grf ? p.max_flux_diff_absolutes : p.max_flux_diff;
      const PairMatches pm = match_pair(p, table, *s, l, m, g);
      if (static_cast<int>(pm.a.size()) < p.min_source_matches_per_pair) continue;
      // A minimum of 1 has to bypass the spread test, because a lone match has no second one to
      // lie apart from. With another setting, even 0, the spread test demands at least two
      // matches.
      if (p.min_source_matches_per_pair != 1 &&
          !well_spread(pm, *s, solution.wcs[static_cast<std::size_t>(l)].get(),
                       p.read_xy_extractions == 1)) {
        continue;
      }
      append_pair(pm, l, m, s);
    }
  }
  s->npairs = static_cast<int>(s->pair_a.size());
}

// correlated_flag must already have one slot per image. In absolute mode the GRF frame is counted
// in ncorrelated too when it is in a pair, and report_counts takes it off again.
void flag_images(const AimtuneImages& images, AimtuneMatch* s, const AimtuneStatus& status) {
  if (status.qa && status.qa_stream != nullptr) {
    std::fprintf(status.qa_stream, " \nN.B. Image numbers below refer to order in input list.\n");
  }
  if (status.verbose) std::printf("\nN.B. Image numbers below refer to order in input list.\n\n");
  s->ncorrelated = 0;
  for (int i = 0; i < images.image_count; ++i) {
    const bool in_pair = std::find(s->pair_a.begin(), s->pair_a.end(), i) != s->pair_a.end() ||
                         std::find(s->pair_b.begin(), s->pair_b.end(), i) != s->pair_b.end();
    s->correlated_flag[static_cast<std::size_t>(i)] = in_pair ? "T" : "F";
    if (in_pair) {
      ++s->ncorrelated;
      continue;
    }
    const char* line =
        "aimtune_source_correlation: image %d is NOT correlated with any other image in input "
        "list\n";
    if (status.qa && status.qa_stream != nullptr) std::fprintf(status.qa_stream, line, i + 1);
    if (status.verbose) std::printf(line, i + 1);
  }
}

void report_counts(const AimtuneImages& images, bool absolute, AimtuneMatch* s,
                   const AimtuneStatus& status) {
  // The GRF frame is not an image to refine, so absolute mode removes it from both counts: 11
  // images with 9 correlated give 8 of 10, or 80 percent.
  s->nrefined = absolute ? s->ncorrelated - 1 : s->ncorrelated;
  const int inputs = absolute ? images.image_count - 1 : images.image_count;
  s->percent_refined = static_cast<float>(s->nrefined) / static_cast<float>(inputs) * 100.0f;
  const char* text =
      "Number of images initially found correlated with another image=%d (%5.1f%% of total) "
      "(number ultimately refined if NO singular matrix solution exists)\n";
  if (status.qa && status.qa_stream != nullptr) {
    std::fprintf(status.qa_stream, " \naimtune_source_correlation: ");
    std::fprintf(status.qa_stream, text, s->nrefined, static_cast<double>(s->percent_refined));
  }
  std::printf("\naimtune_source_correlation:  ");
  std::printf(text, s->nrefined, static_cast<double>(s->percent_refined));
  std::printf("\n");
  if (!status.verbose) return;
  std::printf("\nTotal number of correlated image pairs=%d\n", s->npairs);
  for (int p = 0; p < s->npairs; ++p) {
    const auto k = static_cast<std::size_t>(p);
    std::printf("aimtune_source_correlation: image pair %d: (%d,%d) num. correlated sources=%d\n",
                p + 1, s->pair_a[k] + 1, s->pair_b[k] + 1, s->pair_nmatch[k]);
  }
}

// The match number h runs from 0 through all pairs and the line names no pair; running totals of
// pair_nmatch tell which pair a match belongs to.
void write_dump2(const AimtuneMatch& s) {
  std::printf("\naimtune_source_correlation: Printing coordinates of correlated sources...\n");
  AimtuneDumpFile dump2("aimtune_data.dump2");
  if (dump2.stream() != nullptr) {
    std::fprintf(dump2.stream(), "\nCoordinates of correlated sources:\n");
    for (std::size_t h = 0; h < s.xa.size(); ++h) {
      std::fprintf(dump2.stream(),
                   "match %zu: x,y,dx,dy=%f,%f,%f,%f : xp,yp,dxp,dyp=%f,%f,%f,%f\n", h, s.xa[h],
                   s.ya[h], s.dxa[h], s.dya[h], s.xb[h], s.yb[h], s.dxb[h], s.dyb[h]);
    }
  }
  dump2.finish();
  std::printf("aimtune_source_correlation: I_Debug switch is set! See aimtune_data.dump2\n");
}

// nastrom of every image: its matches with the GRF frame.
bool count_absolutes(const AimtuneImages& images, AimtuneMatch* s, const AimtuneStatus& status) {
  const int grf = images.image_count - 1;
  bool any = false;
  for (int i = 0; i < grf; ++i) {
    int count = 0;
    for (int p = 0; p < s->npairs; ++p) {
      const auto k = static_cast<std::size_t>(p);
      // The pair (i, grf) is listed at most once, so the count is assigned and not summed. An
      // image without that pair keeps 0.
      if (s->pair_a[k] == i && s->pair_b[k] == grf) count = s->pair_nmatch[k];
    }
    s->nastrom[static_cast<std::size_t>(i)] = count;
    any = any || count >= 1;
    if (status.verbose) {
      std::printf("aimtune_source_correlation: Number of absolute sources used in image %d = %d\n",
                  i + 1, count);
    }
  }
  return any;
}

}  // namespace

void aimtune_source_correlation(const AimtuneParams& params, const AimtuneImages& images,
                                const AimtuneFiles& files, const AimtuneSolution& solution,
                                AimtuneMatch* match, const AimtuneTable& table,
                                AimtuneStatus* status) {
  if (aimtune_inherits_failure(status)) return;
  const bool v = status->verbose != 0;
  const bool absolute = aimtune_absolute_mode(files);
  if (v) {
    std::printf("\naimtune_source_correlation: Sorting DEC values %s %s\n",
                "in all input source extraction tables into", "ascending numerical order...");
  }
  // This reorders the pooled arrays in place, so row positions noted before it no longer hold.
  sort_by_dec(images, table, match);
  if (v) {
    std::printf("\naimtune_source_correlation: Computing number of %s\n",
                "image-pair overlaps for memory allocation...");
  }
  const int overlaps = overlap_count(images, solution);
  if (v) {
    std::printf("\naimtune_source_correlation: %s %d (%s %d)\n",
                "Number of image-pair overlaps found =", overlaps, "maximum possible =",
                images.image_count * (images.image_count - 1) / 2);
  }
  // Eight values of 8 bytes per possible match, like the eight vectors that append_pair fills: 100
  // overlaps with 100 sources give 0.64 MB. The figure is just printed, and the vectors grow as
  // matches arrive.
  const float megabytes = static_cast<float>(overlaps) * 8.0f *
                          static_cast<float>(params.max_num_sources_per_image) * 8.0f / 1000000.0f;
  std::printf("\nAllocating at least %f MB of memory...\n", static_cast<double>(megabytes));
  if (absolute && params.use_only_absolutes == 1) {
    std::printf("\naimtune_compute_matrix: User has requested to only use Frame-to-Absolute "
                "correlations (Use_Only_Absolutes flag = %d)", params.use_only_absolutes);
  }
  if (v) {
    std::printf("\naimtune_source_correlation: Performing source %s\n",
                "matching amongst all correlated (overlapping) image pairs...");
  }
  match_all_pairs(params, images, absolute, solution, table, match);
  flag_images(images, match, *status);
  // This exit has to precede report_counts, which would give -1 refined images in absolute mode.
  if (match->ncorrelated == 0) {
    status->code = kNoPairs;
    return;
  }
  report_counts(images, absolute, match, *status);
  if (status->debug) write_dump2(*match);
  // nastrom is filled in absolute mode only. When no image has an absolute source the code is set,
  // and the function still goes on to release the pooled arrays.
  if (absolute && !count_absolutes(images, match, *status)) {
    std::printf("aimtune_source_correlation: *** No images contain absolute sources! Not able to "
                "perform absolute refinement; quitting...\n");
    status->code = kNoAbsolutes;
  }
  // The pooled sources are no longer needed.
  for (auto* v2 : {&match->src_ra, &match->src_dec, &match->src_x, &match->src_y,
                   &match->src_flux, &match->src_dx, &match->src_dy}) {
    // Swapping with an empty vector gives the memory back, whereas clear() would keep the
    // capacity.
    std::vector<double>().swap(*v2);
  }
}
