// specgrid: the grid reference frames (GRF) of two sets of spectral
// exposures, on-source and off-source, taken by stepping a slit across a
// source. For each set it finds the line on the sky through the slit
// centres, its length, centre and rotation, and writes a spectral GRF
// table whose first axis is the angle along that line and whose second is
// wavelength, with one row per exposure (its signed offset along the line).
//
// The run chain, namelist, option and list machinery and the decode-table
// lookup come from the pipeline-module kit (support/module).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "support/module/module_kit.h"
#include "support/output/output_stream.h"

constexpr int kSpecgridName = 256;  // file-name buffers: 255 characters + NUL
constexpr double kSpecgridVersion = 1.4;
// The program's degree-to-radian factor (rad/deg); every conversion both
// ways uses it, so written values follow from it.
constexpr double kSpecgridDegToRad = 0.017453293;

// Function codes of specgrid's own steps.
constexpr int kSpecgridFnCompute = 0x11;  // COMPUTE_RESULTS
constexpr int kSpecgridFnReadData = 0x14;  // READ_DATA

// File names and options. Keys, options and defaults: the parameter rows
// in specgrid_args.cpp.
struct SpecgridFiles {
  char namelist[kSpecgridName];    // the namelist file
  char on_list[kSpecgridName];     // list of on-source exposures
  char off_list[kSpecgridName];    // list of off-source exposures
  char out_prefix[kSpecgridName];  // prefix of the two tables
};

struct SpecgridOptions {
  double edge = 0.0;  // margin added to the slit line [arcsec]
};

// The two lists of exposure names, filled by specgrid_get_flist.
struct SpecgridLists {
  std::vector<std::string> on, off;
};

// One exposure's header, filled by specgrid_read_fits (one record, reused
// through a set). Size and WCS values are those of the set's first
// exposure; later exposures are only compared with them.
struct SpecgridExposure {
  std::string name;
  int nx = 0, ny = 0, nz = 0;  // NAXIS1, NAXIS2, NAXIS3 (1 without a third axis)
  long long npix = 0;          // nx * ny * nz
  double crval1 = 0, crval2 = 0, cdelt1 = 0, cdelt2 = 0, crpix1 = 0, crpix2 = 0;
  double ra_slt = 0.0;     // slit centre right ascension [deg]
  double colat_slt = 0.0;  // slit centre colatitude, 90 - DEC_SLT [deg]
  double pa_slt = 0.0;     // slit position angle [deg]
};

// Slit kinds, from the position angle PA of a set's last exposure.
constexpr int kSlitOblique = 0;    // neither of the two below
constexpr int kSlitPaZero = 1;     // |PA| < 0.1
constexpr int kSlitPaHalfTurn = 2; // ||PA| - 180| < 0.1

// The slit kind and position angle left by the set computed last; the
// sign rule of every written table takes them.
struct SpecgridSlit {
  int kind = kSlitOblique;
  double pa = 0.0;  // [deg]
};

// One set's result.
struct SpecgridSet {
  int nx = 0, ny = 0;  // the first exposure's NAXIS1, NAXIS2
  int input_n = 0;     // exposures in the set
  int naxis1 = 0;      // length of the angle axis [pixels]
  double crval1 = 0.0, crota2 = 0.0;  // always 0
  double crval2 = 0, crpix2 = 0, cdelt1 = 0, cdelt2 = 0;  // the first exposure's
  double crpix1 = 0.0;  // from naxis1 (specgrid_crpix1)
  double span = 0.0;    // largest angle between two slit centres [deg]
  double ra_slt = 0.0, dec_slt = 0.0;  // the set's centre [deg]
  double rot_slt = 0.0;                // rotation of the slit line [deg]
  double normal[3] = {0, 0, 0};  // slit normal: cross product of the end directions
  double centre[3] = {0, 0, 0};  // unit centre direction
  double centre_norm = 0.0;      // length of the sum of the end directions
  std::vector<double> ra;     // slit centres in list order [deg]
  std::vector<double> colat;  // their colatitudes [deg]
};

// Both sets and the slit state: what the compute step leaves for output.
struct SpecgridResults {
  SpecgridSet off, on;
  SpecgridSlit slit;
};

// The module's kit parameters (names, version, section, code tables,
// parameter rows).
const ModuleSpec& specgrid_spec();
// Its parameter rows (specgrid_args.cpp).
ModuleParams specgrid_param_rows();

// Runs the whole chain; returns the process exit status (0 or 64).
int specgrid_main(int argc, char** argv);

// The named steps in calling order (the kit's inherited-status rule holds:
// every work step returns at once on a non-zero status).
void specgrid_init_const(SpecgridFiles* files, SpecgridOptions* opts, SpecgridLists* lists,
                         ModuleStatus* status);
void specgrid_parse_namelist(int argc, char** argv, SpecgridFiles* files, SpecgridOptions* opts,
                             ModuleStatus* status);
void specgrid_parse_args(int argc, char** argv, SpecgridFiles* files, SpecgridOptions* opts,
                         ModuleStatus* status);
void specgrid_usage();
void specgrid_get_flist(const SpecgridFiles* files, SpecgridLists* lists, ModuleStatus* status);
void specgrid_compute_results(const SpecgridFiles* files, const SpecgridOptions* opts,
                              SpecgridLists* lists, SpecgridResults* results,
                              ModuleStatus* status);
void specgrid_error_handler(ModuleStatus* status);
void specgrid_exit(SpecgridLists* lists, SpecgridResults* results, ModuleStatus* status);

// Reads exposure k of a set into *exp (k = 0 stores the size and WCS
// values, later ones are compared with them). Codes: 0x140011 open,
// 0x140016 keyword, 0x14001C size, 0x14001B WCS value, 0x140019 CDELT1 of
// 0, 0x140012 close.
void specgrid_read_fits(const std::string& name, int k, SpecgridExposure* exp,
                        ModuleStatus* status);

// Computes one set (type 0 off-source, 1 on-source) from its exposures;
// leaves the slit kind and PA of the set's last exposure in *slit.
void specgrid_compute_params(int type, const std::vector<std::string>& names, double edge,
                             SpecgridSet* set, SpecgridSlit* slit, ModuleStatus* status);

// The name of a set's table: "<prefix>_off.tbl" (type 0) or
// "<prefix>_on.tbl" (type 1).
std::string specgrid_table_name(int type, const char* prefix);

// Writes the set's table into *out, opened here under its temporary name;
// the caller commits it (both tables take their names only when both are
// written). Codes: 0x110011 when it cannot be created (or names an input
// of the run), the message followed by a line "<file>: <reason>".
void specgrid_tbl_output(int type, const char* prefix, const SpecgridSet& set,
                         const SpecgridSlit& slit, skyweave::OutputStream* out,
                         ModuleStatus* status);

// CRPIX1 of a table from its NAXIS1: naxis1 / 2 + 1 when odd, (naxis1 + 1)
// / 2 when even, in floating point (121 gives 61.5, 120 gives 60.5).
double specgrid_crpix1(int naxis1);

// Write the name of a function or message code into text (size bytes).
void specgrid_decode_fcnname(int code, char* text, std::size_t size = kSpecgridName);
void specgrid_decode_message(int code, char* text, std::size_t size = kSpecgridName);
