// specgrid's "&SPECGRID" namelist section: its key table over the kit.
#include <vector>

#include "frames/specgrid/specgrid.h"
#include "support/module/module_namelist.h"

namespace {

NamelistKey text(const char* key, char* field) {
  return NamelistKey{key, KeyConversion::kString, field, kSpecgridName};
}

// The keys hold pointers into the caller's three records, so parsed values land there directly and
// the records must outlive the table.
std::vector<NamelistKey> specgrid_keys(SpecgridFiles* f, SpecgridOptions* o, ModuleStatus* s) {
  return {
      NamelistKey{"Comment", KeyConversion::kIgnore, nullptr},
      text("IMAGE_ON_FNAMES_IN", f->on_list),
      text("IMAGE_OFF_FNAMES_IN", f->off_list),
      text("GRF_FNAME_OUT", f->out_prefix),
      NamelistKey{"EDGE", KeyConversion::kDouble, &o->edge},
      NamelistKey{"verbose", KeyConversion::kInt, &s->verbose},
  };
}

}  // namespace

// The key table is a temporary that lasts for this one call. sizeof gives the buffer's length only
// while namelist is an array member; for a pointer it would give the pointer's size.
void specgrid_parse_namelist(int argc, char** argv, SpecgridFiles* files, SpecgridOptions* opts,
                             ModuleStatus* status) {
  module_parse_namelist(specgrid_spec(), argc, argv, specgrid_keys(files, opts, status),
                        files->namelist, sizeof files->namelist, status);
}
