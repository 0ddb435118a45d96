// tesswarpflag: moves 16-bit bit masks onto the grid reference frame (GRF)
// the way tesscast moves detection maps. Records and the named steps of its
// run chain. Its set-up, list and GRF steps and its per-frame geometry are
// the front it shares with tesscast (reproject/common); the projection of
// the masks is not built yet and ends the run with COMPUTE_RESULTS /
// INCRT_PARAMS.
#pragma once

#include <cstddef>

#include "reproject/common/twin_records.h"
#include "support/common/wcstools.h"
#include "support/module/module_kit.h"
#include "support/twoplane/twoplane.h"

// Option record.
struct TesswarpflagOptions {
  char prefix[kTwinName];  // IMAGE_OUT_PRE, -o
  short single_file = 0;   // the mask list names one mask
  int bcd_given = 0;       // IMAGE_BCD_FNAMES_IN, -b
  TwinGrid grid;
};

const ModuleSpec& tesswarpflag_spec();
ModuleParams tesswarpflag_param_rows();

int tesswarpflag_main(int argc, char** argv);

void tesswarpflag_init_const(TwinFiles* files, TwinLists* lists, TwinFrame* frame,
                             TesswarpflagOptions* opts, ModuleStatus* status);
void tesswarpflag_parse_namelist(int argc, char** argv, TesswarpflagOptions* opts,
                                 TwinFiles* files, ModuleStatus* status);
void tesswarpflag_parse_args(int argc, char** argv, TesswarpflagOptions* opts, TwinFiles* files,
                             ModuleStatus* status);
void tesswarpflag_usage();
void tesswarpflag_get_flist(TesswarpflagOptions* opts, TwinFiles* files, TwinLists* lists,
                            TwinFrame* frame, ModuleStatus* status);
void tesswarpflag_grf_update(TesswarpflagOptions* opts, TwinFiles* files, ModuleStatus* status,
                             skyweave::WcsPtr* grf);
void tesswarpflag_compute_results(ModuleStatus* status);
void tesswarpflag_error_handler(ModuleStatus* status);
void tesswarpflag_exit(TwinLists* lists, skyweave::WcsPtr* grf, ModuleStatus* status);

void tesswarpflag_decode_fcnname(int code, char* text, std::size_t size = kTwinName);
void tesswarpflag_decode_message(int code, char* text, std::size_t size = kTwinName);

// tesswarpflag_geom_trans: the frame's geometry and box (twin_geom_trans,
// the WCS from the mask or else the pointing image, the two-plane record
// from the pointing image when one is named). Result: the frame status.
int tesswarpflag_geom_trans(const char* mask, const char* pointing, TesswarpflagOptions* opts,
                            TwoPlaneRecord* rec, const WorldCoor* grf, int verbose);
