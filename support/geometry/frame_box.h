// A frame's footprint on the grid reference frame (GRF): the smallest
// rectangle of whole GRF pixels that the frame touches, found by walking
// the frame's four edges through its two-plane transform, and the GRF
// coordinates of the edges of that rectangle's pixels.
//
// Pixel conventions: positions are FITS pixel coordinates on both planes
// (pixel k covers k - 0.5 .. k + 0.5; a frame of NX pixels spans 0.5 ..
// NX + 0.5). The box is given as the number of GRF columns and rows before
// it (OffsetX, OffsetY, whole numbers held as doubles) and its size: box
// pixel (i, j), 0-based, is GRF pixel (i + OffsetX + 1, j + OffsetY + 1).
#pragma once

#include "support/twoplane/twoplane.h"

// The box of one frame.
struct FrameBox {
  int image_x = 0, image_y = 0;          // ImageX, ImageY [GRF px]
  double offset_x = 0.0, offset_y = 0.0; // OffsetX, OffsetY [GRF px]
};

// Where the modules' box rules differ.
struct FrameBoxRules {
  int unset_code = 0x130008;       // a transform reports a record not set up
  int no_overlap_code = 0x130005;  // the frame does not touch the grid
  // When the walked positions (any status) lie beyond all four grid edges,
  // the frame surrounds the grid and the box is the whole grid.
  bool surround_is_whole_grid = true;
  // Clamp all four bounds to the grid; false clamps only the minima at 0
  // and the maxima at the grid size.
  bool clamp_all = true;
  // A box 0 pixels wide or high is no overlap; false lets it through.
  bool empty_is_no_overlap = true;
  // Verbose: the "debug" line and the line of all walked positions.
  bool print_all_box = true;
};

// The presets of tesswarp (0x130008, 0x130005) and tessshape (0x13001B,
// 0x13001C, no "debug" lines).
FrameBoxRules frame_box_rules_tesswarp();
FrameBoxRules frame_box_rules_tessshape();

// Compute_Int_Image_Size: the frame box.
//   Given:    rec      a two-plane record, plane 1 the frame, plane 2 the GRF
//                      (grid size rec->nx[1], rec->ny[1])
//             nx, ny   the frame's size [px]
//             rules    the module's rules
//             verbose  non-zero: prints every walked point and the boxes
//   Returned: *box     on result 0
//   Result:   0; rules.unset_code; rules.no_overlap_code
//   The edges are walked at unit steps (bottom, top, left, right). The box
//   takes the points inside the grid and, at each crossing of the grid's
//   edge, the outside point next to it. Its low bound is the GRF pixel that
//   contains the smallest x (y): floor(xmin - 0.5) columns before it, at
//   least 0, so no part of a pixel at the low edges is lost; its high bound
//   is the pixel trunc(xmax + 0.5).
int Compute_Int_Image_Size(const TwoPlaneRecord* rec, int nx, int ny, const FrameBoxRules& rules,
                           int verbose, FrameBox* box);

// Compute_Int_Image: the GRF coordinates of the box's pixel edges,
// x[i] = i + OffsetX + 0.5 for i = 0 .. ImageX and y[j] = j + OffsetY + 0.5
// for j = 0 .. ImageY [FITS px].
//   Given:    box; x and y with room for ImageX + 1 and ImageY + 1 doubles
//   With verbose on prints "x[i] %d %f\n" and "y[j] %d %f\n" for each value.
void Compute_Int_Image(const FrameBox& box, double* x, double* y, int verbose);
