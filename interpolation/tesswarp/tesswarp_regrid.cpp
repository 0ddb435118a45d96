// The methods' records filled from tesswarp's: what the regridding methods
// read of the run, frame by frame.
#include "interpolation/tesswarp/tesswarp_steps.h"

// Copies the run's options, field by field, into the records that the regridding methods read; a
// field of RegridOptions not assigned here keeps whatever its construction gave it.
RegridOptions tw_regrid_options(const TesswarpOptions* opts) {
  RegridOptions r;
  r.interp_method = opts->interp_method;
  r.driz_fac = opts->driz_fac;
  r.grid_ratio = opts->grid_ratio;
  r.alpha = opts->alpha;
  r.max_bad_pixels = opts->max_bad_pixels;
  r.fineres = opts->fineres;
  r.conserve_flux = opts->conserve_flux;
  r.unc_present = opts->unc_present;
  r.sed = opts->sed;
  r.sed_second_pass = opts->sed_second_pass;
  r.psize_1 = opts->psize_1;
  r.ratio_1 = opts->ratio_1;
  r.debug_mode = opts->debug_mode;
  r.debug_x = opts->debug_x;
  r.debug_y = opts->debug_y;
  // The sub-image is a per-frame result of tesswarp_geom_trans, so this copy is right only after
  // that call for the current frame.
  tw_set_sub_image(opts, &r);
  return r;
}

void tw_set_sub_image(const TesswarpOptions* opts, RegridOptions* regrid) {
  regrid->image_x = opts->image_x;
  regrid->image_y = opts->image_y;
  regrid->offset_x = opts->offset_x;
  regrid->offset_y = opts->offset_y;
  regrid->edge_x = opts->edge_x;
  regrid->edge_y = opts->edge_y;
}

// The size comes from tesswarp_read_data, which has to have read the frame first.
RegridFrame tw_regrid_frame(const TesswarpFrameNames* frame) {
  RegridFrame f;
  f.nx = frame->nx;
  f.ny = frame->ny;
  return f;
}
