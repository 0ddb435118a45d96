// The refined sky pointing: the tangent-plane solution carried back to the
// sky as refined RA, Dec and CROTA2 of every image, their errors, and the
// twist-angle model check of the debug mode.
#include <cmath>
#include <cstdio>
#include <vector>

#include "pointing/aimtune/aimtune_solution.h"
#include "support/twoplane/wcs_clone.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kHalfPi = 1.5707963267948966;

// Position angle [deg] of the trial point (ra5, dec5) seen from the
// reference point (ra, dec), both with RA reduced to -180..180.
double twist_model(double ra, double dec, double ra5, double dec5) {
  const double d = std::acos(std::cos(std::fabs(ra5 - ra) * kDegToRad) *
                                 std::cos(dec5 * kDegToRad) * std::cos(dec * kDegToRad) +
                             std::sin(dec5 * kDegToRad) * std::sin(dec * kDegToRad));
  // Sine rule in the triangle of pole, reference point and trial point: the RA difference is the
  // angle at the pole, and kHalfPi - dec5 is the side from the pole to the trial point. The sign
  // is positive when the trial point has the smaller RA: from (10, 0) to (9.999, 0) g is 1 and the
  // result 90 degrees.
  double g = std::sin((ra - ra5) * kDegToRad) * std::sin(kHalfPi - dec5 * kDegToRad) / std::sin(d);
  // Rounding can leave g just outside -1..1, where asin gives NaN. asin covers only -90..90, so
  // twists of 30 and 150 degrees both come out as 30; refined_twist adds the other candidates.
  g = std::fmax(-1.0, std::fmin(1.0, g));
  return std::asin(g) * kRadToDeg;
}

// The candidate of the three nearest the observed CROTA2 (as given or as
// 360 - |observed|); the observed value when none is.
double choose_crota2(const double c[3], double o1) {
  const double o2 = 360.0 - std::fabs(o1);
  double m = 360.0;
  for (int k = 0; k < 3; ++k) m = std::fmin(m, std::fmin(std::fabs(c[k] - o1), std::fabs(c[k] - o2)));
  for (double o : {o1, o2}) {
    for (int k = 0; k < 3; ++k) {
      // Exact comparison works because m came from these same expressions. Ties go to o1 before
      // o2: with o1 = -30 and candidates 210, 330 and -30, both 330 (against o2) and -30 (against
      // o1) are at distance 0, and -30 is returned.
      if (std::fabs(c[k] - o) == m) return c[k];
    }
  }
  return o1;
}

// Observed CROTA2 of the input images: from PA, else from the CD matrix.
void observed_crota2(const AimtuneImages& images, AimtuneSolution* s, int inputs, bool verbose) {
  for (int i = 0; i < inputs; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const WorldCoor* w = s->wcs[k].get();
    const double from_cd = std::atan2(-w->cd[1], w->cd[3]) * kRadToDeg;
    // CROTA2 is PA with its sign turned, stored without wrapping; the atan2 value lies in
    // -180..180.
    s->observed_crota2[k] = images.pa[k] == kAimtuneNoPa ? from_cd : -images.pa[k];
    // The test is for exact inequality, so a difference in the last digits already prints the
    // warning. Without a PA both values are the same.
    if (verbose && s->observed_crota2[k] != from_cd) {
      std::printf("aimtune_refine_sky_coords: *** Warning: Image %d: Observed CROTA2 from PA "
                  "keyword value not equal to value from CD matrix (degrees) = %20.16f versus "
                  "%20.16f\n", i + 1, s->observed_crota2[k], from_cd);
    }
  }
}

// Refined reference point and trial point of image i on the sky. The trial
// point lies 5 px up the image's y axis, through its linear world
// coordinates; the solution moves it by the model's own x and y (both
// taken before the update).
void refined_points(AimtuneSolution* s, std::size_t i, double* ra5, double* dec5) {
  WorldCoor* ref = aimtune_ref_wcs(*s);
  WorldCoor* w = s->wcs[i].get();
  double ra = 0, dec = 0, px = 0, py = 0;
  int off = 0;
  // The reference pixel alone shows no rotation, so a second point 5 px away is needed to carry
  // the twist.
  pix2wcs(w, w->xrefpix, w->yrefpix + 5.0, &ra, &dec);
  wcs2pix(ref, ra, dec, &px, &py, &off);
  const double t = s->theta[i], cx = s->crval_x[i], cy = s->crval_y[i];
  // Rotation by the small angle t about (cx, cy), to first order, then the shift. For t = 0.001
  // and a trial point 5 px straight above the centre, x moves by -0.005 px and y not at all before
  // the shifts.
  const double moved_x = px - t * (py - cy) + s->x_shift[i];
  const double moved_y = py + t * (px - cx) + s->y_shift[i];
  // The reference-plane position of the reference pixel stays as the
  // solution used it; its moved copy gives the refined pointing.
  pix2wcs(ref, cx + s->x_shift[i], cy + s->y_shift[i], &s->refined_ra[i], &s->refined_dec[i]);
  pix2wcs(ref, moved_x, moved_y, ra5, dec5);
}

// Refined CROTA2 of image i from its trial point, among the model's
// candidates; a negative refined RA is brought into 0..360.
void refined_twist(AimtuneSolution* s, std::size_t i, double ra5, double dec5, bool verbose) {
  if (ra5 > 180.0) ra5 -= 360.0;
  // A reference into the solution: the reduction to -180..180 changes the stored refined RA until
  // the last line of this function turns it back (359.9 to -0.1 to 359.9), so a return in between
  // would leave it negative.
  double& ra = s->refined_ra[i];
  if (ra > 180.0) ra -= 360.0;
  const double gamma = twist_model(ra, s->refined_dec[i], ra5, dec5);
  // asin cannot tell gamma from 180 - gamma, so both are offered, and a negative gamma also as
  // gamma + 360. gamma = 30 gives 30, 150, 30; gamma = -30 gives 210, 330, -30.
  double c[3] = {gamma, 180.0 - gamma, gamma};
  if (gamma < 0) c[0] = 180.0 - gamma, c[1] = gamma + 360.0;
  const double o1 = s->observed_crota2[i];
  s->refined_crota2[i] = choose_crota2(c, o1);
  if (verbose) {
    std::printf("aimtune_refine_sky_coords: Image %zu: gamma=%f,refinedcrota1=%f,refinedcrota2=%f,"
                "refinedcrota3=%f,obscrota1=%f,obscrota2(=0-360)=%f,WCScrota2=%f | "
                "refinedcrota=%f\n", i + 1, gamma, c[0], c[1], c[2], o1, 360.0 - std::fabs(o1),
                s->wcs[i]->rot, s->refined_crota2[i]);
  }
  if (ra < 0) ra = 360.0 - std::fabs(ra);
}

void print_refined(const AimtuneSolution& s, int count) {
  std::printf(" \n");
  for (int i = 0; i < count; ++i) {
    const auto k = static_cast<std::size_t>(i);
    std::printf("aimtune_refine_sky_coords: %s %d = %f,%f,%f\n", "Refined RA,DEC,CROTA2 for image",
                i + 1, s.refined_ra[k], s.refined_dec[k], s.refined_crota2[k]);
  }
  std::printf("\n");
  for (int i = 0; i < count; ++i) {
    const auto k = static_cast<std::size_t>(i);
    std::printf("aimtune_refine_sky_coords: %s %d = %e,%e,%e,%e\n",
                "Error in RA,DEC,CROTA2 and Cov. betw'n RA,DEC for image", i + 1, s.err_ra[k],
                s.err_dec[k], s.err_crota2[k], s.cov_ra_dec[k]);
  }
}

// Observed minus refined pointing of the input images.
void residuals(AimtuneSolution* s, int inputs) {
  const auto u = static_cast<std::size_t>(inputs);
  s->resid_ra.assign(u, 0.0), s->resid_dec.assign(u, 0.0), s->resid_crota2.assign(u, 0.0);
  for (std::size_t i = 0; i < u; ++i) {
    const WorldCoor* w = s->wcs[i].get();
    // The cosine of the observed Dec turns the RA difference into an angle on the sky: 0.001
    // degrees at Dec 60 gives 0.5 * 3600 * 0.001 = 1.8 arcsec.
    s->resid_ra[i] = std::cos(w->yref * kDegToRad) * 3600.0 * (w->xref - s->refined_ra[i]);
    s->resid_dec[i] = (w->yref - s->refined_dec[i]) * 3600.0;
    // The call may shift either stored CROTA2 by 360, so later readers of the solution see the
    // normalised values.
    s->resid_crota2[i] = aimtune_crota2_residual(&s->observed_crota2[i], &s->refined_crota2[i]);
  }
}

void print_summary(const AimtuneSolution& s, const AimtuneFiles& files, const AimtuneMatch& m,
                   int inputs, std::FILE* out, bool qa);

}  // namespace

// Brings both angles to the same side of the 0/360 seam by changing the caller's values, then
// takes a wrapped difference. The branches are tested in order, so an observed 180 takes the first
// and an observed 0 the second. Observed 350 against refined 10 becomes -10 against 10, a residual
// of -20 degrees or -72000 arcsec.
double aimtune_crota2_residual(double* observed, double* refined) {
  double& o = *observed;
  double& r = *refined;
  // The stored normalisations, by the first row of the table that applies.
  if (o >= 180 && o < 360) {
    if (r >= 0 && r <= 180) o -= 360;
  } else if (o >= -180 && o <= 0) {
    if (r > 180 && r <= 360) r -= 360;
  } else if (o >= 0 && o <= 180) {
    if (r >= 180 && r < 360) r -= 360;
  }
  // The signed difference: a difference of magnitudes would take -0.0005
  // against +0.0005 for no change at all.
  double d = std::fmod(o - r, 360.0);
  // fmod leaves d between -360 and 360, so one turn either way is enough. Observed 200 against
  // refined 100 was stored as -160, giving -260 and here 100 again; exactly -180 becomes +180.
  if (d <= -180.0) d += 360.0;
  if (d > 180.0) d -= 360.0;
  return d * 3600.0;
}

// Carries each image's shift errors from the reference plane to the sky, scaled by the reference
// frame's pixel sizes and rotated by its angle. The output arrays must already have their length.
void aimtune_refine_sky_errcov(const AimtuneImages& images, AimtuneSolution* s,
                               const AimtuneTable&, AimtuneStatus* status) {
  if (status->verbose) {
    std::printf("\naimtune_refine_sky_errcov: Computing error-covariances in refined RA, DEC, "
                "CROTA2 on sky...\n");
  }
  const WorldCoor* ref = aimtune_ref_wcs(*s);
  const double a = ref->xinc, b = ref->yinc, phi = ref->rot * kDegToRad;
  const double c = std::cos(phi), sn = std::sin(phi), ab = std::fabs(a * b);
  for (std::size_t i = 0; i < static_cast<std::size_t>(images.image_count); ++i) {
    const double sx = s->err_x_shift[i], sy = s->err_y_shift[i], k = s->cov_xy[i];
    // sx and sy are in px and a and b in degrees per px, so the variances are in square degrees.
    // With phi = 0 only the first term stays: sx = 0.1 and a = -0.001 give an RA error of 0.0001
    // degrees.
    const double var_ra = sx * sx * c * c * a * a + sy * sy * sn * sn * b * b - 2 * sn * c * ab * k;
    const double var_dec = sx * sx * sn * sn * a * a + sy * sy * c * c * b * b + 2 * sn * c * ab * k;
    double cov = sn * c * (sx * sx * a * a - sy * sy * b * b) + ab * k * (c * c - sn * sn);
    if (a * b < 0) cov = -cov;
    // With no shift errors the sums above can come out as -0.0, which %e prints with a minus sign;
    // this stores a plain zero.
    if (k == 0 && sx == 0 && sy == 0) cov = 0;
    s->cov_ra_dec[i] = cov;
    // sqrt of a negative variance would be NaN, so the error is stored as 0 and the warnings below
    // report it.
    s->err_ra[i] = var_ra >= 0 ? std::sqrt(var_ra) : 0.0;
    s->err_dec[i] = var_dec >= 0 ? std::sqrt(var_dec) : 0.0;
    if (var_ra < 0) {
      std::printf("\naimtune_refine_sky_errcov: *** Warning: %s %s\n",
                  "variance in RA is negative; setting ErrRA explicitly to zero;", "continuing...");
    }
    if (var_dec < 0) {
      std::printf("\naimtune_refine_sky_errcov: *** Warning: %s %s\n",
                  "variance in Dec is negative; setting ErrDec explicitly to zero;", "continuing...");
    }
    s->err_crota2[i] = s->err_theta[i] * kRadToDeg;
  }
}

// Turns a copy of the first image's record to known angles and lets twist_model recover them from
// the same 5 px trial point that refined_points uses, about the observed reference point, not the
// refined one.
void aimtune_test_crota_model(const AimtuneSolution& solution) {
  AimtuneDumpFile dump("aimtune_data.dump6");
  WorldCoor* copy = wcs_clone(solution.wcs[0].get());
  if (dump.stream() == nullptr || copy == nullptr) {
    wcs_clone_free(copy);
    return;
  }
  std::FILE* out = dump.stream();
  std::fprintf(out, "\nSanity check of refined sky twist-angle model.\n");
  double ra1 = solution.wcs[0]->xref;
  const double dec1 = solution.wcs[0]->yref;
  if (ra1 > 180.0) ra1 -= 360.0;
  for (int i = 0; i <= 36000; ++i) {
    // wcsdeltset changes the record it is given, hence the copy: residuals still reads wcs[0]
    // afterwards.
    wcsdeltset(copy, copy->xinc, copy->yinc, i * 0.01);
    double ra2 = 0, dec2 = 0;
    pix2wcs(copy, copy->xrefpix, copy->yrefpix + 5.0, &ra2, &dec2);
    const double d2 = kHalfPi - dec2 * kDegToRad;
    if (ra2 > 180.0) ra2 -= 360.0;
    // The distance twist_model works out inside, repeated for the printout; a change to the
    // formula there must be made here too.
    const double d3 = std::acos(std::cos(std::fabs(ra2 - ra1) * kDegToRad) *
                                    std::cos(dec2 * kDegToRad) * std::cos(dec1 * kDegToRad) +
                                std::sin(dec2 * kDegToRad) * std::sin(dec1 * kDegToRad));
    std::fprintf(out,
                 "WCScrota2=%f,InpRot=%f,OutRot(model)=%f,RA1=%f,RA2=%f,DEC1=%f,DEC2=%f | "
                 "d2=%f,d3=%f\n", copy->rot, i * 0.01, twist_model(ra1, dec1, ra2, dec2), ra1,
                 ra2, dec1, dec2, d2, d3);
  }
  wcs_clone_free(copy);
  dump.finish();
}

void aimtune_refine_sky_coords(const AimtuneImages& images, const AimtuneFiles& files,
                               AimtuneSolution* s, const AimtuneTable& table,
                               const AimtuneMatch& match, AimtuneStatus* status) {
  if (aimtune_inherits_failure(status)) return;
  const bool v = status->verbose != 0;
  if (v) {
    std::printf("\naimtune_refine_sky_coords: Computing refined RA, DEC, CROTA2 on sky and "
                "associated uncertainties with covariances...\n");
  }
  const int t = images.image_count;
  // In absolute mode the last image is the appended absolute frame, still counted because
  // aimtune_output takes it off only later. It gets refined values but no observed CROTA2 and no
  // residuals.
  const int u = aimtune_absolute_mode(files) ? t - 1 : t;
  // The helpers write by index, so these arrays need their full length first.
  for (auto* a : {&s->refined_ra, &s->refined_dec, &s->refined_crota2, &s->err_ra, &s->err_dec,
                  &s->err_crota2, &s->cov_ra_dec, &s->observed_crota2}) {
    a->assign(static_cast<std::size_t>(t), 0.0);
  }
  observed_crota2(images, s, u, v);
  std::vector<double> ra5(static_cast<std::size_t>(t)), dec5(ra5.size());
  for (std::size_t i = 0; i < ra5.size(); ++i) refined_points(s, i, &ra5[i], &dec5[i]);
  aimtune_refine_sky_errcov(images, s, table, status);
  // refined_twist reads the refined RA and Dec from refined_points and the observed CROTA2, so it
  // follows both.
  for (std::size_t i = 0; i < ra5.size(); ++i) refined_twist(s, i, ra5[i], dec5[i], v);
  if (status->debug) aimtune_test_crota_model(*s);
  // Printed before residuals, which can move the stored CROTA2 values by 360.
  if (v) print_refined(*s, t);
  residuals(s, u);
  if (v) print_summary(*s, files, match, u, stdout, false);
  if (status->qa && status->qa_stream != nullptr) {
    print_summary(*s, files, match, u, status->qa_stream, true);
  }
  if (!files.tangent_table.empty()) {
    if (v) {
      std::printf("aimtune_refine_sky_coords: Writing %s %s\n\n",
                  "tangent shifts in mosaic (reference) plane to", files.tangent_table.c_str());
    }
    aimtune_write_tangent_table(files, *s, match, u, status);
  }
}

namespace {

void print_summary(const AimtuneSolution& s, const AimtuneFiles& files, const AimtuneMatch& m,
                   int inputs, std::FILE* out, bool qa) {
  const bool absolute = aimtune_absolute_mode(files);
  std::fprintf(out, qa ? " \nFollowing values are in units of arc-seconds.\n \n"
                       : "\nFollowing values are in units of arc-seconds.\n\n");
  std::fprintf(out, absolute ? "Image # | Inp-Refnd RA | Inp-Refnd DEC | Inp-Refnd CROTA2 | "
                               "#Abs.Sources used\n"
                             : "Image # | Inp-Refnd RA | Inp-Refnd DEC | Inp-Refnd CROTA2\n");
  double sum[3] = {}, sum_abs[3] = {}, largest[3] = {}, sources = 0;
  for (int i = 0; i < inputs; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const double r[3] = {s.resid_ra[k], s.resid_dec[k], s.resid_crota2[k]};
    if (absolute) {
      std::fprintf(out, "  %4d     %10.6f     %10.6f      %10.6f           %3d\n", i + 1, r[0],
                   r[1], r[2], m.nastrom[k]);
      sources += m.nastrom[k];
    } else {
      std::fprintf(out, "  %4d     %10.6f     %10.6f      %10.6f\n", i + 1, r[0], r[1], r[2]);
    }
    for (int q = 0; q < 3; ++q) {
      // The signed sum shows a common offset, the absolute sum the scatter: residuals of -2 and +2
      // with nrefined 2 average to 0, but the absolute average and the maximum are 2.
      sum[q] += r[q], sum_abs[q] += std::fabs(r[q]);
      largest[q] = std::fmax(largest[q], std::fabs(r[q]));
    }
  }
  // The divisor is the count of refined images, not of rows printed: rows adding up to 0.8 arcsec
  // with nrefined 4 print 0.2.
  const double n = m.nrefined;
  const char* axis[3] = {"RA", "Dec", "CROTA2"};
  std::fprintf(out, " \n");
  for (int q = 0; q < 3; ++q) {
    std::fprintf(out, "Ave%s_Change %f ## Average residual in observed-refined %s (arcsec)\n",
                 axis[q], sum[q] / n, axis[q]);
    std::fprintf(out, "Ave%s_Change_ABS %f ## Average residual in |observed-refined| %s (arcsec)\n",
                 axis[q], sum_abs[q] / n, axis[q]);
    std::fprintf(out, "Max%s_Change %f ## Maximum residual in |observed-refined| %s (arcsec)\n",
                 axis[q], largest[q], axis[q]);
  }
  std::fprintf(out, "%s %5.1f ## Percentage of input images refined (%%)\n",
               qa ? "PrcntRefinedImages" : "PercentRefinedImages",
               static_cast<double>(m.percent_refined));
  std::fprintf(out, "AveNum_AbsSources %6.2f ## Average number of absolute sources used over all "
               "refined images\n", absolute ? sources / n : 0.0);
  std::fprintf(out, " \n");
}

}  // namespace
