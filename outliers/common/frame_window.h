// Reading the part of a frame that lies in a tile: a window of the first
// image, by a subset read, so only the rows and columns the tile needs
// come off the disk. Values are taken as stored (no substitution of
// undefined values), as single-precision floats or, for bit masks, as
// signed 16-bit integers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A closed window of 0-based frame pixel indices.
struct FrameWindowBounds {
  int col0 = 0, col1 = -1;
  int row0 = 0, row1 = -1;
  int width() const { return col1 - col0 + 1; }
  int height() const { return row1 - row0 + 1; }
};

// What reading a window found.
struct FrameWindowRead {
  bool opened = false;  // the file opened (read-only)
  int fits_status = 0;  // 0, or the CFITSIO status of the failing open, read or close
  int nx = 0, ny = 0;   // NAXIS1, NAXIS2 of the file (when opened)
};

// read_frame_window: the window of `path` into *out (row-major, width()
// values a row), resized as needed.
FrameWindowRead read_frame_window(const std::string& path, const FrameWindowBounds& window,
                                  std::vector<float>* out);

// read_frame_window: the same for a bit mask, its values as signed 16-bit
// integers (the FITS library's conversion; a value outside that range is a
// read failure).
FrameWindowRead read_frame_window(const std::string& path, const FrameWindowBounds& window,
                                  std::vector<std::int16_t>* out);
