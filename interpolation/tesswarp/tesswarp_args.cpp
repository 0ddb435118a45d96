// tesswarp's namelist and argument steps over its parameter rows
// (tesswarp_description.cpp), and the required-input checks after the last
// argument.
#include <cstdio>

#include "interpolation/tesswarp/tesswarp.h"
#include "support/module/module_lists.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"

namespace {

// The required-input checks in their order. Result: false at the first
// failure (reported by the kit, the rest left undone).
bool tesswarp_check(const ModuleArgs& args, TesswarpOptions* o, const TesswarpFiles* f) {
  const long long debug_product = static_cast<long long>(o->debug_x) * o->debug_y;
  if (!(args.seen("-id") || args.seen("-n")) || debug_product < 0) return false;
  o->debug_mode = (o->debug_x >= 0 && o->debug_y >= 0) ? 1 : 0;
  if (module_is_fits_name(f->image_list)) o->single_image = 1;
  const bool ok =
      (o->single_image || o->grf_named) && !(o->interp_method == 2 && o->driz_fac == 0.0f) &&
      !(o->interp_method == 5 && f->freeflow_in[0] == '\0') &&
      // Unknown methods and a sub-pixel grid of less than one
      // sample would silently give empty images.
      (o->interp_method >= 1 && o->interp_method <= 5) &&
      !(o->interp_method == 3 && o->grid_ratio < 1) && o->ra_rest_given == o->dec_rest_given;
  if (!ok) return false;
  if (o->interp_method == 4 && o->sed && (o->ratio_2 != 1.0f || o->psize_2 != 0.0f)) {
    std::printf(
        "Warning: No rescaling allowed along the wavelength domain. Resetting to full pixel "
        "size.\n\n");
    o->psize_2 = 0.0f;
    o->ratio_2 = 1.0f;
  }
  return true;
}

}  // namespace

void tesswarp_parse_namelist(int argc, char** argv, TesswarpOptions* opts, TesswarpFiles* files,
                             ModuleStatus* status) {
  module_read_namelist(tesswarp_spec(), module_records(opts, files, status), argc, argv, status);
}

void tesswarp_parse_args(int argc, char** argv, TesswarpOptions* opts, TesswarpFiles* files,
                         ModuleStatus* status) {
  module_parse_args(
      tesswarp_spec(), module_records(opts, files, status), argc, argv,
      [&](const ModuleArgs& args) { return tesswarp_check(args, opts, files); }, status);
}
