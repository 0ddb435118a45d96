/*
 * Writes one tile through CFITSIO: it checks the pixel count, derives the tile's header from the
 * grid's, adds the optional cards, then creates the file and writes header and pixels. The status
 * variable carries a failed pixel write past the close to the final check.
 */
#include "synth/tile_images.h"

#include <stdexcept>

#include "synth/regridded_frames.h"

namespace skyweave::synth {

void write_tile_image(const std::string& path, const FrameDescription& grid,
                      const TileImage& tile) {
  // With nz 0 the count is still one plane, while the header keeps 0 and so stays two-dimensional.
  const long planes = tile.nz > 0 ? tile.nz : 1;
  if (tile.values.size() != static_cast<std::size_t>(tile.nx * tile.ny * planes)) {
    throw std::invalid_argument("write_tile_image: values do not fill " + path);
  }
  FrameDescription header = regridded_frame(grid, tile.x_offset, tile.y_offset, tile.nx, tile.ny);
  header.bitpix = tile.bitpix;
  header.nz = tile.nz;
  header.extra_cards.clear();
  if (!tile.prodtype.empty()) header.extra_cards.push_back(fits_card("PRODTYPE", tile.prodtype));
  if (tile.offset_x) header.extra_cards.push_back(fits_card("OFFSET_X", tile.x_offset));
  if (tile.offset_y) header.extra_cards.push_back(fits_card("OFFSET_Y", tile.y_offset));
  header.extra_cards.insert(header.extra_cards.end(), tile.extra_cards.begin(),
                            tile.extra_cards.end());
  fitsfile* f = nullptr;
  int status = 0;
  // The leading "!" makes CFITSIO replace an existing file instead of failing.
  fits_create_file(&f, ("!" + path).c_str(), &status);
  if (status != 0) throw std::runtime_error("write_tile_image: cannot create " + path);
  try {
    write_frame_header(f, header);
  } catch (...) {
    // Closes the handle before rethrowing, so a failed header does not leak it.
    fits_close_file(f, &status);
    throw;
  }
  fits_write_img(f, TDOUBLE, 1, static_cast<LONGLONG>(tile.values.size()),
                 const_cast<double*>(tile.values.data()), &status);
  fits_close_file(f, &status);
  if (status != 0) throw std::runtime_error("write_tile_image: cannot write " + path);
}

}  // namespace skyweave::synth
