// aimtune: pointing refinement of a set of frames from the point sources
// they share. The records that live in main for the whole run and the steps
// of the run control, the parameters and the inputs.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "support/runlog/decode_message.h"

inline constexpr const char* kAimtuneName = "aimtune";
inline constexpr double kAimtuneVersion = 6.7;
// Image slots: at most kAimtuneMaxImages input images and one for the GRF
// frame of absolute mode.
inline constexpr int kAimtuneMaxImages = 5000;
inline constexpr int kAimtuneImageSlots = kAimtuneMaxImages + 1;
// Longest name any slot holds; longer ones are refused.
inline constexpr std::size_t kAimtuneNameMax = 255;
inline constexpr double kAimtuneNoPa = 99999999.0;
inline constexpr const char* kAimtuneQaFile = "QAlogfile.txt";

// The run-status record.
//   code  0 while all is well, else (function << 16) | message; a failed
//         CFITSIO call stores (function << 16) | 0x1000 | its status
struct AimtuneStatus {
  int code = 0;
  int debug = 0;
  int verbose = 0;
  int superverbose = 0;
  int qa = 0;
  std::FILE* qa_stream = nullptr;
};

// The inherited-status rule: every step but the namelist, argument, log
// and exit steps begins with  if (aimtune_inherits_failure(status)) return;
inline bool aimtune_inherits_failure(const AimtuneStatus* status) { return status->code != 0; }

// The parameter record; field names follow the namelist keys.
struct AimtuneParams {
  double max_search_radius = 0;        // arcsec
  double max_flux_diff = 0;            // percent, frame to frame
  double max_flux_diff_absolutes = 0;  // percent, frame to absolute
  double flux_threshold = 0;
  double apriori_syst_unc = 0;              // arcsec
  double min_tolerable_apriori_uncert = 0;  // arcsec
  double abs_flux_scale_factor = 0;
  int max_num_sources_per_image = 0;
  int read_xy_extractions = 0;
  int use_apriori_unc = 0;
  int use_only_absolutes = 0;
  int only_refine_xy_translations = 0;
  int min_source_matches_per_pair = 0;
};

// The file-name record. Output names are kept with a leading "!".
struct AimtuneFiles {
  std::string reference_image;
  std::string namelist;
  std::string image_list;
  std::string table_list;
  std::string grf_table;
  std::string absolute_list;
  std::string refined_table;
  std::string tangent_table;
  std::string log = "stdout";
  std::string reference_image_used;
  std::string ancillary = ".";
  int ancillary_given = 0;
  std::vector<std::string> image_names;  // filled from the image list
  std::vector<std::string> table_names;  // one per image
  int refused_names = 0;                 // values refused for their length (range failures)
};

// Absolute mode: both a GRF table and an absolute source list are named.
inline bool aimtune_absolute_mode(const AimtuneFiles& files) {
  return !files.grf_table.empty() && !files.absolute_list.empty();
}

// The image record: the NAXIS values of the last image read and the
// a-priori pointing keywords of every image [deg].
struct AimtuneImages {
  int image_count = 0;
  int naxis1 = 0, naxis2 = 0, naxis3 = 1;
  std::vector<double> pa = std::vector<double>(kAimtuneImageSlots, kAimtuneNoPa);
  std::vector<double> crder1 = std::vector<double>(kAimtuneImageSlots, 0.0);
  std::vector<double> crder2 = std::vector<double>(kAimtuneImageSlots, 0.0);
  std::vector<double> uncrtpa = std::vector<double>(kAimtuneImageSlots, 0.0);
};

// The absolute source list, in list order.
struct AimtuneAbsolute {
  int count = 0;
  int last_table_source = 0;
  std::vector<double> ra, dec, unc_ra, unc_dec, flux_density;
};

// The table record: the rows kept per image and the staging columns of the
// table being read (x or RA, y or Dec, flux and the two uncertainties).
struct AimtuneTable {
  std::vector<int> kept_rows = std::vector<int>(kAimtuneImageSlots, 0);
  std::vector<int> first_source = std::vector<int>(kAimtuneImageSlots, 0);
  std::vector<double> x, y, flux, delta_x, delta_y;
  // The GRF frame of absolute mode [deg, FITS px].
  double grf_crval1 = 0, grf_crval2 = 0, grf_crpix1 = 0, grf_crpix2 = 0, grf_crota2 = 0;
  double grf_cdelt1 = 0, grf_cdelt2 = 0;
  int grf_naxis1 = 0, grf_naxis2 = 0;
};

// Run control.
extern const skyweave::runlog::RunLogTexts kAimtuneLogTexts;
void aimtune_init_constants(AimtuneParams* params, AimtuneFiles* files, AimtuneStatus* status);
void aimtune_parse_namelist(int argc, char** argv, AimtuneParams* params, AimtuneFiles* files,
                            AimtuneStatus* status);
void aimtune_parse_args(int argc, char** argv, AimtuneParams* params, AimtuneFiles* files,
                        AimtuneStatus* status);
void aimtune_expand_envvar(AimtuneFiles* files, AimtuneStatus* status);
void aimtune_log_writer(int argc, const AimtuneParams& params, AimtuneStatus* status,
                        const AimtuneFiles& files, double processor_seconds);
void aimtune_exit(AimtuneStatus* status);

// Inputs.
void aimtune_read_data(const AimtuneParams& params, AimtuneFiles* files, AimtuneImages* images,
                       AimtuneAbsolute* absolute, AimtuneStatus* status);
void aimtune_read_image(int index, const AimtuneFiles& files, AimtuneImages* images,
                        AimtuneStatus* status);
void aimtune_read_absolute_list(const AimtuneFiles& files, AimtuneAbsolute* absolute,
                                AimtuneStatus* status);
void aimtune_read_table_xy(int index, const AimtuneParams& params, const AimtuneFiles& files,
                           AimtuneTable* table, AimtuneStatus* status);
void aimtune_read_table_RADEC(int index, const AimtuneParams& params, const AimtuneFiles& files,
                              AimtuneTable* table, AimtuneStatus* status);

// aimtune_quicksort: sorts key[first..last] ascending (last element as the
// pivot) and applies every exchange to the six companion arrays; a range
// with first >= last is left alone. Not stable.
void aimtune_quicksort(double* key, double* a, double* b, double* c, double* d, double* e,
                       double* f, int first, int last);
