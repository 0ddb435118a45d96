#include "starfit/common/prf_map.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "pixcore/status.h"

namespace starfit {

char const* PRFMAP_COLUMN_LABEL[5] = {"PRFNum", "NAXIS1", "NAXIS2", "PRFPos1", "PRFPos2"};

namespace {

// A region's pixels run from `first` to first + size - 1: both ends must
// be ints, or the region's bounds would wrap.
bool span_fits(int first, int size) {
  const long long last = static_cast<long long>(first) + size - 1;
  return first > INT_MIN && last >= INT_MIN && last <= INT_MAX;
}

}  // namespace

void AddMapRegions(PRF_ARRAY& table, pixcore::TableInputList& map) {
  const int rows = map.getNumberRows();
  for (int r = 0; r < rows; ++r) {
    const int prf = map.iget(0, r);
    const int width = map.iget(1, r);
    const int height = map.iget(2, r);
    const int first_column = map.iget(3, r);
    const int first_row = map.iget(4, r);
    if (!span_fits(first_column, width) || !span_fits(first_row, height)) {
      pixcore::object::Stat.PrintErrorMessage(&table,
                                              "a region of the PRF map reaches beyond "
                                              "pixel 2147483647",
                                              prf_code::kPrfNumber);
      return;
    }
    // AddBox takes 0-based first pixels: a row's region starts exactly at
    // its first column and row, so every program picks the same PRF.
    table.AddBox(prf - 1, width, height, first_column - 1, first_row - 1);
  }
}

namespace {

// The keyword's value as a size of 1 or more; false when it is present but
// no such number (text, 0, negative, beyond the int range). A missing
// keyword reads as 0, as before: no position then finds a PRF.
bool read_size_key(pixcore::TableInputList& map, const char* key, int* size) {
  char text[pixcore::kTableKeyValueSize] = "";
  *size = 0;
  if (map.ReadKey(key, text) != 0) return true;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (end == text || errno == ERANGE || value < 1 || value > INT_MAX) return false;
  *size = static_cast<int>(value);
  return true;
}

}  // namespace

void ReadMapImageSize(PRF_ARRAY& table, pixcore::TableInputList& map) {
  int image_x = 0, image_y = 0;
  if (!read_size_key(map, "ImageX", &image_x) || !read_size_key(map, "ImageY", &image_y)) {
    pixcore::object::Stat.PrintErrorMessage(&table,
                                            "ImageX and ImageY of the PRF map should be "
                                            "from 1 to 2147483647",
                                            prf_code::kPrfNumber);
    return;
  }
  table.setImageSize(image_x, image_y);
}

}  // namespace starfit
