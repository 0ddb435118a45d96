/*
 * Loads a star table whole through an integer table handle: open, count the rows, look up the
 * columns, then read cell by cell. The handle is closed before both the normal return and the
 * throw for an unreadable row.
 */
#include "harness/star_list.h"

#include <stdexcept>

#include "support/table/tarn.h"

std::vector<ListedStar> read_star_list(const std::string& path) {
  TblFileInfo* info = nullptr;
  const int h = tbl_open(path.c_str(), &info);
  if (h < 0) throw std::runtime_error("cannot read " + path);
  int rows = 0;
  tbl_numcheck(h, &rows);
  const int cr = tbl_column(h, "ra"), cd = tbl_column(h, "dec"), cf = tbl_column(h, "flux");
  const int ci = tbl_column(h, "id");
  std::vector<ListedStar> stars;
  for (int r = 0; r < rows; ++r) {
    ListedStar s;
    if (tbl_colval(h, r, cr, 1, &s.ra) != 0 || tbl_colval(h, r, cd, 1, &s.dec) != 0 ||
        tbl_colval(h, r, cf, 1, &s.flux) != 0) {
      tbl_close(h);
      throw std::runtime_error("cannot read row " + std::to_string(r + 1) + " of " + path);
    }
    // An id that fails to read becomes 0 instead of rejecting the row, unlike the three columns
    // above.
    if (ci >= 0 && tbl_colval(h, r, ci, 2, &s.id) != 0) s.id = 0;
    stars.push_back(s);
  }
  tbl_close(h);
  return stars;
}
