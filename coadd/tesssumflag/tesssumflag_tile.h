// The parts of tesssumflag's work step that write the tiles.
#pragma once

#include "coadd/tesssumflag/tesssumflag.h"
#include "coadd/tesssumflag/tesssumflag_kernel.h"

// tesssumflag_copy_hdr: the header source's keyword groups (standard,
// observer, date, pointing, photometry, data flow; no regridded-frame
// keywords), the CD elements it lacks from the GRF and its COMMENT cards,
// into the new tile image.
//   Result: true; false with 0x080016 (a card cannot be read), 0x080007 (a
//   card cannot be written) or 0x08001A (the cards cannot be counted or a
//   COMMENT copied). Verbose: " Copying  header keywords\n" first and
//   " KEYWORDS written \n" last.
bool tesssumflag_copy_hdr(fitsfile* source, fitsfile* target, const TesssumflagParams* params,
                          ModuleStatus* status);

// tesssumflag_output: the tile image(s) of tile k: the multi-plane byte
// cube (when on) named names->first, then the single-plane 16-bit mask
// (when on) named names->single, each written beside its name and renamed
// when complete.
//   Result: true; false with status->code set: 0x1F0011 the header source
//   will not open or a file cannot be created, 0x1F0007 a keyword cannot
//   be written, 0x1F001E the pixels cannot be written ("Error in writing
//   out the output data: Fits status code = %d\n"), 0x1F0071 no memory,
//   or the header copy's code. The failed file is removed.
bool tesssumflag_output(const TesssumflagNames* names, const TesssumflagParams* params,
                        ModuleStatus* status, const WorldCoor* grf, int k,
                        const MaskCoaddTile& tile);
