// Box mode's neighbourhood of a pixel, kept sorted along a row: the valid
// values of the box around (x, y) in every covering frame's part (whether
// or not the frame's own value there is valid), never beyond the part, so
// boxes are smaller along tile and part edges. Moving one pixel along the
// row drops the values whose column has left their part's box and merges
// in the sorted values that enter, instead of sorting the whole box again.
#pragma once

#include "outliers/tesscull/tesscull_kernel.h"

// tesscull_box_start: run->box_values becomes the sorted box of (x, y),
// gathered whole.
void tesscull_box_start(const TesscullTile& ts, int x, int y, TesscullRun* run);

// tesscull_box_step: run->box_values, the sorted box of (x - 1, y), becomes
// that of (x, y).
void tesscull_box_step(const TesscullTile& ts, int x, int y, TesscullRun* run);
