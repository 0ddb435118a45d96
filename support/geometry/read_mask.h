// Reading one bit mask of an input frame: the mask file's first plane as
// 16-bit signed values, after checking that it has the frame's size.
// Shared by the modules that read the frames' masks (the regridding module,
// and later the re-interpolation module), so every piece of state is an
// argument.
#pragma once

#include <vector>

constexpr int kMaskOpenFailed = 0x050011;  // READ_MASK, FOPEN_FAILED
constexpr int kMaskReadFailed = 0x050012;  // READ_MASK, COULDNOTREAD
constexpr int kMaskNaxisFailed = 0x050016; // READ_MASK, BAD_KEYWORD_READ
constexpr int kMaskSizeDiffers = 0x05001C; // READ_MASK, UNMATCHED DIMS
constexpr int kMaskNot16Bit = 0x05001B;    // READ_MASK, BIT_ERROR

// What a caller demands of the mask beyond its size.
enum class MaskBitpix {
  kAny,       // any integer or float type, converted to 16 bits
  kExactly16  // BITPIX must be 16 (a bit mask stored otherwise is refused)
};

// read_mask
//   Given:    path     the mask file
//             nx, ny   the frame's size [px]
//             verbose  prints "read_mask: Opening mask file %s\n" and
//                      " read_mask: Reading mask\n"
//             bitpix   kExactly16: a BITPIX other than 16 is refused
//                      (after the size check)
//   Returned: plane    resized to nx*ny, the mask's first nx*ny values
//                      (row-major, pixel (i, j) at j*nx + i)
//             *mask_status  set only on failure:
//               0x050011  cannot be opened (" read_data: Warning there is no %s!!\n",
//                         printed always)
//               0x050016  NAXIS1/NAXIS2 cannot be read
//               0x05001C  another size than the frame's (" read_mask: Error - Mask
//                         and Image are different sizes\n" and both sizes)
//               0x05001B  kExactly16 and BITPIX is not 16 (or cannot be read)
//               0x050012  the values cannot be read as 16-bit integers
void read_mask(const char* path, int nx, int ny, int verbose, std::vector<short>* plane,
               int* mask_status, MaskBitpix bitpix = MaskBitpix::kAny);
