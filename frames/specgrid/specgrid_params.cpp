// One set's slit line: its ends, span, rotation, centre and grid size.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "frames/specgrid/specgrid.h"
#include "frames/specgrid/specgrid_geometry.h"
#include "support/module/module_numbers.h"

namespace {

// l and m index the set's ra and colat. They start in search order (l <= m) and may be swapped
// later; the angle is the same either way.
struct SlitEnds {
  int l = 0, m = 0;
  double angle = 0.0;  // [rad]
};

void print_direction(char tag, int i, double ra, double colat, const double d[3]) {
  std::printf("%c %d alpha delta %f %f x%c y%c z%c %f %f %f\n", tag, i, ra * kSpecgridDegToRad,
              colat * kSpecgridDegToRad, tag, tag, tag, d[0], d[1], d[2]);
}

// The pair of slit centres (i <= j, self-pairs included) at the largest
// angle; a later pair replaces the best only when strictly larger.
SlitEnds find_ends(const SpecgridSet& set, bool verbose) {
  SlitEnds best;
  // Lies below any real angle (0 to pi), so the first self-pair, at angle 0, is already accepted.
  // A set with one exposure therefore ends with l = m = 0 and a span of 0.
  best.angle = -10000.0;
  const int n = static_cast<int>(set.ra.size());
  for (int i = 0; i < n; ++i) {
    double di[3];
    specgrid_direction(set.ra[i], set.colat[i], di);
    // Starting at i visits each unordered pair once, since the angle does not depend on the order.
    for (int j = i; j < n; ++j) {
      double dj[3];
      specgrid_direction(set.ra[j], set.colat[j], dj);
      const double phi = specgrid_angle(di, dj);
      if (phi > best.angle) best = SlitEnds{i, j, phi};
      if (verbose) {
        print_direction('i', i, set.ra[i], set.colat[i], di);
        print_direction('j', j, set.ra[j], set.colat[j], dj);
        std::printf("i %d j %d phi_ij %f phi_max %f\n", i, j, phi, best.angle);
      }
    }
  }
  return best;
}

// Slit normal dl x dm, and the centre: the normalised sum dl + dm.
void find_centre(const SlitEnds& ends, SpecgridSet* set, bool verbose) {
  // Needs the ends already ordered: swapping l and m leaves the centre alone but reverses the
  // normal, and with it the sign of the last table column.
  double dl[3], dm[3];
  specgrid_direction(set->ra[ends.l], set->colat[ends.l], dl);
  specgrid_direction(set->ra[ends.m], set->colat[ends.m], dm);
  set->normal[0] = dl[1] * dm[2] - dl[2] * dm[1];
  set->normal[1] = dl[2] * dm[0] - dl[0] * dm[2];
  set->normal[2] = dl[0] * dm[1] - dl[1] * dm[0];
  double* c = set->centre;
  for (int i = 0; i < 3; ++i) c[i] = dl[i] + dm[i];
  // The sum of two unit vectors has length 2 cos(span / 2): 2 for coinciding ends, about 1.732 for
  // ends 60 degrees apart, 0 for opposite ones.
  const double r = std::sqrt(specgrid_dot(c, c));
  if (verbose) {
    std::printf(" l%d x y z %f %f %f m%d x y z %f %f %f\n", ends.l, dl[0], dl[1], dl[2], ends.m,
                dm[0], dm[1], dm[2]);
    std::printf("  x y z r %f %f %f %f \n", c[0], c[1], c[2], r);
  }
  // Two opposite ends have no centre on the sphere; take the first end.
  for (int i = 0; i < 3; ++i) c[i] = (r > 0.0) ? c[i] / r : dl[i];
  // Keeps the length from before the normalisation; c itself has length 1 by now.
  set->centre_norm = r;
  if (verbose) std::printf("  x y z r %f %f %f %f \n", c[0], c[1], c[2], r);
  specgrid_centre_ra_dec(c, set->ra[ends.m], &set->ra_slt, &set->dec_slt);
  if (verbose) std::printf("ramore %f decmore %f\n", set->ra_slt, set->dec_slt);
}

// Reads the set's exposures; the last one's header stays in *exp.
bool read_exposures(const std::vector<std::string>& names, SpecgridSet* set,
                    SpecgridExposure* exp, ModuleStatus* status) {
  // Writes by index and never grows the vectors, so ra and colat must already have one element per
  // name. They should have no more than that, because find_ends walks the whole of ra.
  for (std::size_t k = 0; k < names.size(); ++k) {
    // The same exp has to be passed for the whole loop: exposure 0 stores its size and WCS values
    // there and later ones are compared with them, while the slit keywords are overwritten each
    // time.
    specgrid_read_fits(names[k], static_cast<int>(k), exp, status);
    if (status->code != 0) return false;
    set->ra[k] = exp->ra_slt;
    set->colat[k] = exp->colat_slt;
  }
  return true;
}

void size_grid(const SpecgridExposure& exp, int count, double edge, SpecgridSet* set) {
  set->nx = exp.nx;
  set->ny = exp.ny;
  set->crval2 = exp.crval2;
  set->crpix2 = exp.crpix2;
  set->cdelt1 = exp.cdelt1;
  set->cdelt2 = exp.cdelt2;
  // The angle axis is measured from the slit centre, so its reference value is 0 and not the
  // exposures' CRVAL1.
  set->crval1 = 0.0;
  set->crota2 = 0.0;
  set->input_n = count;
  // Widens one exposure's width by the span and the margin, both in degrees, hence edge / 3600.
  // With nx 100, edge 36, span 0.09 and |CDELT1| 0.001 this is 100 + (0.01 + 0.09) / 0.001, about
  // 200. specgrid_read_fits has already refused a zero CDELT1, so the division is defined.
  set->naxis1 = module_double_to_int(exp.nx + (edge / 3600.0 + set->span) / std::fabs(exp.cdelt1));
}

}  // namespace

// Needs at least one name, because the ends found are used as indices. The type is only logged;
// both sets take the same path. A failed read returns early with ra and colat perhaps partly
// filled and slit untouched.
void specgrid_compute_params(int type, const std::vector<std::string>& names, double edge,
                             SpecgridSet* set, SpecgridSlit* slit, ModuleStatus* status) {
  if (module_inherits_failure(status)) return;
  const bool verbose = status->verbose != 0;
  if (verbose) std::printf("type %d\n", type);
  SpecgridExposure exp;
  if (!read_exposures(names, set, &exp, status)) return;
  SlitEnds ends = find_ends(*set, verbose);
  set->span = ends.angle / kSpecgridDegToRad;
  // exp now holds the last exposure's slit keywords, so that exposure's position angle sets the
  // slit kind and the signs for the whole set.
  slit->pa = exp.pa_slt;
  slit->kind = specgrid_slit_kind(slit->pa);
  if (verbose) std::printf(" before: l %d m %d \n", ends.l, ends.m);
  specgrid_order_ends(slit->kind, slit->pa, set->ra, set->colat, &ends.l, &ends.m);
  if (verbose) std::printf(" after:l %d m %d \n", ends.l, ends.m);
  // A pa of 0 never negates, so this is the unsigned rotation, used for the log line only.
  const double rot = specgrid_rotation(set->colat[ends.l], set->colat[ends.m], set->span, 0.0);
  if (verbose) std::printf(" new type %d rot slt %f pa %f\n", slit->kind, rot, slit->pa);
  set->rot_slt = specgrid_rotation(set->colat[ends.l], set->colat[ends.m], set->span, slit->pa);
  if (verbose) {
    for (int i = 0; i < 2; ++i) {
      std::printf("l %d m %d rot slt %f pa %f\n", ends.l, ends.m, set->rot_slt, slit->pa);
    }
    std::printf("l %d m %d phi %f\n", ends.l, ends.m, ends.angle);
  }
  // Comes after the ordering, which fixes the normal's direction; size_grid in turn needs the span
  // set above.
  find_centre(ends, set, verbose);
  size_grid(exp, static_cast<int>(names.size()), edge, set);
}
