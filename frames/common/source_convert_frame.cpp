// The reference frame of the conversion modules: its values from a GRF
// table or a FITS header, and the world-coordinate record made of them.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <fitsio.h>

#include "frames/common/source_convert.h"
#include "support/common/fits_file.h"
#include "support/module/module_numbers.h"
#include "support/output/output_file.h"
#include "support/table/tarn.h"

namespace {

constexpr int kWcsEquinox = 2000;
constexpr double kWcsEpoch = 2000.0;

void set_code(ModuleStatus* status, int function, int message) {
  status->code = module_code(function, message);
}

// Values the WCS library can map: all finite, and a linear part that is
// not singular (the library would put 1 degree per pixel in place of a
// zero increment without saying so).
bool usable_values(const RefFrameValues& v) {
  const double all[] = {v.crval1, v.crval2, v.crpix1, v.crpix2, v.crota2, v.cdelt1,
                        v.cdelt2, v.cd[0],  v.cd[1],  v.cd[2],  v.cd[3]};
  for (double x : all) {
    if (!std::isfinite(x)) return false;
  }
  if (v.has_cd) return v.cd[0] * v.cd[3] - v.cd[1] * v.cd[2] != 0.0;
  return v.cdelt1 != 0.0 && v.cdelt2 != 0.0;
}

// Reports a record that the WCS library could not make.
void no_record(const char* prefix, int function, ModuleStatus* status) {
  std::printf("%s: Error: no world-coordinate record can be made of the reference frame\n", prefix);
  set_code(status, function, kSrcConvMsgIncorrectParams);
}

// The latitude of the reference point: CRVAL2, or CRVAL1 when the first
// axis is the latitude ("DEC-", "xLAT").
bool first_axis_is_latitude(const RefFrameValues& v) {
  return std::strncmp(v.ctype1, "DEC", 3) == 0 || std::strncmp(v.ctype1 + 1, "LAT", 3) == 0;
}

// Values no frame can have, each reported by its keyword: a grid of no
// pixels, or a reference point beyond a pole (the library would put it
// somewhere on the sphere all the same).
bool possible_values(const RefFrameValues& v) {
  if (v.naxis1 < 1 || v.naxis2 < 1) {
    std::printf(
        "Error: NAXIS1 = %d, NAXIS2 = %d of the reference frame: a size must be 1 or "
        "more\n",
        v.naxis1, v.naxis2);
    return false;
  }
  const bool first = first_axis_is_latitude(v);
  const double latitude = first ? v.crval1 : v.crval2;
  if (std::fabs(latitude) <= 90.0) return true;
  std::printf("Error: %s = %g of the reference frame is a latitude outside -90 to 90\n",
              first ? "CRVAL1" : "CRVAL2", latitude);
  return false;
}

}  // namespace

skyweave::WcsPtr source_convert_make_wcs(const RefFrameValues& v) {
  if (!usable_values(v) || !possible_values(v)) return nullptr;
  double cd[4] = {v.cd[0], v.cd[1], v.cd[2], v.cd[3]};
  skyweave::WcsPtr wcs(wcskinit(v.naxis1, v.naxis2, const_cast<char*>(v.ctype1),
                                const_cast<char*>(v.ctype2), v.crpix1, v.crpix2, v.crval1, v.crval2,
                                v.has_cd ? cd : nullptr, v.cdelt1, v.cdelt2, v.crota2, kWcsEquinox,
                                kWcsEpoch));
  if (!wcs) return nullptr;
  // A record without a sky projection, or with a singular matrix, maps
  // nothing to the sky (or back) and would give meaningless columns.
  const double det = wcs->cd[0] * wcs->cd[3] - wcs->cd[1] * wcs->cd[2];
  if (wcs->prjcode <= WCS_LIN || !std::isfinite(det) || det == 0.0) return nullptr;
  return wcs;
}

// ------------------------------------------------------------- GRF table

namespace {

struct GrfKeywordSeen {
  bool crval1 = false, crval2 = false, crpix1 = false, crpix2 = false;
  bool cdelt1 = false, cdelt2 = false, crota2 = false, naxis1 = false, naxis2 = false;
};

void take_grf_keyword(const TblKeyword& k, RefFrameValues* v, GrfKeywordSeen* seen) {
  struct Real {
    const char* name;
    double* field;
    bool* seen;
  };
  const Real reals[] = {
      {"CRVAL1", &v->crval1, &seen->crval1}, {"CRVAL2", &v->crval2, &seen->crval2},
      {"CRPIX1", &v->crpix1, &seen->crpix1}, {"CRPIX2", &v->crpix2, &seen->crpix2},
      {"CROTA2", &v->crota2, &seen->crota2}, {"CDELT1", &v->cdelt1, &seen->cdelt1},
      {"CDELT2", &v->cdelt2, &seen->cdelt2},
  };
  if (std::strcmp(k.name, "PROJTYPE") == 0) {
    std::snprintf(v->projtype, sizeof v->projtype, "%s", k.value);
    return;
  }
  for (const Real& r : reals) {
    if (std::strcmp(k.name, r.name) == 0) {
      *r.field = module_atof(k.value);
      *r.seen = true;
      return;
    }
  }
  if (std::strcmp(k.name, "NAXIS1") == 0) {
    v->naxis1 = module_atoi(k.value);
    seen->naxis1 = true;
  } else if (std::strcmp(k.name, "NAXIS2") == 0) {
    v->naxis2 = module_atoi(k.value);
    seen->naxis2 = true;
  }
}

// Reports every missing required keyword, in the reader's order.
bool grf_keywords_complete(const GrfKeywordSeen& s, ModuleStatus* status) {
  const struct {
    const char* name;
    bool seen;
  } required[] = {
      {"CRVAL1", s.crval1}, {"CRVAL2", s.crval2}, {"CRPIX1", s.crpix1},
      {"CRPIX2", s.crpix2}, {"CDELT1", s.cdelt1}, {"CDELT2", s.cdelt2},
      {"CROTA2", s.crota2}, {"NAXIS1", s.naxis1}, {"NAXIS2", s.naxis2},
  };
  bool complete = true;
  char message[96];
  for (const auto& r : required) {
    if (r.seen) continue;
    std::snprintf(message, sizeof message, "Missing Keyword %s in input REF_FRAME file", r.name);
    source_convert_rf_printerr(message, status);
    complete = false;
  }
  return complete;
}

// Opens the GRF table; -1 (reported) when it is no readable table.
int open_grf_table(const char* path) {
  std::FILE* f = std::fopen(path, "r");
  int h = -1;
  if (f != nullptr) {
    std::fclose(f);
    TblFileInfo* info = nullptr;
    h = tbl_open(path, &info);
  }
  if (h < 0) std::printf(" read_rf_input table error: open ifile = %s\n", path);
  return h;
}

bool read_grf_keywords(const SourceConvertSpec& spec, int h, RefFrameValues* v,
                       GrfKeywordSeen* seen, bool verbose) {
  TblFileInfo* info = nullptr;
  if (tbl_fileinfo(h, &info) != TBL_OK) return false;
  if (verbose) std::printf(" Number of keywords = %d\n", info->nkeys);
  for (int k = 0; k < info->nkeys; ++k) {
    TblKeyword rec;
    if (tbl_keystruc(h, k, &rec) != TBL_OK) return false;
    if (verbose && spec.list_grf_keywords) std::printf("kindex %d kname [%s]\n", k, rec.name);
    take_grf_keyword(rec, v, seen);
  }
  return true;
}

void print_grf_values(const RefFrameValues& v) {
  std::printf("REF_FRAME input header: \n");
  std::printf("CTYPE  = [%s] \n", v.projtype);
  std::printf("CTYPE1 = [%s] \n", v.ctype1);
  std::printf("CTYPE2 = [%s] \n", v.ctype2);
  std::printf("CRVAL1 = %f \n", v.crval1);
  std::printf("CRVAL2 = %f \n", v.crval2);
  std::printf("CRPIX1 = %f \n", v.crpix1);
  std::printf("CRPIX2 = %f \n", v.crpix2);
  std::printf("CDELT1 = %f \n", v.cdelt1);
  std::printf("CDELT2 = %f \n", v.cdelt2);
  std::printf("NAXIS1 = %d \n", v.naxis1);
  std::printf("NAXIS2 = %d \n", v.naxis2);
}

}  // namespace

void source_convert_rf_read(const SourceConvertSpec& spec, SourceConvertRun* run,
                            ModuleStatus* status) {
  if (module_inherits_failure(status)) return;
  const bool verbose = status->verbose != 0;
  const char* path = run->files.ref_frame;
  if (verbose) std::printf(" rf_updat_table: REF_FRAME input filename = %s\n", path);
  int h = open_grf_table(path);
  if (h < 0) {
    set_code(status, kSrcConvFnRefFrame, kMsgFopenFailed);
    return;
  }
  skyweave::record_input_file(path);  // the output table may not replace it
  RefFrameValues v;
  GrfKeywordSeen seen;
  bool read = read_grf_keywords(spec, h, &v, &seen, verbose);
  tbl_close(h);
  if (!read) {
    std::printf(" read_rf_input table error: open ifile = %s\n", path);
    set_code(status, kSrcConvFnRefFrame, kMsgFopenFailed);
    return;
  }
  if (!grf_keywords_complete(seen, status)) return;
  // Both modules use the grid's own projection, so a SIN grid converts
  // back and forth through the same mapping.
  std::snprintf(v.ctype1, sizeof v.ctype1, "RA--%s", v.projtype);
  std::snprintf(v.ctype2, sizeof v.ctype2, "DEC-%s", v.projtype);
  if (verbose) print_grf_values(v);
  run->wcs = source_convert_make_wcs(v);
  if (run->wcs == nullptr) no_record(spec.module.prefix, kSrcConvFnRefFrame, status);
}

// ------------------------------------------------------------ FITS header

namespace {

// Reads CRVAL1, CRVAL2, CRPIX1, CRPIX2; false (reported) at the first missing.
bool read_fits_reference(fitsfile* f, RefFrameValues* v, int* fits_status) {
  const struct {
    const char* name;
    double* field;
  } keys[] = {{"CRVAL1", &v->crval1},
              {"CRVAL2", &v->crval2},
              {"CRPIX1", &v->crpix1},
              {"CRPIX2", &v->crpix2}};
  for (const auto& k : keys) {
    if (fits_read_key(f, TDOUBLE, k.name, k.field, nullptr, fits_status) != 0) {
      std::printf("Missing keyword %s in input FITS file\n", k.name);
      return false;
    }
  }
  return true;
}

// Reads the four CD elements; returns how many the library reports absent
// (their status cleared). Another failure is left in *fits_status.
int read_fits_cd(const SourceConvertSpec& spec, fitsfile* f, RefFrameValues* v, int* fits_status,
                 bool verbose) {
  const char* names[] = {"CD1_1", "CD1_2", "CD2_1", "CD2_2"};
  const char* labels[] = {"CD11", "CD12", "CD21", "CD22"};
  int absent = 0;
  for (int i = 0; i < 4; ++i) {
    fits_read_key(f, TDOUBLE, names[i], &v->cd[i], nullptr, fits_status);
    if (verbose && spec.print_cd_read_status) {
      std::printf("Fits read status %s = %d, have cd = %d\n", labels[i], *fits_status, absent);
    }
    if (*fits_status == KEY_NO_EXIST) {
      ++absent;
      *fits_status = 0;
    }
  }
  if (verbose) std::printf("have cd %d\n", absent);
  return absent;
}

// Without a full CD matrix: CROTA2, CDELT1, CDELT2 in this order.
bool read_fits_cdelt(fitsfile* f, RefFrameValues* v, int* fits_status) {
  const struct {
    const char* name;
    double* field;
    const char* message;
  } keys[] = {
      {"CROTA2", &v->crota2,
       "Missing keyword CROTA2 and 4 elements of the CD matrix in the Fits header.\n"},
      {"CDELT1", &v->cdelt1,
       "Missing keyword CDELT1 and 4 elements of the CD matrix in input FITS file\n"},
      {"CDELT2", &v->cdelt2,
       "Missing keyword CDELT2 and 4 elements of the CD matrix in input FITS file\n"},
  };
  for (const auto& k : keys) {
    if (fits_read_key(f, TDOUBLE, k.name, k.field, nullptr, fits_status) != 0) {
      std::printf("%s", k.message);
      return false;
    }
  }
  return true;
}

bool read_fits_ctypes(fitsfile* f, RefFrameValues* v, int* fits_status) {
  char value[FLEN_VALUE];
  const struct {
    const char* name;
    char* field;
  } keys[] = {{"CTYPE1", v->ctype1}, {"CTYPE2", v->ctype2}};
  for (const auto& k : keys) {
    if (fits_read_key(f, TSTRING, k.name, value, nullptr, fits_status) != 0) {
      std::printf("Missing keyword %s in input FITS file\n", k.name);
      return false;
    }
    std::snprintf(k.field, kSrcConvName + 8, "%s", value);
  }
  return true;
}

void print_fits_values(const RefFrameValues& v) {
  std::printf("FITS input header: \n");
  std::printf("CRVAL1 = %f \n", v.crval1);
  std::printf("CRVAL2 = %f \n", v.crval2);
  std::printf("CRPIX1 = %f \n", v.crpix1);
  std::printf("CRPIX2 = %f \n", v.crpix2);
  std::printf("CROTA2 = %f \n", v.crota2);
  std::printf("CDELT1 = %f \n", v.cdelt1);
  std::printf("CDELT2 = %f \n", v.cdelt2);
  std::printf("CTYPE1 = %s \n", v.ctype1);
  std::printf("CTYPE2 = %s \n", v.ctype2);
  std::printf("NAXIS1 = %d \n", v.naxis1);
  std::printf("NAXIS2 = %d \n", v.naxis2);
}

void print_record(const WorldCoor* wcs) {
  std::printf("crota cd1 cd2 %f %f %f\n", wcs->rot, wcs->xinc, wcs->yinc);
  for (int i = 0; i < 4; ++i) std::printf("i %d cd %f\n", i, wcs->cd[i]);
}

// Reads every value of the frame from the open file. Result: 0 or the
// message code of the failure (reported).
int read_fits_values(const SourceConvertSpec& spec, fitsfile* f, RefFrameValues* v, bool verbose) {
  int fits_status = 0;
  long naxes[3] = {0, 0, 0};
  int found = 0;
  if (fits_read_keys_lng(f, "NAXIS", 1, 3, naxes, &found, &fits_status) != 0 || found < 2) {
    std::printf("Error reading NAXIS1 and NAXIS2 of input FITS file\n");
    return 0x07;
  }
  for (int k = 0; k < 2; ++k) {
    if (naxes[k] >= 1 && naxes[k] <= INT_MAX) continue;
    std::printf("Error: NAXIS%d = %ld of input FITS file is outside 1 to %d\n", k + 1, naxes[k],
                INT_MAX);
    return 0x07;
  }
  v->naxis1 = static_cast<int>(naxes[0]);
  v->naxis2 = static_cast<int>(naxes[1]);
  if (!read_fits_reference(f, v, &fits_status)) return kSrcConvMsgMissingKeyword;
  v->has_cd = read_fits_cd(spec, f, v, &fits_status, verbose) == 0;
  if (!v->has_cd) {
    for (double& c : v->cd) c = 0.0;
    if (!read_fits_cdelt(f, v, &fits_status)) return kSrcConvMsgMissingKeyword;
  }
  if (!read_fits_ctypes(f, v, &fits_status)) return kSrcConvMsgMissingKeyword;
  return 0;
}

}  // namespace

void source_convert_fits_read(const SourceConvertSpec& spec, SourceConvertRun* run,
                              ModuleStatus* status) {
  if (module_inherits_failure(status)) return;
  const bool verbose = status->verbose != 0;
  const char* path = run->files.ref_frame;
  skyweave::FitsFile file;
  int fits_status = 0;
  if (skyweave::open_fits_input(file.out(), path, &fits_status) != 0) {
    std::printf("Error in opening Fits file [%s] \n", path);
    set_code(status, kSrcConvFnReadFits, spec.fits_open_message);
    return;
  }
  skyweave::record_input_file(path);  // the output table may not replace it
  RefFrameValues v;
  int message = read_fits_values(spec, file.get(), &v, verbose);
  if (message != 0) {
    set_code(status, kSrcConvFnReadFits, message);
    return;
  }
  if (verbose) print_fits_values(v);
  run->wcs = source_convert_make_wcs(v);
  if (run->wcs == nullptr) {
    no_record(spec.module.prefix, kSrcConvFnReadFits, status);
    return;
  }
  if (verbose) print_record(run->wcs.get());
}
