// The copy of an input frame's header into a grid-aligned output image:
// the cards that describe the input's own data layout, scaling or
// distortion must not reach an image whose pixels lie on the grid.
#pragma once

#include <fitsio.h>

#include <cstddef>

// copy_header_filtered: copies every card of the open input's current
// header into the open output (created with its own image layout) except
// the structural cards (SIMPLE, BITPIX, NAXISn, EXTEND, ...), the scaling
// and blank cards (BZERO, BSCALE, BLANK), compression cards, checksums and
// the cards named in `own` (keywords the module appends itself, which a
// regridded input would otherwise carry twice).
//   Result: a CFITSIO status (0 success).
int copy_header_filtered(fitsfile* in, fitsfile* out, const char* const* own, std::size_t n_own);

// delete_keywords: removes CD1_1..CD2_2, PC1_1..PC2_2 (and the PCiiijjj
// form), CROTA1 and the SIP keywords of every polynomial whose *_ORDER card
// is present (A, B, AP, BP, their coefficients up to that order, and
// A_DMAX, B_DMAX) from an open header. Missing keywords are passed over.
// Result 0 (*status set to 0).
int delete_keywords(fitsfile* out, int* status);
