// Route choice and set-up of a two-plane record from two WCS records.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "support/polygon/nanvalue.h"
#include "support/twoplane/twoplane.h"
#include "support/twoplane/twoplane_internal.h"
#include "support/twoplane/wcs_clone.h"

namespace twoplane_detail {

void reset_record(TwoPlaneRecord* rec) {
  if (rec->wcs_owner == rec) {
    wcs_clone_free(rec->wcs1);
    wcs_clone_free(rec->wcs2);
  }
  *rec = TwoPlaneRecord{};
}

void matrix_rotation(const double m[4], double* c, double* s) {
  const double det = m[0] * m[3] - m[1] * m[2];
  double sn, cs;
  if (det < 0) {
    sn = -m[1] - m[2];
    cs = m[3] - m[0];
  } else {
    sn = m[1] - m[2];
    cs = m[0] + m[3];
  }
  const double r = std::hypot(sn, cs);
  if (r > 0 && !iznanorinfd(r)) {
    *c = cs / r;
    *s = sn / r;
  } else {
    *c = 1.0;
    *s = 0.0;
  }
}

}  // namespace twoplane_detail

namespace {

using twoplane_detail::kDegToRad;
using twoplane_detail::kPi;

// What the set-up takes from one plane's WCS: reference point (longitude,
// latitude) and matrix rows in that order, the coordinate exchange of a
// frame whose first axis is latitude undone.
struct Plane {
  double a, b;
  double m[4];
  bool flip;
};

Plane plane_of(const WorldCoor* w) {
  Plane p{w->xref, w->yref, {w->cd[0], w->cd[1], w->cd[2], w->cd[3]}, w->coorflip != 0};
  if (p.flip) {
    std::swap(p.a, p.b);
    std::swap(p.m[0], p.m[2]);
    std::swap(p.m[1], p.m[3]);
  }
  return p;
}

bool invert(const double m[4], double inv[4]) {
  const double det = m[0] * m[3] - m[1] * m[2];
  const double r = 1.0 / det;
  if (det == 0.0 || iznanorinfd(r)) return false;
  inv[0] = m[3] * r;
  inv[1] = -m[1] * r;
  inv[2] = -m[2] * r;
  inv[3] = m[0] * r;
  for (int i = 0; i < 4; ++i) {
    if (iznanorinfd(inv[i])) return false;
  }
  return true;
}

void report_matrix(const char* which) {
  std::printf("ERROR: QORV: something is wrong with the cd-matrix for the %s frame\n", which);
}

// The inverse libwcs holds (dc), columns exchanged for a flipped frame: the
// exact inverse of the row-exchanged matrix.
bool wcs_inverse(const WorldCoor* w, bool flip, double inv[4]) {
  if (flip) {
    inv[0] = w->dc[1], inv[1] = w->dc[0], inv[2] = w->dc[3], inv[3] = w->dc[2];
  } else {
    std::memcpy(inv, w->dc, sizeof w->dc);
  }
  for (int i = 0; i < 4; ++i) {
    if (iznanorinfd(inv[i])) return false;
  }
  return inv[0] * inv[3] - inv[1] * inv[2] != 0.0;
}

// Turns plane matrix m by the direction of point (lon, lat) seen from the
// plane's reference pixel (plus `extra` radians): turned = R(phi) m, R(phi) =
// [[cos, sin], [-sin, cos]].
void turn_towards(WorldCoor* w, const double m[4], double lon, double lat, double extra,
                  double turned[4]) {
  double px = 0.0, py = 0.0;
  int offscale = 0;
  wcs2pix(w, lon, lat, &px, &py, &offscale);
  const double dx = px - w->xrefpix, dy = py - w->yrefpix;
  const double phi = std::atan2(m[2] * dx + m[3] * dy, m[0] * dx + m[1] * dy) + extra;
  const double c = std::cos(phi), s = std::sin(phi);
  turned[0] = c * m[0] + s * m[2];
  turned[1] = c * m[1] + s * m[3];
  turned[2] = -s * m[0] + c * m[2];
  turned[3] = -s * m[1] + c * m[3];
}

double separation(double a1, double b1, double a2, double b2) {
  a1 *= kDegToRad, b1 *= kDegToRad, a2 *= kDegToRad, b2 *= kDegToRad;
  const double cd = std::cos(b2) * std::cos(a2) * std::cos(b1) * std::cos(a1) +
                    std::cos(b2) * std::sin(a2) * std::cos(b1) * std::sin(a1) +
                    std::sin(b2) * std::sin(b1);
  return std::acos(std::clamp(cd, -1.0, 1.0));
}

// Direct route: matrices turned along the great circle through both tangent
// points, their inverses, and the separation. w1, w2 are private clones
// (libwcs distortion off). Result 0 or 1.
int set_up_direct(TwoPlaneRecord* rec, WorldCoor* w1, WorldCoor* w2) {
  const Plane p1 = plane_of(w1), p2 = plane_of(w2);
  double P2a = p2.a, P2b = p2.b, P1a = p1.a, P1b = p1.b;
  if (rec->sys1 != rec->sys2) {
    wcscon(rec->sys2, rec->sys1, 0.0, 0.0, &P2a, &P2b, 0.0);
    wcscon(rec->sys1, rec->sys2, 0.0, 0.0, &P1a, &P1b, 0.0);
  }
  double d = 0.0;
  if (P1a == p2.a && P1b == p2.b) {
    std::memcpy(rec->cd1, p1.m, sizeof p1.m);
    std::memcpy(rec->cd2, p2.m, sizeof p2.m);
    if (!wcs_inverse(w2, p2.flip, rec->cdinv2)) return report_matrix("second"), 1;
    if (!wcs_inverse(w1, p1.flip, rec->cdinv1)) return report_matrix("first"), 1;
  } else {
    turn_towards(w2, p2.m, P1a, P1b, 0.0, rec->cd2);
    if (!invert(rec->cd2, rec->cdinv2)) return report_matrix("second"), 1;
    turn_towards(w1, p1.m, P2a, P2b, kPi, rec->cd1);
    if (!invert(rec->cd1, rec->cdinv1)) return report_matrix("first"), 1;
    d = separation(p1.a, p1.b, P2a, P2b);
  }
  rec->direct = 1;
  rec->cos_sep = std::cos(d);
  rec->sin_sep = std::sin(d);
  rec->refpix1[0] = w1->xrefpix, rec->refpix1[1] = w1->yrefpix;
  rec->refpix2[0] = w2->xrefpix, rec->refpix2[1] = w2->yrefpix;
  // Both turned tangent planes share their axes, so each turned matrix's own
  // rotation is its plane's rotation in that common frame.
  twoplane_detail::matrix_rotation(rec->cd1, &rec->cos_rot1, &rec->sin_rot1);
  twoplane_detail::matrix_rotation(rec->cd2, &rec->cos_rot2, &rec->sin_rot2);
  return 0;
}

// Plane 1 pixel -> plane 2 pixel through the sky with the clones; false when
// either step is off scale.
bool through_sky(const TwoPlaneRecord* rec, double x, double y, double* X, double* Y) {
  double lon = 0.0, lat = 0.0;
  pix2wcs(rec->wcs1, x, y, &lon, &lat);
  if (rec->wcs1->offscl) return false;
  wcscon(rec->sys1, rec->sys2, 0.0, 0.0, &lon, &lat, 0.0);
  int offscale = 0;
  wcs2pix(rec->wcs2, lon, lat, X, Y, &offscale);
  return offscale != 1;
}

// Sky route rotation: plane 2's from its matrix, plane 1's that plus the
// rotation measured through libwcs at plane 1's reference pixel (central
// differences of half a pixel), which includes any change of coordinate
// system and the convergence of meridians between the two tangent points.
void sky_rotation(TwoPlaneRecord* rec) {
  const Plane p1 = plane_of(rec->wcs1), p2 = plane_of(rec->wcs2);
  twoplane_detail::matrix_rotation(p2.m, &rec->cos_rot2, &rec->sin_rot2);
  twoplane_detail::matrix_rotation(p1.m, &rec->cos_rot1, &rec->sin_rot1);
  const double x = rec->wcs1->xrefpix, y = rec->wcs1->yrefpix, h = 0.5;
  double xp[2], yp[2], xm[2], ym[2];
  if (!through_sky(rec, x + h, y, &xp[0], &xp[1]) || !through_sky(rec, x - h, y, &xm[0], &xm[1]) ||
      !through_sky(rec, x, y + h, &yp[0], &yp[1]) || !through_sky(rec, x, y - h, &ym[0], &ym[1])) {
    return;  // keep the matrices' own rotations
  }
  // Jacobian plane 1 -> plane 2 (columns d/dx, d/dy); the rotation of its
  // inverse is that of plane 1 relative to plane 2.
  const double j[4] = {xp[0] - xm[0], yp[0] - ym[0], xp[1] - xm[1], yp[1] - ym[1]};
  double inv[4];
  if (!invert(j, inv)) return;
  const double sn = inv[2] - inv[1], cs = inv[0] + inv[3], r = std::hypot(sn, cs);
  if (!(r > 0)) return;
  const double c = cs / r, s = sn / r;
  rec->cos_rot1 = c * rec->cos_rot2 - s * rec->sin_rot2;
  rec->sin_rot1 = s * rec->cos_rot2 + c * rec->sin_rot2;
}

bool route_is_direct(const WorldCoor* w1, const WorldCoor* w2) {
  const char* p1 = w1->ptype;
  const char* p2 = w2->ptype;
  const bool first = !std::strcmp(p1, "TAN") || !std::strcmp(p1, "SIN") || !std::strcmp(p1, "E");
  const bool second =
      !std::strcmp(p2, "TAN") || !std::strcmp(p2, "SIN") || !std::strcmp(p2, "SED");
  return first && second;
}

}  // namespace

int Initialize_TwoPlane(TwoPlaneRecord* rec, const WorldCoor* wcs_1, const WorldCoor* wcs_2) {
  twoplane_detail::reset_record(rec);
  if (wcs_1 == nullptr || wcs_2 == nullptr) {
    std::printf("ERROR: QORV: no world coordinates for the %s frame\n",
                wcs_1 == nullptr ? "first" : "second");
    return 1;
  }
  WorldCoor* c1 = wcs_clone(wcs_1);
  WorldCoor* c2 = wcs_clone(wcs_2);
  if (c1 == nullptr || c2 == nullptr) {
    std::printf("ERROR: QORV: cannot copy the world coordinates of the %s frame\n",
                c1 == nullptr ? "first" : "second");
    wcs_clone_free(c1);
    wcs_clone_free(c2);
    return 1;
  }
  c1->distcode = 0;  // SIP is applied by our own evaluators only
  c2->distcode = 0;
  rec->sys1 = wcs_1->sysin;
  rec->sys2 = wcs_2->sysin;
  twoplane_detail::copy_proj_code(rec->proj1, wcs_1->ptype);
  twoplane_detail::copy_proj_code(rec->proj2, wcs_2->ptype);
  rec->nx[0] = static_cast<int>(wcs_1->nxpix), rec->ny[0] = static_cast<int>(wcs_1->nypix);
  rec->nx[1] = static_cast<int>(wcs_2->nxpix), rec->ny[1] = static_cast<int>(wcs_2->nypix);
  rec->inc1[0] = wcs_1->xinc, rec->inc1[1] = wcs_1->yinc;
  rec->inc2[0] = wcs_2->xinc, rec->inc2[1] = wcs_2->yinc;
  if (route_is_direct(wcs_1, wcs_2)) {
    const int failed = set_up_direct(rec, c1, c2);
    wcs_clone_free(c1);
    wcs_clone_free(c2);
    if (failed) {
      twoplane_detail::reset_record(rec);
      return 1;
    }
  } else {
    rec->direct = 0;
    rec->wcs1 = c1;
    rec->wcs2 = c2;
    rec->wcs_owner = rec;
    sky_rotation(rec);
  }
  rec->initialised = 1;
  return 0;
}
