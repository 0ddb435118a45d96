// The regridding methods 1 to 5 and the relative pixel-area map, as a
// per-frame driver calls them with its RegridOptions and RegridFrame:
// area overlap (1), drizzle (2), grid sampling (3), cubic convolution (4),
// free-form sampling (5), and the spectral mode's two passes (method 4 with SED).
#pragma once

#include "interpolation/methods/area_overlap.h"
#include "interpolation/methods/cubic.h"
#include "interpolation/methods/drizzle.h"
#include "interpolation/methods/freeform_table.h"
#include "interpolation/methods/interp_sed.h"
#include "interpolation/methods/point_sampling.h"
#include "interpolation/methods/regrid_options.h"
#include "interpolation/methods/relative_pix_area.h"
