// The records the regridding methods read: the method's parameters and the
// output sub-image of the frame in work (RegridOptions), and the input
// frame's size (RegridFrame). They are the methods' own, so any module that
// regrids or re-interpolates frames calls the methods and kernels with
// them: it fills both from its own option and frame records for every
// frame (tesswarp: tw_regrid_options, tw_regrid_frame).
//
// Every field starts at 0 (a value-initialised record); the module sets
// what its run uses.
#pragma once

#include <string>
#include <vector>

#include "support/common/module_status.h"

struct RegridOptions {
  int interp_method = 0;     // 1 area overlap, 2 drizzle, 3 grid sampling,
                             // 4 cubic convolution, 5 free-form sampling
  float driz_fac = 0.0f;     // method 2: drizzle factor d
  int grid_ratio = 0;        // method 3: sample points per pixel side
  std::string freeflow_in;   // method 5: the free-form sample table
  double alpha = 0.0;        // method 4: the cubic kernel's free parameter
  int max_bad_pixels = 0;    // method 4: blank non-closest points allowed
  int fineres = 0;           // method 1: refinement F (>= 1 refines)
  int conserve_flux = 0;     // method 4: the forward direction
  int unc_present = 0;       // uncertainty images are given
  int sed = 0;               // spectral mode: one-row cubic neighbourhoods
  int sed_second_pass = 0;   // spectral mode: the second pass is running
  float psize_1 = 0.0f;      // spectral mode: pass-2 slit-axis pixel size [deg]
  float ratio_1 = 0.0f;      // spectral mode: pass-2 slit-axis ratio
  int debug_mode = 0;        // a debug pixel is named
  int debug_x = 0, debug_y = 0;       // the debug pixel in the GRF
  int image_x = 0, image_y = 0;       // the output sub-image [px]
  double offset_x = 0.0, offset_y = 0.0;  // its offset in the GRF [px]
  std::vector<double> edge_x, edge_y;     // its edges, image_x + 1 and
                                          // image_y + 1 [GRF FITS px]
};

struct RegridFrame {
  int nx = 0, ny = 0;          // the input frame [px]
  int aux_nx = 0, aux_ny = 0;  // spectral mode: the auxiliary frame [px]
};
