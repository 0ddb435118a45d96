// Reading one spectral exposure's header: size, WCS values and slit
// keywords, checked against the set's first exposure.
#include <fitsio.h>

#include <climits>
#include <cmath>
#include <cstdio>

#include "frames/specgrid/specgrid.h"
#include "support/common/fits_file.h"

namespace {

constexpr int kMsgFopen = 0x11;
constexpr int kMsgCloseFailed = 0x12;
constexpr int kMsgKeywordRead = 0x16;
constexpr int kMsgBadParams = 0x19;
constexpr int kMsgUnmatchedValue = 0x1B;
constexpr int kMsgSizeMismatch = 0x1C;

void fail(ModuleStatus* status, int message) {
  status->code = module_code(kSpecgridFnReadData, message);
}

void keyword_failure(const std::string& name, ModuleStatus* status) {
  std::printf("read_data: Error reading keywords for %s \n", name.c_str());
  fail(status, kMsgKeywordRead);
}

// Reads the named keywords as doubles into out (in order); false at the
// first one missing or not a number.
bool read_doubles(fitsfile* f, const char* const* keys, int count, double* out) {
  for (int i = 0; i < count; ++i) {
    int st = 0;
    if (fits_read_key_dbl(f, keys[i], &out[i], nullptr, &st) != 0) return false;
  }
  return true;
}

// NAXIS1..3; false when fewer than two axes can be read.
bool read_size(fitsfile* f, long naxes[3]) {
  int found = 0;
  int st = 0;
  naxes[0] = naxes[1] = naxes[2] = 0;
  fits_read_keys_lng(f, "NAXIS", 1, 3, naxes, &found, &st);
  if (st != 0 || found < 2) return false;
  if (found < 3) naxes[2] = 1;
  return true;
}

bool check_size(const long naxes[3], int k, SpecgridExposure* exp, const ModuleStatus* status) {
  // Sizes are ints from here on: a longer (or empty) axis is no exposure.
  for (int a = 0; a < 3; ++a) {
    if (naxes[a] < 1 || naxes[a] > INT_MAX) return false;
  }
  if (k == 0) {
    exp->nx = static_cast<int>(naxes[0]);
    exp->ny = static_cast<int>(naxes[1]);
    exp->nz = static_cast<int>(naxes[2]);
    exp->npix = static_cast<long long>(naxes[0]) * naxes[1] * naxes[2];
    if (status->verbose) {
      std::printf("read_data: NX = %d\n", exp->nx);
      std::printf("read_data: NY = %d\n", exp->ny);
      std::printf("read_data: NZ = %d\n", exp->nz);
    }
  }
  return naxes[0] == exp->nx && naxes[1] == exp->ny && naxes[2] == exp->nz;
}

// CRVAL1, CRVAL2, CRPIX1, CRPIX2, CDELT1, CDELT2 (that order) of the first
// exposure stored, of every exposure compared exactly.
bool check_wcs(const double v[7], int k, SpecgridExposure* exp) {
  if (k == 0) {
    exp->crval1 = v[0];
    exp->crval2 = v[1];
    exp->cdelt1 = v[2];
    exp->cdelt2 = v[3];
    exp->crpix1 = v[4];
    exp->crpix2 = v[5];
  }
  return v[0] == exp->crval1 && v[1] == exp->crval2 && v[4] == exp->crpix1 && v[5] == exp->crpix2 &&
         v[2] == exp->cdelt1 && v[3] == exp->cdelt2;
}

// Size, WCS and slit keywords of an open exposure.
void read_header(fitsfile* f, const std::string& name, int k, SpecgridExposure* exp,
                 ModuleStatus* status) {
  if (status->verbose) std::printf("read_data: Reading Keywords \n");
  long naxes[3];
  if (!read_size(f, naxes)) return keyword_failure(name, status);
  if (!check_size(naxes, k, exp, status)) {
    std::printf("read_data: Error reading FITS file %s \n", name.c_str());
    return fail(status, kMsgSizeMismatch);
  }
  static const char* const kWcs[] = {"CRVAL1", "CRVAL2", "CDELT1", "CDELT2",
                                     "CRPIX1", "CRPIX2", "CROTA2"};
  double wcs[7];
  if (!read_doubles(f, kWcs, 7, wcs)) return keyword_failure(name, status);
  if (!check_wcs(wcs, k, exp)) return fail(status, kMsgUnmatchedValue);
  // The angle axis is sized by dividing by |CDELT1|.
  if (!(std::isfinite(wcs[2]) && wcs[2] != 0.0)) {
    std::printf("read_data: CDELT1 of %s is not a usable pixel size \n", name.c_str());
    return fail(status, kMsgBadParams);
  }
  static const char* const kSlit[] = {"RA_SLT", "DEC_SLT", "PA_SLT"};
  double slit[3];
  if (!read_doubles(f, kSlit, 3, slit)) return keyword_failure(name, status);
  if (!(std::fabs(slit[1]) <= 90.0)) {
    std::printf("read_data: DEC_SLT = %g of %s is outside -90 to 90 \n", slit[1], name.c_str());
    return fail(status, kMsgBadParams);
  }
  exp->ra_slt = slit[0];
  exp->colat_slt = 90.0 - slit[1];
  exp->pa_slt = slit[2];
}

}  // namespace

void specgrid_read_fits(const std::string& name, int k, SpecgridExposure* exp,
                        ModuleStatus* status) {
  if (module_inherits_failure(status)) return;
  if (status->verbose)
    std::printf("read_data: Reading input data from FITS file %s\n", name.c_str());
  exp->name = name;
  skyweave::FitsFile file;
  int st = 0;
  if (skyweave::open_fits_input(file.out(), name.c_str(), &st) != 0) {
    std::printf("Error in opening file [%s]\n", name.c_str());
    return fail(status, kMsgFopen);
  }
  read_header(file.get(), name, k, exp, status);
  const int close_status = file.close();
  if (close_status != 0 && status->code == 0) fail(status, kMsgCloseFailed);
}
