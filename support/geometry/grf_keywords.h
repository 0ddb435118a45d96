// Reading a GRF table: the TARN table whose keyword lines describe the
// grid reference frame (GRF) onto which frames are regridded, co-added or
// projected. Every pipeline module that reads a GRF table reads it here:
// the table is opened, every keyword line is looked at, the values are
// taken by exact name, and each missing required keyword is reported.
//
// Pixel convention: CRPIX values are FITS pixel coordinates (pixel k covers
// k - 0.5 .. k + 0.5); CRVAL, CROTA2 and CDELT are in degrees.
#pragma once

#include <string>

#include "support/common/module_status.h"

// Function code of the GRF step and the message codes that every module's
// GRF reader shares.
constexpr int kGrfFunction = 0x04;
constexpr int kGrfMsgMissingKeyword = 0x06;
constexpr int kGrfMsgFopenFailed = 0x11;

// The required keywords, in the order they are reported when missing; the
// spectral ones are required only of a spectral GRF table.
enum GrfRequired {
  kGrfCrval1,
  kGrfCrval2,
  kGrfCrpix1,
  kGrfCrpix2,
  kGrfCdelt1,
  kGrfCdelt2,
  kGrfCrota2,
  kGrfNaxis1,
  kGrfNaxis2,
  kGrfRaSlt,
  kGrfDecSlt,
  kGrfRotSlt,
  kGrfRequiredCount,
};

// The values of one GRF table's keyword lines, with the defaults of an
// absent optional keyword.
struct GrfKeywords {
  double crval1 = 0.0, crval2 = 0.0;  // [deg]
  double crpix1 = 0.0, crpix2 = 0.0;  // [FITS px]
  double cdelt1 = 0.0, cdelt2 = 0.0;  // [deg/px]
  double crota2 = 0.0;                // [deg]
  int naxis1 = 0, naxis2 = 0;
  std::string projtype = "TAN";
  std::string ctype1, ctype2;          // empty until read or defaulted
  bool ctype1_given = false, ctype2_given = false;
  int equinox = 2000;
  int input_n = 0;                     // spectral tables: number of frames
  double ra_slt = 0.0, dec_slt = 0.0, rot_slt = 0.0;  // spectral tables [deg]
  bool present[kGrfRequiredCount] = {};
  int nkeys = 0;                       // keyword lines of the table
};

// grf_printerr: reports one missing GRF keyword.
//   Given:    message  the text, e.g. "Missing Keyword CRVAL1 in input GRF file"
//   Prints the message and "\n" on standard output.
//   Returned: status->code = 0x040006 (GRF step, MISSING_KEYWORD)
void grf_printerr(ModuleStatus* status, const char* message);

// grf_take_keyword: stores one keyword line's value by exact name (real
// values like atof, integers like atoi); unknown names are ignored and a
// repeated name keeps its last value.
void grf_take_keyword(const char* name, const char* value, GrfKeywords* kw);

// grf_read_keywords: the keyword part of every GRF reader.
//   Given:    path      the GRF table
//             spectral  true for a spectral GRF table (RA_SLT, DEC_SLT,
//                       ROT_SLT required too)
//             status    verbose: prints " Number of keywords = %d\n"
//   Returned: kw        the values found
//             handle    when not null and the result is true: the table's
//                       open handle, for a caller that reads its rows and
//                       then closes it with tbl_close; when null the table
//                       is closed here
//   Result:   true; false with status->code set:
//             0x040011  the file does not exist or is no TARN table
//                       (" read_grf_input table error: open ifile = %s\n")
//             0x040006  required keywords are missing: one grf_printerr
//                       line each, in GrfRequired order (table closed)
//   Returns at once (false) when status->code is non-zero on entry.
bool grf_read_keywords(const char* path, bool spectral, GrfKeywords* kw, ModuleStatus* status,
                       int* handle = nullptr);

// grf_default_ctypes: an absent (or empty) CTYPE1 becomes "RA--" and CTYPE2
// "DEC-", each followed by the projection type ("RA--TAN", which libwcs
// reads like the eight-character "RA---TAN"). ctype1_given and
// ctype2_given keep telling whether the table had the keyword.
void grf_default_ctypes(GrfKeywords* kw);
