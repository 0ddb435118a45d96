// Polygon record, clipping against an integer rectangle, and areas: the
// geometric core of the exact pixel-overlap integration (overlap.h).
//
// Pixel convention: pixel (i, j) covers the square [i, i+1] x [j, j+1]; its
// clip rectangle is wMin = (i, j), wMax = (i+1, j+1). Everything here is a
// plain function over plain structures: no heap, no global mutable state,
// all working storage on the caller's stack.
#pragma once

// One vertex of a polygon [pixels].
struct PolyPoint {
  double x;
  double y;
};

// One integer corner of a clip rectangle [pixels].
struct ClipCorner {
  int x;
  int y;
};

// Capacity of a Polygon record, closing point included.
inline constexpr int POLYGON_MAX_PTS = 101;
// Capacity of the clipper's working buffer.
inline constexpr int MAX_WORKING_PTS = 256;

// A polygon of len points; a closed polygon repeats its first vertex as
// point len-1 (a quadrilateral has len 5). len 0 is the empty polygon.
struct Polygon {
  int len;
  PolyPoint pt[POLYGON_MAX_PTS];
};

// Working state of one clipping: the output buffer and, per clip edge
// (0 left, 1 right, 2 bottom, 3 top), whether the edge has received a point,
// the first and the last point it received.
struct ClipState {
  PolyPoint out[MAX_WORKING_PTS];
  int cnt;
  int has_first[4];
  PolyPoint first[4];
  PolyPoint last[4];
};

// integrate_name / integrate_version
// Returns: the library's name "integrate (library)" and version "1.31".
const char* integrate_name();
const char* integrate_version();

// stuff_four
// Given:   the four corners (x1, y1) .. (x4, y4) in order around the quad [pixels].
// Returns: the closed polygon, len 5, point 4 equal to point 0.
Polygon stuff_four(double x1, double y1, double x2, double y2, double x3, double y3,
                   double x4, double y4);

// clip_polygon
// Given:    wMin, wMax  lower-left and upper-right corners of the rectangle;
//           in          the polygon to clip (every stored point, the closing
//                       point included, passes through the clipper).
// Returned: out         the part of in inside the rectangle (boundary counts as
//                       inside), closed: len = working points + 1, or 0 when
//                       nothing remains. When the clip would need more points
//                       than a Polygon holds, out is empty and an error is
//                       printed, so nothing is written past the record.
// in and out may not be the same record.
void clip_polygon(ClipCorner wMin, ClipCorner wMax, const Polygon* in, Polygon* out);

// area_poly
// Given:   poly  a closed polygon.
// Returns: its shoelace area [pixels^2], never negative; 0 when len < 4.
//          A self-intersecting polygon's lobes count with opposite signs
//          before the absolute value is taken.
double area_poly(const Polygon* poly);

// area_poly1
// Given:   pts, n  n points taken as an open list (the last joins the first).
// Returns: their shoelace area [pixels^2], never negative; 0 when n < 3.
double area_poly1(const PolyPoint* pts, int n);

// rmin4floor / rmax4ceil
// Given:   a, b, c, d  four coordinates [pixels].
// Returns: floor of the smallest / ceiling of the largest, as int. The value
//          is clamped in double to +-POLYGON_COORD_LIMIT before conversion, and
//          a NaN argument gives +POLYGON_COORD_LIMIT (rmin4floor) or
//          -POLYGON_COORD_LIMIT (rmax4ceil), i.e. an empty range.
int rmin4floor(double a, double b, double c, double d);
int rmax4ceil(double a, double b, double c, double d);

// Largest magnitude rmin4floor / rmax4ceil return; leaves room for +-1.
inline constexpr int POLYGON_COORD_LIMIT = 1 << 30;

// bounding_rect
// Given:    poly    its first four points are the quadrilateral's corners;
//           nx, ny  image size [pixels].
// Returned: the inclusive pixel range xmin..xmax, ymin..ymax under the
//           quadrilateral, cut to the image (a corner exactly on an integer
//           line adds no pixel beyond it). Empty (xmin > xmax or ymin > ymax)
//           when the quad lies outside the image or a corner is not finite.
void bounding_rect(const Polygon& poly, int* xmin, int* xmax, int* ymin, int* ymax, int nx,
                   int ny);

// inside
// Given:   p, edge (0 left, 1 right, 2 bottom, 3 top), wMin, wMax.
// Returns: 1 when p is on the inner side of the edge or on it, else 0.
int inside(PolyPoint p, int edge, ClipCorner wMin, ClipCorner wMax);

// cross
// Given:   p1, p2, edge, wMin, wMax.
// Returns: 1 when p1 and p2 lie on different sides of the edge, else 0.
int cross(PolyPoint p1, PolyPoint p2, int edge, ClipCorner wMin, ClipCorner wMax);

// intersect
// Given:   p1, p2  a segment that crosses the edge; edge, wMin, wMax.
// Returns: the point where the segment meets the edge's line.
PolyPoint intersect(PolyPoint p1, PolyPoint p2, int edge, ClipCorner wMin, ClipCorner wMax);

// clipPoint
// Given:    p, edge, wMin, wMax.
// Returned: state  p (and the crossing with the edge's line, if any) passed on
//                  to the next edge, or appended to state->out after edge 3.
//                  Appending to a full buffer prints an error and restarts
//                  the buffer (cnt 0).
void clipPoint(PolyPoint p, int edge, ClipCorner wMin, ClipCorner wMax, ClipState* state);

// closeClip
// Given:    wMin, wMax.
// Returned: state  each edge that received points closes its polygon: the
//                  crossing of the last-to-first segment is passed on.
void closeClip(ClipCorner wMin, ClipCorner wMax, ClipState* state);

// sign
// Returns: -1, 0 or 1 by the sign of v (-1 for a NaN).
int sign(double v);

// verify_cyclical
// Given:   poly  a closed polygon.
// Returns: 1 when every turn goes the same way (collinear vertices allowed,
//          len <= 2 counts as convex), 0 otherwise.
int verify_cyclical(const Polygon& poly);

// print_poly
// Given:   poly  printed to standard output with its points; a len outside
//          0..100 or an unclosed polygon is reported as an error.
void print_poly(const Polygon* poly);
