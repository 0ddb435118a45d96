// Re-entrant Sutherland-Hodgman clipping of a polygon against an
// axis-parallel rectangle with integer corners: each vertex passes the four
// edges (left, right, bottom, top) one after the other, so the clip needs no
// intermediate polygons, only the per-edge first/last points of ClipState.
// Short inputs (every quadrilateral) take an equivalent staged form that
// gives the same points without the chain's calls; see clip_stage.
#include "support/polygon/polygon.h"

#include <cstdio>

void closeClip(ClipCorner wMin, ClipCorner wMax, ClipState* state);

namespace {

// The clip rectangle as doubles: the comparisons are made in floating point
// with the integer corners converted once.
struct Bounds {
  double xmin, xmax, ymin, ymax;
};

template <int E>
inline bool in_bounds(const PolyPoint& p, const Bounds& b) {
  if constexpr (E == 0) return !(p.x < b.xmin);
  if constexpr (E == 1) return !(p.x > b.xmax);
  if constexpr (E == 2) return !(p.y < b.ymin);
  return !(p.y > b.ymax);
}

template <int E>
inline PolyPoint cut(const PolyPoint& p1, const PolyPoint& p2, const Bounds& b) {
  const bool sloped = p1.x != p2.x;
  const double m = sloped ? (p1.y - p2.y) / (p1.x - p2.x) : 0.0;
  if constexpr (E == 0 || E == 1) {
    const double x = (E == 0) ? b.xmin : b.xmax;
    return PolyPoint{x, p2.y + (x - p2.x) * m};
  }
  const double y = (E == 2) ? b.ymin : b.ymax;
  return PolyPoint{sloped ? p2.x + (y - p2.y) / m : p2.x, y};
}

inline Bounds bounds_of(ClipCorner wMin, ClipCorner wMax) {
  return Bounds{static_cast<double>(wMin.x), static_cast<double>(wMax.x),
                static_cast<double>(wMin.y), static_cast<double>(wMax.y)};
}

template <int E>
inline bool is_inside(PolyPoint p, ClipCorner wMin, ClipCorner wMax) {
  return in_bounds<E>(p, bounds_of(wMin, wMax));
}

template <int E>
inline PolyPoint intersect_at(PolyPoint p1, PolyPoint p2, ClipCorner wMin, ClipCorner wMax) {
  return cut<E>(p1, p2, bounds_of(wMin, wMax));
}

void report_overflow(const char* where, const char* what, PolyPoint p, ClipCorner wMin,
                     ClipCorner wMax, int cnt) {
  std::printf("ERROR in %s: *cnt=%1d Exceeded MAX_WORKING_PTS=%1d\n", where, cnt,
              MAX_WORKING_PTS);
  std::printf("ERROR values: %s = [%g,%g]\n", what, p.x, p.y);
  std::printf("ERROR values: wMin = [%4d,%4d]\n", wMin.x, wMin.y);
  std::printf("ERROR values: wMax = [%4d,%4d]\n", wMax.x, wMax.y);
}

// Appends q after the last edge; false (buffer restarted) when it is full.
inline bool append_out(PolyPoint q, ClipState* s) {
  if (s->cnt >= MAX_WORKING_PTS) return false;
  s->out[s->cnt++] = q;
  return true;
}

template <int E>
void clip_point_at(PolyPoint p, ClipCorner wMin, ClipCorner wMax, ClipState* s);

// Hands q on to edge E+1, or to the output buffer after edge 3. Returns false
// only when the output buffer overflowed (reported as from clipPoint, with
// the point p that this call of clipPoint was given at edge 3).
template <int E>
inline bool pass_on(PolyPoint q, PolyPoint p_reported, ClipCorner wMin, ClipCorner wMax,
                    ClipState* s) {
  if constexpr (E < 3) {
    clip_point_at<E + 1>(q, wMin, wMax, s);
    return true;
  } else {
    if (append_out(q, s)) return true;
    report_overflow("clipPoint", "p   ", p_reported, wMin, wMax, s->cnt);
    s->cnt = 0;
    return false;
  }
}

template <int E>
void clip_point_at(PolyPoint p, ClipCorner wMin, ClipCorner wMax, ClipState* s) {
  if (!s->has_first[E]) {
    s->first[E] = p;
    s->has_first[E] = 1;
  } else if (is_inside<E>(p, wMin, wMax) != is_inside<E>(s->last[E], wMin, wMax)) {
    const PolyPoint ip = intersect_at<E>(p, s->last[E], wMin, wMax);
    if (!pass_on<E>(ip, p, wMin, wMax, s)) return;  // p neither recorded nor tested
  }
  s->last[E] = p;
  if (is_inside<E>(p, wMin, wMax)) pass_on<E>(p, p, wMin, wMax, s);
}

// Closes edge E; false when the output buffer overflowed (closing ends).
template <int E>
bool close_edge(ClipCorner wMin, ClipCorner wMax, ClipState* s) {
  if (!s->has_first[E]) return true;
  const PolyPoint last = s->last[E];
  const PolyPoint first = s->first[E];
  if (is_inside<E>(last, wMin, wMax) == is_inside<E>(first, wMin, wMax)) return true;
  const PolyPoint ip = intersect_at<E>(last, first, wMin, wMax);
  if constexpr (E < 3) {
    clip_point_at<E + 1>(ip, wMin, wMax, s);
    return true;
  } else {
    if (append_out(ip, s)) return true;
    std::printf("ERROR in closeClip: *cnt=%1d Exceeded MAX_WORKING_PTS=%1d\n", s->cnt,
                MAX_WORKING_PTS);
    std::printf("ERROR values: iPt  = [%g,%g]\n", ip.x, ip.y);
    std::printf("ERROR values: wMin = [%4d,%4d]\n", wMin.x, wMin.y);
    std::printf("ERROR values: wMax = [%4d,%4d]\n", wMax.x, wMax.y);
    return false;
  }
}

// The same clip, edge after edge over whole point lists instead of point
// after point through the chain of edges. Each edge sees the same points in
// the same order, its closing crossing last, so the result is bit for bit
// that of clipPoint/closeClip; it only avoids the chain's call overhead.
// Used for short inputs, whose lists stay far below MAX_WORKING_PTS.
template <int E>
int clip_stage(const PolyPoint* in, int n, PolyPoint* out, const Bounds& b) {
  if (n <= 0) return 0;
  int m = 0;
  const PolyPoint first = in[0];
  const bool first_in = in_bounds<E>(first, b);
  PolyPoint last = first;
  bool last_in = first_in;
  if (first_in) out[m++] = first;
  for (int k = 1; k < n; ++k) {
    const PolyPoint p = in[k];
    const bool p_in = in_bounds<E>(p, b);
    if (p_in != last_in) out[m++] = cut<E>(p, last, b);
    last = p;
    last_in = p_in;
    if (p_in) out[m++] = p;
  }
  if (last_in != first_in) out[m++] = cut<E>(last, first, b);
  return m;
}

// Longest input for the staged clip: each edge at most doubles a list plus
// one, so 8 points stay below 2*(2*(2*(2*8+1)+1)+1)+1 = 143 working points.
constexpr int kStagedMaxLen = 8;
constexpr int kStagedBuffer = 144;

// Clips in (len <= kStagedMaxLen) into result; returns the point count.
int clip_staged(const Polygon* in, ClipCorner wMin, ClipCorner wMax, PolyPoint* result) {
  const Bounds b = bounds_of(wMin, wMax);
  PolyPoint a[kStagedBuffer];
  PolyPoint c[kStagedBuffer];
  int n = clip_stage<0>(in->pt, in->len, a, b);
  n = clip_stage<1>(a, n, c, b);
  n = clip_stage<2>(c, n, a, b);
  return clip_stage<3>(a, n, result, b);
}

// The point-after-point clip through the chain of edges, for any input.
// Returns the working-point count; the points are in state->out.
int clip_chained(const Polygon* in, ClipCorner wMin, ClipCorner wMax, ClipState* s) {
  s->cnt = 0;
  for (int e = 0; e < 4; ++e) s->has_first[e] = 0;
  for (int k = 0; k < in->len; ++k) clip_point_at<0>(in->pt[k], wMin, wMax, s);
  closeClip(wMin, wMax, s);
  return s->cnt;
}

// Closes cnt working points into out; a clip that does not fit the record
// is reported and returned empty, so nothing is written past it.
void store_clip(const PolyPoint* work, int cnt, ClipCorner wMin, ClipCorner wMax,
                Polygon* out) {
  if (cnt <= 0) {
    out->len = 0;
    return;
  }
  if (cnt + 1 > POLYGON_MAX_PTS) {
    std::printf("ERROR in clip_polygon: *cnt=%1d Exceeded MAX_POLY_PTS=%1d\n", cnt,
                POLYGON_MAX_PTS - 1);
    std::printf("ERROR values: wMin = [%4d,%4d]\n", wMin.x, wMin.y);
    std::printf("ERROR values: wMax = [%4d,%4d]\n", wMax.x, wMax.y);
    out->len = 0;
    return;
  }
  for (int k = 0; k < cnt; ++k) out->pt[k] = work[k];
  out->pt[cnt] = work[0];
  out->len = cnt + 1;
}

}  // namespace

int inside(PolyPoint p, int edge, ClipCorner wMin, ClipCorner wMax) {
  switch (edge) {
    case 0: return is_inside<0>(p, wMin, wMax);
    case 1: return is_inside<1>(p, wMin, wMax);
    case 2: return is_inside<2>(p, wMin, wMax);
    default: return is_inside<3>(p, wMin, wMax);
  }
}

int cross(PolyPoint p1, PolyPoint p2, int edge, ClipCorner wMin, ClipCorner wMax) {
  return inside(p1, edge, wMin, wMax) != inside(p2, edge, wMin, wMax);
}

PolyPoint intersect(PolyPoint p1, PolyPoint p2, int edge, ClipCorner wMin, ClipCorner wMax) {
  switch (edge) {
    case 0: return intersect_at<0>(p1, p2, wMin, wMax);
    case 1: return intersect_at<1>(p1, p2, wMin, wMax);
    case 2: return intersect_at<2>(p1, p2, wMin, wMax);
    default: return intersect_at<3>(p1, p2, wMin, wMax);
  }
}

void clipPoint(PolyPoint p, int edge, ClipCorner wMin, ClipCorner wMax, ClipState* state) {
  switch (edge) {
    case 0: clip_point_at<0>(p, wMin, wMax, state); break;
    case 1: clip_point_at<1>(p, wMin, wMax, state); break;
    case 2: clip_point_at<2>(p, wMin, wMax, state); break;
    default: clip_point_at<3>(p, wMin, wMax, state); break;
  }
}

void closeClip(ClipCorner wMin, ClipCorner wMax, ClipState* state) {
  close_edge<0>(wMin, wMax, state) && close_edge<1>(wMin, wMax, state) &&
      close_edge<2>(wMin, wMax, state) && close_edge<3>(wMin, wMax, state);
}

void clip_polygon(ClipCorner wMin, ClipCorner wMax, const Polygon* in, Polygon* out) {
  if (in->len <= kStagedMaxLen) {
    PolyPoint work[kStagedBuffer];
    store_clip(work, clip_staged(in, wMin, wMax, work), wMin, wMax, out);
    return;
  }
  ClipState s;
  store_clip(s.out, clip_chained(in, wMin, wMax, &s), wMin, wMax, out);
}
