// A real copy of a libwcs world-coordinate record. libwcs has no copy
// function, and a plain struct copy shares the original's internal pointers
// (the linear-transform arrays point into the original record, its
// intermediates are the original's heap blocks), so it gives wrong
// coordinates, and touches freed memory, once the original is released.
#pragma once

#include "support/common/wcstools.h"

// wcs_clone: copies a world-coordinate record into a new heap record.
//   Given:    src  the record to copy (not changed)
//   Returns:  the clone, owned by the caller and released with
//             wcs_clone_free; nullptr when src is null, when memory fails, or
//             when src carries structures that cannot be copied (TNX/ZPX
//             correction surfaces, TPV polynomials, a WCS it depends on),
//             which would otherwise be dropped silently.
//   The clone's linear-transform arrays point into the clone itself, its
//   transform matrices (lin.piximg, lin.imgpix, where libwcs keeps the CD
//   matrix) are its own heap copies, and it shares no pointer with the
//   original (name, command formats, links to other records
//   are cleared). Everything else, distcode included, is as in src.
WorldCoor* wcs_clone(const WorldCoor* src);

// wcs_clone_free: releases a clone made by wcs_clone (null: nothing).
void wcs_clone_free(WorldCoor* clone);
