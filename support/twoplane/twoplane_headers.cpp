// Set-up of a two-plane record from header strings, the spectral pair, the
// distortion setters and the release of a record.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "support/twoplane/header_wcs.h"
#include "support/twoplane/twoplane.h"
#include "support/twoplane/twoplane_internal.h"
#include "support/twoplane/wcs_clone.h"

namespace {

// The WCS of a header string; SIP is applied by our own evaluators only, so
// libwcs' own distortion is off, and the set-up only maps with it.
skyweave::WcsPtr header_wcs(const char* header) { return skyweave::wcs_for_mapping(header); }

// Turns a missing WCS into a printed message and a false result. The set-ups call it before
// Initialize_TwoPlane so that the message tells which header failed.
bool header_wcs_ok(const WorldCoor* w, const char* which) {
  if (w != nullptr) return true;
  std::printf("ERROR: QORV: cannot make the world coordinates of the %s frame\n", which);
  return false;
}

// Checks the four orders before anything is written, stopping at the first one that is too high.
// Zero and negative orders pass, since copy_dense skips their tables.
bool orders_fit(int a_order, int b_order, int ap_order, int bp_order) {
  for (int order : {a_order, b_order, ap_order, bp_order}) {
    if (order > kSipMaxOrder) {
      std::printf("ERROR: QORV: distortion order %d is above %d\n", order, kSipMaxOrder);
      return false;
    }
  }
  return true;
}

// Unpacks a tightly packed square into the fixed ten-column table, so the two strides differ. With
// order 2 the dense stride is 3, and element p=2, q=0 goes from dense[6] to table[2][0]. A null
// table is skipped like an order below 1.
void copy_dense(double (*table)[10], int order, const double* dense) {
  if (order < 1 || dense == nullptr) return;
  for (int p = 0; p <= order; ++p) {
    for (int q = 0; q <= order; ++q) table[p][q] = dense[p * (order + 1) + q];
  }
}

// The coefficients of dense (order+1) x (order+1) tables into *out; false
// (error printed, *out untouched) when an order is above the maximum.
bool dense_coeff(int a_order, const double* a, int b_order, const double* b, int ap_order,
                 const double* ap, int bp_order, const double* bp, double crpix1, double crpix2,
                 DistCoeff* out) {
  if (!orders_fit(a_order, b_order, ap_order, bp_order)) return false;
  DistCoeff& c = *out;
  // Clearing first leaves zeros in skipped tables and in the entries beyond each order.
  c = DistCoeff{};
  c.A_ORDER = a_order;
  c.B_ORDER = b_order;
  c.AP_ORDER = ap_order;
  c.BP_ORDER = bp_order;
  copy_dense(c.A, a_order, a);
  copy_dense(c.B, b_order, b);
  copy_dense(c.AP, ap_order, ap);
  copy_dense(c.BP, bp_order, bp);
  c.crpix1 = crpix1;
  c.crpix2 = crpix2;
  return true;
}

}  // namespace

int Initialize_TwoPlane_FirstDistort(TwoPlaneRecord* rec, const char* header_1,
                                     const WorldCoor* wcs_2) {
  // The local pointer keeps the WCS alive through the call below; the record holds its own copies
  // by the time it is released.
  const skyweave::WcsPtr w1 = header_wcs(header_1);
  return Initialize_TwoPlane_FirstDistortWcs(rec, header_1, w1.get(), wcs_2);
}

int Initialize_TwoPlane_FirstDistortWcs(TwoPlaneRecord* rec, const char* header_1,
                                        const WorldCoor* wcs_1, const WorldCoor* wcs_2) {
  // Cleared before the null check, because that early return never reaches Initialize_TwoPlane and
  // would otherwise leave an earlier set-up in place. This also frees clones the record owns, so
  // wcs_1 and wcs_2 must not point to them.
  twoplane_detail::reset_record(rec);
  if (!header_wcs_ok(wcs_1, "first")) return 1;
  const int result = Initialize_TwoPlane(rec, wcs_1, wcs_2);
  if (result != 0) return result;
  // Has to follow Initialize_TwoPlane, which clears the whole record and would wipe coefficients
  // loaded earlier.
  rec->hasdist1 = initdata_byheader(header_1, &rec->dist1);
  rec->hasdist2 = 0;
  return 0;
}

int Initialize_TwoPlane_SecondDistort(TwoPlaneRecord* rec, const WorldCoor* wcs_1,
                                      const char* header_2) {
  twoplane_detail::reset_record(rec);
  const skyweave::WcsPtr w2 = header_wcs(header_2);
  if (!header_wcs_ok(w2.get(), "second")) return 1;
  const int result = Initialize_TwoPlane(rec, wcs_1, w2.get());
  if (result != 0) return result;
  rec->hasdist1 = 0;
  rec->hasdist2 = initdata_byheader(header_2, &rec->dist2);
  return 0;
}

int Initialize_TwoPlane_BothDistort(TwoPlaneRecord* rec, const char* header_1,
                                    const char* header_2) {
  twoplane_detail::reset_record(rec);
  const skyweave::WcsPtr w1 = header_wcs(header_1);
  // A failed first header returns here, before the second is parsed. A null second WCS is passed
  // on, and Initialize_TwoPlane_HeaderWcs reports it.
  if (!header_wcs_ok(w1.get(), "first")) return 1;
  const skyweave::WcsPtr w2 = header_wcs(header_2);
  return Initialize_TwoPlane_HeaderWcs(rec, header_1, w1.get(), header_2, w2.get());
}

int Initialize_TwoPlane_HeaderWcs(TwoPlaneRecord* rec, const char* header_1, const WorldCoor* wcs_1,
                                  const char* header_2, const WorldCoor* wcs_2) {
  twoplane_detail::reset_record(rec);
  // When both are missing, only the first frame is reported, as the test stops there.
  if (!header_wcs_ok(wcs_1, "first") || !header_wcs_ok(wcs_2, "second")) return 1;
  const int result = Initialize_TwoPlane(rec, wcs_1, wcs_2);
  if (result != 0) return result;
  rec->hasdist1 = initdata_byheader(header_1, &rec->dist1);
  rec->hasdist2 = initdata_byheader(header_2, &rec->dist2);
  return 0;
}

skyweave::WcsPtr TwoPlane_HeaderWcs(const char* header) { return header_wcs(header); }

int Initialize_TwoPlane_SED(TwoPlaneRecord* rec, const char* header_1, const WorldCoor* wcs_2) {
  twoplane_detail::reset_record(rec);
  const skyweave::WcsPtr h1 = header_wcs(header_1);
  if (!header_wcs_ok(h1.get(), "first")) return 1;
  if (wcs_2 == nullptr) {
    std::printf("ERROR: QORV: no world coordinates for the second frame\n");
    return 1;
  }
  // From here on values are copied out of both WCS records and no clone is made. wcs1, wcs2 and
  // wcs_owner stay null, so h1 can be released on return and a later reset has nothing to free.
  const WorldCoor* w1 = h1.get();
  rec->direct = 1;
  std::memcpy(rec->cd1, w1->cd, sizeof rec->cd1);
  std::memcpy(rec->cd2, wcs_2->cd, sizeof rec->cd2);
  std::memcpy(rec->cdinv1, w1->dc, sizeof rec->cdinv1);
  std::memcpy(rec->cdinv2, wcs_2->dc, sizeof rec->cdinv2);
  rec->nx[0] = static_cast<int>(w1->nxpix), rec->ny[0] = static_cast<int>(w1->nypix);
  rec->nx[1] = static_cast<int>(wcs_2->nxpix), rec->ny[1] = static_cast<int>(wcs_2->nypix);
  rec->refpix1[0] = w1->xrefpix, rec->refpix1[1] = w1->yrefpix;
  rec->refpix2[0] = wcs_2->xrefpix, rec->refpix2[1] = wcs_2->yrefpix;
  rec->inc1[0] = w1->xinc, rec->inc1[1] = w1->yinc;
  rec->inc2[0] = wcs_2->xinc, rec->inc2[1] = wcs_2->yinc;
  twoplane_detail::copy_proj_code(rec->proj1, w1->ptype);
  twoplane_detail::copy_proj_code(rec->proj2, wcs_2->ptype);
  // These stand for a zero angle between the tangent points; the difference of the reference
  // values is carried by sed_offset.
  rec->cos_sep = 1.0;
  rec->sin_sep = 0.0;
  rec->sed_offset = wcs_2->xref - w1->xref;
  // Taken from the unturned matrices. A mirrored first axis does not count as rotation: {-0.001,
  // 0, 0, 0.001} has a negative determinant, giving cosine 1 and sine 0.
  twoplane_detail::matrix_rotation(rec->cd1, &rec->cos_rot1, &rec->sin_rot1);
  twoplane_detail::matrix_rotation(rec->cd2, &rec->cos_rot2, &rec->sin_rot2);
  rec->initialised = 1;
  rec->hasdist1 = initdata_byheader_SED(header_1, &rec->dist1);
  rec->hasdist2 = 0;
  return 0;
}

// Call this after the set-up, since every set-up clears the record and its coefficients. The
// values are copied, so coeff need not outlive the call; it must not be null.
int SetDistortionPlaneFirstSimple(TwoPlaneRecord* rec, const DistCoeff* coeff) {
  rec->dist1 = *coeff;
  rec->hasdist1 = 1;
  return 0;
}

int SetDistortionPlaneSecondSimple(TwoPlaneRecord* rec, const DistCoeff* coeff) {
  rec->dist2 = *coeff;
  rec->hasdist2 = 1;
  return 0;
}

int SetDistortionPlaneFirst(TwoPlaneRecord* rec, int a_order, const double* a, int b_order,
                            const double* b, int ap_order, const double* ap, int bp_order,
                            const double* bp, double crpix1, double crpix2) {
  // Built in a local first, so a rejected order leaves the record's coefficients and switch as
  // they were.
  DistCoeff c;
  if (!dense_coeff(a_order, a, b_order, b, ap_order, ap, bp_order, bp, crpix1, crpix2, &c))
    return 1;
  return SetDistortionPlaneFirstSimple(rec, &c);
}

int SetDistortionPlaneSecond(TwoPlaneRecord* rec, int a_order, const double* a, int b_order,
                             const double* b, int ap_order, const double* ap, int bp_order,
                             const double* bp, double crpix1, double crpix2) {
  DistCoeff c;
  if (!dense_coeff(a_order, a, b_order, b, ap_order, ap, bp_order, bp, crpix1, crpix2, &c))
    return 1;
  return SetDistortionPlaneSecondSimple(rec, &c);
}

// The reset also nulls wcs_owner, so a second release finds no clones to free.
void Release_TwoPlane(TwoPlaneRecord* rec) { twoplane_detail::reset_record(rec); }
