// The spectral GRF table of one set: GRF keyword lines, the slit centre
// and rotation, and one row per exposure with its signed offset along the
// slit line.
#include <cstdio>
#include <ctime>
#include <string>

#include "frames/specgrid/specgrid.h"
#include "frames/specgrid/specgrid_geometry.h"
#include "support/common/local_date.h"

namespace {

constexpr int kMsgFopen = 0x11;

// " %f" values are written without a negative zero.
double clean(double x) { return specgrid_no_negative_zero(x, 6); }

// Expects a set that specgrid_compute_params has completed, since the centre, rotation and NAXIS1
// come from there.
void write_keywords(std::FILE* f, const SpecgridSet& set) {
  std::fprintf(f, "\\char comment = Output from SPECGRID Version %2.1f\n", kSpecgridVersion);
  std::fprintf(f, "\\char Date-Time = %s\n", skyweave::local_date_text().c_str());
  std::fprintf(f, "\\real  CRVAL1 = %f\n", clean(set.crval1));
  std::fprintf(f, "\\real  CRVAL2 = %f\n", clean(set.crval2));
  std::fprintf(f, "\\real  CRPIX1 = %f\n", clean(specgrid_crpix1(set.naxis1)));
  std::fprintf(f, "\\real  CRPIX2 = %f\n", clean(set.crpix2));
  std::fprintf(f, "\\real  CROTA2 = %f\n", clean(set.crota2));
  std::fprintf(f, "\\real  RA_SLT = %f\n", clean(set.ra_slt));
  std::fprintf(f, "\\real  DEC_SLT = %f\n", clean(set.dec_slt));
  std::fprintf(f, "\\real  ROT_SLT = %f\n", clean(set.rot_slt));
  std::fprintf(f, "\\int   NAXIS1 = %d\n", set.naxis1);
  std::fprintf(f, "\\int   NAXIS2 = %d\n", set.ny);
  // The two pixel sizes bypass clean(), which tests at six decimals: it would turn -0.0000004 into
  // 0, although nine decimals still show that value.
  std::fprintf(f, "\\real  CDELT1 = %12.9f\n", set.cdelt1);
  std::fprintf(f, "\\real  CDELT2 = %12.9f\n", set.cdelt2);
  std::fprintf(f, "\\char  CTYPE1 = \"ANGLE\" \n");
  std::fprintf(f, "\\char  CTYPE2 = \"WAVELEN\" \n");
  std::fprintf(f, "\\int   INPUT_N = %d \n", set.input_n);
  // The column widths of 10, 11 and 10 match the row format in write_row, with each bar above a
  // blank. Change both together, or the values no longer line up with their headings.
  std::fprintf(f, "|input_id  |crval1     |delta     |\n");
}

// Row k: the angle between the exposure's direction and the centre [deg],
// signed by the slit rule, and its distance from the slit line in units
// of the span (0 when the span is 0).
void write_row(std::FILE* f, int k, const SpecgridSet& set, const SpecgridSlit& slit,
               bool verbose) {
  const double ra = set.ra[k];
  const double colat = set.colat[k];
  // The set stores the centre as a declination, while the sign rule compares colatitudes.
  const double centre_colat = 90.0 - set.dec_slt;
  double d[3];
  specgrid_direction(ra, colat, d);
  double offset = specgrid_angle(d, set.centre) / kSpecgridDegToRad;
  const double before = offset;
  // An angle has no sign, so the side of the centre supplies it: with pa -30, an exposure 0.05
  // degrees away at larger RA is written as -0.050000. An exposure exactly at the centre is left
  // at 0.
  if (offset != 0.0 &&
      specgrid_offset_is_negative(slit.kind, slit.pa, ra, colat, set.ra_slt, centre_colat)) {
    offset = -offset;
  }
  // Dividing by the span and then by the degree factor divides by the span in radians. The normal
  // has length sin(span), so for a small span the two nearly cancel and leave about the sine of
  // the exposure's angle from the line, with a sign for the side.
  const double cross =
      set.span != 0.0 ? specgrid_dot(d, set.normal) / set.span / kSpecgridDegToRad : 0.0;
  if (verbose) {
    const char* form = " %s: i %d alpha ra_grf delta dec_grf %f %f %f %f phi %13.6e\n";
    std::printf(form, "before", k, ra, set.ra_slt, colat, centre_colat, before);
    std::printf(form, "after", k, ra, set.ra_slt, colat, centre_colat, offset);
    std::printf("i %d xi yi zi %f %f %f phi %13.6e\n", k, d[0], d[1], d[2], offset);
  }
  // Exposures are numbered from 1 in the table but from 0 in the log.
  std::fprintf(f, " %10d %11.6f %10.2e\n", k + 1, clean(offset), cross);
}

}  // namespace

double specgrid_crpix1(int naxis1) {
  if (naxis1 % 2 != 0) return naxis1 / 2.0 + 1.0;
  return (naxis1 + 1) / 2.0;
}

// Type 0 is the off-source set and any other value counts as on-source; the default prefix gives
// GRF_off.tbl and GRF_on.tbl.
std::string specgrid_table_name(int type, const char* prefix) {
  return std::string(prefix) + (type == 0 ? "_off.tbl" : "_on.tbl");
}

// The caller owns the stream, which is still open on return. If it cannot be opened, the reason is
// printed, the status is set and nothing is written.
void specgrid_tbl_output(int type, const char* prefix, const SpecgridSet& set,
                         const SpecgridSlit& slit, skyweave::OutputStream* out,
                         ModuleStatus* status) {
  if (module_inherits_failure(status)) return;
  const std::string name = specgrid_table_name(type, prefix);
  std::string reason;
  if (!out->open(name, &reason)) {
    std::printf("Error in opening Output  Table File %s\n", name.c_str());
    std::printf("%s\n", reason.c_str());
    status->code = module_code(kSpecgridFnCompute, kMsgFopen);
    return;
  }
  const bool verbose = status->verbose != 0;
  if (verbose) {
    std::printf("write xf yf zf %f %f %f\n", set.centre[0], set.centre[1], set.centre[2]);
  }
  write_keywords(out->get(), set);
  // input_n is the number of names the set was computed from, so rows follow the list file's order
  // and ra and colat must still hold that many elements.
  for (int k = 0; k < set.input_n; ++k) write_row(out->get(), k, set, slit, verbose);
}
