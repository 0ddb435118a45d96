// The refined-pointing keywords in every input header. Each image is
// updated in a temporary copy beside it; only when every copy is complete
// are they renamed over the originals, so a failure leaves every image as
// it was.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "pointing/aimtune/aimtune_codes.h"
#include "pointing/aimtune/aimtune_solution.h"
#include "support/common/fits_file.h"
#include "support/output/fits_output.h"
#include "support/output/output_batch.h"
#include "support/output/output_file.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295;

void put_double(fitsfile* f, const char* key, double value, const char* comment, int* st) {
  fits_update_key(f, TDOUBLE, key, &value, comment, st);
}

// Standard deviations of the reference-pixel correction from the sky
// errors of image i [px]: var XC, var YC and cov XC YC.
void pixel_errors(const AimtuneSolution& s, std::size_t i, double var[3]) {
  const WorldCoor* w = s.wcs[i].get();
  const double a = s.refined_crota2[i] * kDegToRad, c = s.cov_ra_dec[i];
  const double ca = std::cos(a), sa = std::sin(a);
  const double sra2 = s.err_ra[i] * s.err_ra[i], sdec2 = s.err_dec[i] * s.err_dec[i];
  var[0] = (ca * ca * sra2 + sa * sa * sdec2 + 2 * c * sa * ca) / (w->xinc * w->xinc);
  var[1] = (sa * sa * sra2 + ca * ca * sdec2 - 2 * c * sa * ca) / (w->yinc * w->yinc);
  var[2] = c == 0 && sra2 == 0 && sdec2 == 0
               ? 0.0
               : (sa * ca * (sdec2 - sra2) + (ca * ca - sa * sa) * c) / (w->xinc * w->yinc);
}

double checked_sqrt(double var, const char* which, const char* key) {
  if (var >= 0) return std::sqrt(var);
  std::printf("\naimtune_output_keywords: *** Warning: %s %s %s\n",
              (std::string("variance in refined ") + which + " is negative;").c_str(),
              (std::string("setting ") + key + " explicitly to zero;").c_str(), "continuing...");
  return 0.0;
}

void put_pointing(fitsfile* f, const AimtuneSolution& s, std::size_t i, bool refined, int* st) {
  fits_update_key_str(f, "SOFTWARE", kAimtuneName, "Pointing refinement using pnt-src correlation",
                      st);
  double version = kAimtuneVersion;
  const std::string version_comment = std::string("Version number of ") + kAimtuneName + " program";
  fits_update_key(f, TDOUBLE, "PTGVERSN", &version, version_comment.c_str(), st);
  int flag = refined ? 1 : 0;
  fits_update_key(f, TLOGICAL, "RFNDFLAG", &flag, "T if pointing was actually refined", st);
  put_double(f, "RARFND", s.refined_ra[i], "[deg] Refined RA ", st);
  put_double(f, "DECRFND", s.refined_dec[i], "[deg] Refined DEC ", st);
  put_double(f, "CT2RFND", s.refined_crota2[i], "[deg] Refined CROTA2", st);
  put_double(f, "PA_RFND", -s.refined_crota2[i], "[deg] Refined PA (= -CROTA2_refined)", st);
  put_double(f, "ERARFND", s.err_ra[i], "[deg] Error in refined RA", st);
  put_double(f, "EDECRFND", s.err_dec[i], "[deg] Error in refined DEC", st);
  put_double(f, "EPA_RFND", s.err_crota2[i], "[deg] Error in refined PA or CROTA2", st);
  const double c = s.cov_ra_dec[i];
  put_double(f, "CSRDRFND", std::copysign(std::sqrt(std::fabs(c)), c),
             "[deg] Co-standard dev. in refined RA, DEC", st);
}

void put_corrections(fitsfile* f, const AimtuneSolution& s, std::size_t i, int* st) {
  put_double(f, "RARESID", s.resid_ra[i], "[arcsec] Residual: Observed-Refined RA", st);
  put_double(f, "DECRESID", s.resid_dec[i], "[arcsec] Residual: Observed-Refined DEC", st);
  put_double(f, "PA_RESID", -s.resid_crota2[i], "[arcsec] Residual: Observed-Refined PA", st);
  // Through the frame's linear world coordinates, as the solution uses them.
  WorldCoor* w = s.wcs[i].get();
  double x = 0, y = 0;
  int off = 0;
  wcs2pix(w, s.refined_ra[i], s.refined_dec[i], &x, &y, &off);
  put_double(f, "XC_RESID", w->xrefpix - x, "[pix] Refinement correction in CRPIX1", st);
  put_double(f, "YC_RESID", w->yrefpix - y, "[pix] Refinement correction in CRPIX2", st);
  double var[3];
  pixel_errors(s, i, var);
  put_double(f, "EXCRESID", checked_sqrt(var[0], "XC", "EXCRESID"),
             "[pix] Uncertainty in corr. for CRPIX1", st);
  put_double(f, "EYCRESID", checked_sqrt(var[1], "YC", "EYCRESID"),
             "[pix] Uncertainty in corr. for CRPIX2", st);
  put_double(f, "CSDXCYC", std::copysign(std::sqrt(std::fabs(var[2])), var[2]),
             "[pix] Co-standard dev. in ref. CRPIX1, CRPIX2", st);
}

// The refined CD matrix, when the header has all four CD elements.
void put_cd_matrix(fitsfile* f, const AimtuneSolution& s, std::size_t i, int* st) {
  if (*st != 0) return;
  double cd[4];
  const char* keys[4] = {"CD1_1", "CD1_2", "CD2_1", "CD2_2"};
  int missing = 0;
  for (int k = 0; k < 4; ++k) fits_read_key(f, TDOUBLE, keys[k], &cd[k], nullptr, &missing);
  if (missing != 0) {
    fits_clear_errmsg();
    return;
  }
  const double d = (s.observed_crota2[i] - s.refined_crota2[i]) * kDegToRad;
  const double c = std::cos(d), sn = std::sin(d);
  put_double(f, "CD11RFND", c * cd[0] + sn * cd[2], "[deg/pix] Refined CD matrix element 1_1", st);
  put_double(f, "CD12RFND", c * cd[1] + sn * cd[3], "[deg/pix] Refined CD matrix element 1_2", st);
  put_double(f, "CD21RFND", c * cd[2] - sn * cd[0], "[deg/pix] Refined CD matrix element 2_1", st);
  put_double(f, "CD22RFND", c * cd[3] - sn * cd[1], "[deg/pix] Refined CD matrix element 2_2", st);
}

// A byte copy of `from` into the (empty) temporary `to`; false with errno
// set when a read or a write fails (a full disk cuts the copy short).
bool copy_file(const std::string& from, const std::string& to) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (in == nullptr) return false;
  std::FILE* out = std::fopen(to.c_str(), "wb");
  bool ok = out != nullptr;
  std::vector<char> block(1 << 16);
  while (ok) {
    const std::size_t n = std::fread(block.data(), 1, block.size(), in);
    if (n > 0 && std::fwrite(block.data(), 1, n, out) != n) ok = false;
    if (n < block.size()) {
      ok = ok && std::ferror(in) == 0;
      break;
    }
  }
  std::fclose(in);
  if (out != nullptr && std::fclose(out) != 0) ok = false;
  return ok;
}

// Updates the temporary copy of image i; CFITSIO's status.
int update_copy(const std::string& path, const AimtuneSolution& s, std::size_t i,
                const AimtuneMatch& match, bool absolute) {
  int st = 0;
  skyweave::FitsFile f;
  fits_open_file(f.out(), path.c_str(), READWRITE, &st);
  if (st != 0) return st;
  put_pointing(f.get(), s, i, match.correlated_flag[i] == "T", &st);
  if (absolute) {
    int n = match.nastrom[i];
    fits_update_key(f.get(), TINT, "NASTROM", &n, "# Astrometric sources for absolute refinement",
                    &st);
  }
  put_corrections(f.get(), s, i, &st);
  put_cd_matrix(f.get(), s, i, &st);
  if (st != 0) return st;
  return skyweave::close_fits_output(&f, path);
}

// Makes the updated temporary copy of frame i; CFITSIO's status, and
// "<frame>: <reason>" in *error when it fails (never the temporary's name).
int updated_copy(skyweave::OutputFile* copy, const std::string& name, const AimtuneSolution& s,
                 std::size_t i, const AimtuneMatch& match, bool absolute, std::string* error) {
  if (!copy->begin_update(name, error)) return FILE_NOT_CREATED;
  errno = 0;
  int st = copy_file(name, copy->temp_path())
               ? update_copy(copy->temp_path(), s, i, match, absolute)
               : WRITE_ERROR;
  if (st != 0) {
    *error = name + ": " + skyweave::fits_status_text(st);
    fits_clear_errmsg();
  }
  return st;
}

}  // namespace

void aimtune_output_keywords(const AimtuneSolution& solution, const AimtuneFiles& files,
                             const AimtuneImages& images, AimtuneStatus* status,
                             const AimtuneMatch& match) {
  if (aimtune_inherits_failure(status)) return;
  const bool absolute = aimtune_absolute_mode(files);
  std::vector<skyweave::OutputFile> copies(static_cast<std::size_t>(images.image_count));
  int st = 0;
  std::string error;
  for (std::size_t i = 0; i < copies.size() && st == 0; ++i) {
    st = updated_copy(&copies[i], files.image_names[i], solution, i, match, absolute, &error);
    if (st == 0 && status->verbose) {
      std::printf("aimtune_output_keywords:  Updated image %zu header.\n", i + 1);
    }
  }
  // The renames are the commit; a failure before them leaves every image
  // untouched and the copies are removed with their owners. The copies
  // replace inputs, so the batch flushes all of them (and their folders)
  // before the first rename: a crash then leaves every frame old or new.
  skyweave::OutputBatch batch;
  for (std::size_t i = 0; i < copies.size() && st == 0; ++i) {
    if (!copies[i].commit(&error, &batch)) st = WRITE_ERROR;
  }
  if (st == 0 && !batch.publish(&error)) st = WRITE_ERROR;
  if (st == 0) return;
  if (!error.empty()) std::printf("aimtune_output_keywords: %s\n", error.c_str());
  std::printf("aimtune_output_keywords: I_fits_return_status = %d\n", st);
  status->code = aimtune_code::fits(aimtune_code::kHeaderUpdate, st);
}
