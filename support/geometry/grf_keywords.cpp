// The keyword part of the GRF readers.
#include "support/geometry/grf_keywords.h"

#include <cstdio>
#include <cstring>

#include "support/common/plain_file.h"
#include "support/module/module_numbers.h"
#include "support/output/output_file.h"
#include "support/table/tarn.h"
#include "support/table/tbl_handle.h"

namespace {

// Indexed by GrfRequired, so the order here must match the enum; a name out of place would store
// its value in another keyword's field.
const char* const kRequiredNames[kGrfRequiredCount] = {
    "CRVAL1", "CRVAL2", "CRPIX1", "CRPIX2", "CDELT1", "CDELT2",
    "CROTA2", "NAXIS1", "NAXIS2", "RA_SLT", "DEC_SLT", "ROT_SLT",
};

// Returns null for the two NAXIS entries, which are ints. grf_take_keyword handles those before it
// dereferences the result, and a further integer keyword would need the same treatment.
double* real_field(GrfKeywords* kw, int which) {
  switch (which) {
    case kGrfCrval1: return &kw->crval1;
    case kGrfCrval2: return &kw->crval2;
    case kGrfCrpix1: return &kw->crpix1;
    case kGrfCrpix2: return &kw->crpix2;
    case kGrfCdelt1: return &kw->cdelt1;
    case kGrfCdelt2: return &kw->cdelt2;
    case kGrfCrota2: return &kw->crota2;
    case kGrfRaSlt: return &kw->ra_slt;
    case kGrfDecSlt: return &kw->dec_slt;
    case kGrfRotSlt: return &kw->rot_slt;
    default: return nullptr;
  }
}

// Opens the table after testing that the file exists as a plain file.
int open_grf_table(const char* path, int* nkeys, ModuleStatus* status) {
  // Starting at -1 sends a path that is no plain file through the same error branch as a table
  // that fails to open.
  int h = -1;
  TblFileInfo* info = nullptr;
  if (skyweave::readable_plain_file(path)) h = tbl_open(path, &info);
  if (h < 0) {
    std::printf(" read_grf_input table error: open ifile = %s\n", path);
    status->code = module_code(kGrfFunction, kGrfMsgFopenFailed);
    return -1;
  }
  *nkeys = info->nkeys;
  skyweave::record_input_file(path);  // no output of the run may replace it
  return h;
}

// The enum places the spectral keywords last, so stopping at kGrfRaSlt checks just the first nine.
// The loop runs on after a miss so that one run reports every absent keyword.
bool report_missing(const GrfKeywords& kw, bool spectral, ModuleStatus* status) {
  const int last = spectral ? kGrfRequiredCount : kGrfRaSlt;
  bool complete = true;
  for (int k = 0; k < last; ++k) {
    if (kw.present[k]) continue;
    char message[96];
    std::snprintf(message, sizeof message, "Missing Keyword %s in input GRF file",
                  kRequiredNames[k]);
    grf_printerr(status, message);
    complete = false;
  }
  return complete;
}

}  // namespace

void grf_printerr(ModuleStatus* status, const char* message) {
  std::printf("%s\n", message);
  status->code = module_code(kGrfFunction, kGrfMsgMissingKeyword);
}

void grf_take_keyword(const char* name, const char* value, GrfKeywords* kw) {
  for (int k = 0; k < kGrfRequiredCount; ++k) {
    if (std::strcmp(name, kRequiredNames[k]) != 0) continue;
    if (k == kGrfNaxis1) {
      kw->naxis1 = module_atoi(value);
    } else if (k == kGrfNaxis2) {
      kw->naxis2 = module_atoi(value);
    } else {
      *real_field(kw, k) = module_atof(value);
    }
    kw->present[k] = true;
    return;
  }
  // Optional keywords have no present flag; an absent one keeps the default from GrfKeywords.
  if (std::strcmp(name, "PROJTYPE") == 0) {
    kw->projtype = value;
  } else if (std::strcmp(name, "CTYPE1") == 0) {
    kw->ctype1 = value;
    // The flag records that the line exists, even with an empty value, which grf_default_ctypes
    // still fills in.
    kw->ctype1_given = true;
  } else if (std::strcmp(name, "CTYPE2") == 0) {
    kw->ctype2 = value;
    kw->ctype2_given = true;
  } else if (std::strcmp(name, "EQUINOX") == 0) {
    kw->equinox = module_atoi(value);
  } else if (std::strcmp(name, "INPUT_N") == 0) {
    kw->input_n = module_atoi(value);
  }
}

bool grf_read_keywords(const char* path, bool spectral, GrfKeywords* kw, ModuleStatus* status,
                       int* handle) {
  // This test comes before *kw is reset, so after an earlier failure the caller's values stay
  // untouched.
  if (module_inherits_failure(status)) return false;
  *kw = GrfKeywords{};
  int nkeys = 0;
  // The TblHandle owns the table from here on, so the early returns below need no close of their
  // own.
  TblHandle table(open_grf_table(path, &nkeys, status));
  if (table.get() < 0) return false;
  kw->nkeys = nkeys;
  if (status->verbose) std::printf(" Number of keywords = %d\n", nkeys);
  for (int k = 0; k < nkeys; ++k) {
    char name[kTblKeyTextSize] = "";
    char value[kTblKeyTextSize] = "";
    // A line that cannot be read is skipped; if it held a required keyword, report_missing names
    // it.
    if (tbl_keyinfo(table.get(), k, name, value) != TBL_OK) continue;
    grf_take_keyword(name, value, kw);
  }
  if (!report_missing(*kw, spectral, status)) return false;
  // Ownership passes to the caller only on success; on failure *handle is not written.
  if (handle != nullptr) *handle = table.release();
  return true;
}

// Has to run after all keyword lines are taken, since PROJTYPE may stand below the CTYPE lines in
// the table.
void grf_default_ctypes(GrfKeywords* kw) {
  if (kw->ctype1.empty()) kw->ctype1 = "RA--" + kw->projtype;
  if (kw->ctype2.empty()) kw->ctype2 = "DEC-" + kw->projtype;
}
