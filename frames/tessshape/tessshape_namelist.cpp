// tessshape's "&TESSSHAPEIN" namelist section: its key table over the kit.
#include <vector>

#include "frames/tessshape/tessshape.h"
#include "support/module/module_namelist.h"

namespace {

// Maps the keys of the namelist section to the fields they fill, each with its conversion, and
// passes that table to the kit's parser. The entries hold raw pointers into the option, file-name
// and status records, so parsed values land there directly and the records must outlive the table.
NamelistKey str(const char* key, char* field, std::size_t size = kTessshapeName) {
  return NamelistKey{key, KeyConversion::kString, field, size};
}
NamelistKey integer(const char* key, int* field) {
  return NamelistKey{key, KeyConversion::kInt, field};
}
NamelistKey real32(const char* key, float* field) {
  return NamelistKey{key, KeyConversion::kFloat, field};
}

// Text fields carry their buffer size: PREFIX passes 260 because its buffer is longer than the 256
// that str assumes. Comment has no field, so its value is not stored.
std::vector<NamelistKey> tessshape_keys(TessshapeOptions* o, TessshapeFiles* f, ModuleStatus* s) {
  return {
      NamelistKey{"Comment", KeyConversion::kIgnore, nullptr},
      str("IMAGE_FNAMES_IN", f->image_list),
      str("UNC_FNAMES_IN", f->unc_list),
      str("MASK1_FNAMES_IN", f->mask1_list),
      str("MASK2_FNAMES_IN", f->mask2_list),
      str("GRF_IN", f->grf_in),
      str("PREFIX", o->prefix, kTessshapePrefix),
      integer("REDEFINE_POINTING", &o->redefine_pointing),
      integer("MARGIN", &o->margin),
      integer("verbose", &s->verbose),
      real32("PSIZE_1", &o->psize_1),
      real32("PSIZE_2", &o->psize_2),
      real32("RATIO_1", &o->ratio_1),
      real32("RATIO_2", &o->ratio_2),
      real32("TILEMAX_X", &o->tilemax_x),
      real32("TILEMAX_Y", &o->tilemax_y),
  };
}

}  // namespace

void tessshape_parse_namelist(int argc, char** argv, TessshapeOptions* opts,
                              TessshapeFiles* files, ModuleStatus* status) {
  module_parse_namelist(tessshape_spec(), argc, argv, tessshape_keys(opts, files, status),
                        files->namelist, sizeof files->namelist, status);
}
