// Thin helpers around the WCS library records that refgrid builds: their
// creation and the system settings by name.
#pragma once

#include <string>

#include "support/common/wcstools.h"

// Creates a record with the library's argument initialiser: centre
// (cra, cdec) [deg], the scale argument, reference pixel, size, rotation
// [deg], equinox 2000, epoch 0 and the projection code. The scale is
// superseded by the increments of the reset that refgrid always does next.
skyweave::WcsPtr refgrid_wcs_create(double cra, double cdec, double scale, double crpix1,
                                    double crpix2, int naxis1, int naxis2, double crota2,
                                    const std::string& projection);

// Sets the record's input (wcsininit) or output (wcsoutinit) system from a
// coordinate-system name, handing the library the name it reads correctly
// (refgrid_library_system).
void refgrid_wcs_set_input(WorldCoor* w, const std::string& system);
void refgrid_wcs_set_output(WorldCoor* w, const std::string& system);

// Makes the record's input system its native one: positions handed to
// wcs2pix and computed by pix2wcs are then taken without conversion. The
// equinox goes with the system, so a B1950 frame is not precessed.
void refgrid_wcs_adopt_input_as_native(WorldCoor* w);
