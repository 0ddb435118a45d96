// tesswarp's "&TESSWARPIN" namelist section: its key table over the kit.
#include <vector>

#include "interpolation/tesswarp/tesswarp.h"
#include "support/module/module_namelist.h"

namespace {

// Ties the namelist keys to fields of the options, files and status structures and hands that
// table to the shared parser. The small builders each fix one conversion, and their typed field
// parameter lets the compiler reject a field of another type. The table stores pointers to the
// caller's own fields, so parsing fills those structures directly. A flag passed as given goes
// into the table beside its field, for keys where being present matters as well as the value.
NamelistKey str(const char* key, char* field, int* given = nullptr) {
  return NamelistKey{key, KeyConversion::kString, field, kTesswarpName, given};
}
NamelistKey integer(const char* key, int* field) {
  return NamelistKey{key, KeyConversion::kInt, field};
}
// The 0 holds the place of the length that str passes, so that given lands in its own member.
NamelistKey real(const char* key, double* field, int* given = nullptr) {
  return NamelistKey{key, KeyConversion::kDouble, field, 0, given};
}
NamelistKey real32(const char* key, float* field) {
  return NamelistKey{key, KeyConversion::kFloat, field};
}

// GRID_RATIO and Comment are written out because no builder has their conversion, so the field's
// type is not checked by a builder there. The verbose key goes to the status structure, not to the
// options. A field added through str must hold kTesswarpName characters, the length str enters for
// it.
std::vector<NamelistKey> tesswarp_keys(TesswarpOptions* o, TesswarpFiles* f, ModuleStatus* s) {
  return {
      str("IMAGE_FNAMES_IN", f->image_list),
      str("IMAGE_UNC_FNAMES_IN", f->unc_list),
      str("BMASK_FNAMES", f->bmask_list),
      str("DMASK_FNAMES", f->dmask_list),
      str("PMASK_FNAMES", f->pmask_list),
      integer("BMASK_FATAL", &o->bmask_fatal),
      integer("DMASK_FATAL", &o->dmask_fatal),
      integer("PMASK_FATAL", &o->pmask_fatal),
      str("GAIN_CORR_IMAGE_IN", f->gain_in, &o->gain_given),
      str("CELLSPAN_MAP_IN", f->cellspan_in, &o->area_map_given),
      str("CELLSPAN_MAP_OUT", f->cellspan_out),
      str("IMAGE_OUT_PRE", o->out_prefix),
      str("COVG_OUT_SUFFIX", o->covg_suffix),
      str("BAD_COVG_OUT_SUFFIX", o->bad_covg_suffix),
      str("GRF_IN", f->grf_in, &o->grf_named),
      str("GRF_OUT", f->grf_out),
      str("FREEFLOW_IN", f->freeflow_in),
      str("GEOMTBL", f->geomtbl),
      integer("FINERES", &o->fineres),
      real("ALPHA", &o->alpha),
      real32("PSIZE_1", &o->psize_1),
      real32("PSIZE_2", &o->psize_2),
      real32("RATIO_1", &o->ratio_1),
      real32("RATIO_2", &o->ratio_2),
      integer("MAX_BAD_PIXELS", &o->max_bad_pixels),
      integer("INTERP_METHOD", &o->interp_method),
      real32("DRIZ_FAC", &o->driz_fac),
      NamelistKey{"GRID_RATIO", KeyConversion::kTruncInt, &o->grid_ratio},
      integer("REDEFINE_POINTING", &o->redefine_pointing),
      integer("CONSERVE_FLUX", &o->conserve_flux),
      integer("SED", &o->sed),
      real("RA_REST", &o->ra_rest, &o->ra_rest_given),
      real("DEC_REST", &o->dec_rest, &o->dec_rest_given),
      integer("DEBUG_X", &o->debug_x),
      integer("DEBUG_Y", &o->debug_y),
      integer("verbose", &s->verbose),
      NamelistKey{"Comment", KeyConversion::kIgnore, nullptr},
  };
}

}  // namespace

// The table lives only for this call, while the structures it points into belong to the caller.
// The sizeof gives the buffer's length only as long as namelist is an array member and not a
// pointer.
void tesswarp_parse_namelist(int argc, char** argv, TesswarpOptions* opts, TesswarpFiles* files,
                             ModuleStatus* status) {
  module_parse_namelist(tesswarp_spec(), argc, argv, tesswarp_keys(opts, files, status),
                        files->namelist, sizeof files->namelist, status);
}
