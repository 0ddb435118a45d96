// Headers of tesswarp's output files: the input header copied without the
// cards that would describe the input's own data layout or distortion, and
// the keywords of a regridded frame.
#pragma once

#include <fitsio.h>

#include "interpolation/tesswarp/tesswarp.h"

// Which output a header belongs to (the keyword sets differ).
enum class TwOutputKind { kImage, kCoverage, kUncertainty };

// tw_copy_header: copies every card of the open input's current header
// into the open output (created with its own BITPIX -32, NAXIS 2 image)
// except the structural cards (SIMPLE, BITPIX, NAXISn, EXTEND, ...), the
// scaling and blank cards (BZERO, BSCALE, BLANK), checksums and the
// regridded-frame keywords that tesswarp appends itself (a regridded input
// would otherwise carry two of each). Result: a CFITSIO status (0 success).
int tw_copy_header(fitsfile* in, fitsfile* out);

// tw_write_keywords: the regridded-frame keywords of `kind`, in the order
// and modes of the output layout: the two COMMENT cards, the structural
// comments, the GRF's world coordinates shifted by the frame's offsets
// (CTYPE without a "-SIP" ending), RADESYS and EQUINOX of an equatorial
// grid where the copy lacks them or holds another equinox, and the
// interpolation keywords. In spectral mode CRVAL1 is the frame's own
// reference value (its crval1 row), CTYPE1/2 are "ANGLE" and "WAVELEN"
// with empty comments, and RA_SLT, DEC_SLT, ROT_SLT are added.
// Result: a CFITSIO status.
int tw_write_keywords(fitsfile* out, TwOutputKind kind, const TesswarpOptions* opts,
                      const WorldCoor* grf);
