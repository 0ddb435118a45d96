#include "starfit/common/prf_map.h"

namespace starfit {

char const* PRFMAP_COLUMN_LABEL[5] = {"PRFNum", "NAXIS1", "NAXIS2", "PRFPos1", "PRFPos2"};

void AddMapRegions(PRF_ARRAY& table, pixcore::TableInputList& map) {
  const int rows = map.getNumberRows();
  for (int r = 0; r < rows; ++r) {
    const int prf = map.iget(0, r);
    const int width = map.iget(1, r);
    const int height = map.iget(2, r);
    const int first_column = map.iget(3, r);
    const int first_row = map.iget(4, r);
    // AddBox takes 0-based first pixels: a row's region starts exactly at
    // its first column and row, so every program picks the same PRF.
    table.AddBox(prf - 1, width, height, first_column - 1, first_row - 1);
  }
}

}  // namespace starfit
