/*
 * Loads noise and coverage tile lists and pairs them line by line. read_tile_list serves both
 * kinds, so a coverage tile's values also arrive in plane.noise, and attach_coverage moves them
 * into the coverage of the noise tile. usable_noise_tiles has to run first, since it builds the
 * vector that attach_coverage fills. It moves the pixels out of the listed tiles but leaves their
 * sizes, offsets and flags, which the matching still needs.
 */
#include "starfit/snr_tiles.h"
#include "pixcore/error_codes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pixcore/file.h"
#include "pixcore/float_input_image.h"
#include "pixcore/list_element.h"
#include "pixcore/status.h"

namespace starfit {

namespace {

constexpr int kKeyNotFound = pixcore::msg::VALUE_MISSING;

// The file name of a list line: the rest after the first blank (the tile
// number before it is not used), leading blanks ignored; empty without one.
std::string listed_name(const char* line) {
  // Only a space ends the tile number, though tabs after it are skipped too. The name may itself
  // contain blanks: "3  tile a.fits" gives "tile a.fits".
  const char* blank = std::strchr(line, ' ');
  if (blank == nullptr) return "";
  while (*blank == ' ' || *blank == '\t') ++blank;
  return blank;
}

bool read_offset(pixcore::FloatInputImage& image, const char* key, int* value) {
  int status = 0;
  // TINT has to match the int that value points to.
  image.ReadKey(key, value, TINT, &status);
  if (status == 0) return true;
  pixcore::object::Stat.PrintErrorMessage(&image, "key is not found", key, kKeyNotFound);
  return false;
}

bool read_tile(const std::string& name, int line, ListedTile* tile) {
  pixcore::FloatInputImage image(name.c_str(), pixcore::kOptionalQuiet);
  if (image.Open("r") != 0) return false;
  image.ReadImage();
  // Keeps the pointer range copied below valid.
  if (image.fdata == nullptr || image.nx < 1 || image.ny < 1) return false;
  NoisePlane& plane = tile->plane;
  plane.nx = image.nx;
  plane.ny = image.ny;
  plane.line = line;
  // The pixels are copied because the image is local to this function. Widening before the
  // multiplication matters for large tiles: 50000 x 50000 does not fit a 32-bit int.
  plane.noise.assign(image.fdata, image.fdata + static_cast<size_t>(image.nx) * image.ny);
  // Both keys are read before the results are combined, so a tile that lacks both gets both
  // reports.
  const bool has_x = read_offset(image, "OFFSET_X", &plane.offset_x);
  const bool has_y = read_offset(image, "OFFSET_Y", &plane.offset_y);
  // A tile without offsets still counts as read and keeps its place, so that later lines pair with
  // the right coverage tile.
  tile->has_offsets = has_x && has_y;
  return true;
}

// Why coverage tile k does not match noise tile k, or null when it does.
const char* mismatch(const ListedTile& coverage, const ListedTile& noise) {
  const NoisePlane& c = coverage.plane;
  const NoisePlane& n = noise.plane;
  if (c.nx != n.nx || c.ny != n.ny) return "differs in size from";
  // When neither tile has its full offsets, the sizes alone decide.
  if (coverage.has_offsets != noise.has_offsets ||
      (noise.has_offsets && (c.offset_x != n.offset_x || c.offset_y != n.offset_y))) {
    return "differs in its offsets from";
  }
  return nullptr;
}

}  // namespace

bool read_tile_list(char const** list_d, std::vector<ListedTile>* tiles, std::string* list_name) {
  pixcore::File list(list_d, pixcore::kOptionalQuiet);
  list.Parse();
  // Stored before the open, so the caller has the name for messages even when the list cannot be
  // opened.
  if (list_name != nullptr && list.filename != nullptr) *list_name = list.filename->value;
  if (list.Open("r") != 0) return false;
  const int lines = list.NumberLines();
  char line[pixcore::File::kMaxLineLength + 1];
  for (int k = 1; k <= lines; ++k) {
    // Cleared so that a read that stores nothing cannot leave the previous tile's name in use.
    line[0] = '\0';
    list.ReadLine(line, k);
    ListedTile tile;
    // Tiles read before the failure stay in the vector, so the caller must go by the return value.
    if (!read_tile(listed_name(line), k, &tile)) return false;
    tiles->push_back(std::move(tile));
  }
  return true;
}

std::vector<NoisePlane> usable_noise_tiles(std::vector<ListedTile>& listed) {
  std::vector<NoisePlane> usable;
  for (ListedTile& t : listed) {
    if (t.has_offsets) usable.push_back(std::move(t.plane));
  }
  return usable;
}

bool attach_coverage(const char* coverage_list_name, std::vector<ListedTile>& coverage,
                     const std::vector<ListedTile>& noise, std::vector<NoisePlane>* tiles) {
  if (coverage.size() != noise.size()) {
    std::printf(
        "Warning, coverage tile list %s is not used: it lists %zu tiles, the noise tile "
        "list %zu\n",
        coverage_list_name, coverage.size(), noise.size());
    return false;
  }
  // All pairs are checked before anything is moved, so a mismatch in the last tile leaves no tile
  // with coverage.
  for (size_t k = 0; k < noise.size(); ++k) {
    if (const char* why = mismatch(coverage[k], noise[k])) {
      std::printf("Warning, coverage tile list %s is not used: its tile %zu %s noise tile %zu\n",
                  coverage_list_name, k + 1, why, k + 1);
      return false;
    }
  }
  // The usable noise tiles are the listed ones with offsets, in order.
  size_t next = 0;
  for (size_t k = 0; k < noise.size(); ++k) {
    // The index next advances only for noise tiles with offsets. If the second of three has none,
    // the third coverage tile goes to (*tiles)[1].
    if (noise[k].has_offsets) (*tiles)[next++].coverage = std::move(coverage[k].plane.noise);
  }
  return true;
}

}  // namespace starfit
