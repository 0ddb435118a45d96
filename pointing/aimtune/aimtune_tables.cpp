// The two source-table readers: the m brightest rows of an image's table
// into the staging columns.
#include <cstdio>
#include <string>
#include <vector>

#include "pointing/aimtune/aimtune_codes.h"
#include "pointing/aimtune/aimtune_steps.h"
#include "support/table/tarn.h"

namespace {

// The rows read: five columns and two scratch ones the sort carries along.
struct TableRows {
  std::vector<double> col[7];
  int count = 0;
};

// Reads rows from the first on until the fifth column of a row cannot be
// read, at most `capacity` of them.
void read_rows(int handle, const int columns[5], int capacity, TableRows* rows) {
  for (auto& c : rows->col) c.assign(static_cast<std::size_t>(capacity), 0.0);
  for (int r = 0; r < capacity; ++r) {
    double v[5] = {0, 0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) tbl_colval(handle, r, columns[k], TBL_TYPE_DOUBLE, &v[k]);
    if (tbl_colval(handle, r, columns[4], TBL_TYPE_DOUBLE, &v[4]) != TBL_OK) break;
    for (int k = 0; k < 5; ++k) rows->col[k][static_cast<std::size_t>(r)] = v[k];
    rows->count = r + 1;
  }
}

// Copies the rows into the staging columns: all in table order when they
// are at most m, else the m of largest flux, largest first.
int stage_rows(TableRows* rows, int m, AimtuneTable* table) {
  std::vector<double>* staging[5] = {&table->x, &table->y, &table->flux, &table->delta_x,
                                     &table->delta_y};
  const int n = rows->count;
  const bool select = n > m;
  // Sized by the rows kept, never by m alone: m may be far beyond any
  // table's length.
  const auto need = static_cast<std::size_t>(select ? m : n);
  for (auto* s : staging) {
    if (s->size() < need) s->resize(need);
  }
  if (select) {
    aimtune_quicksort(rows->col[2].data(), rows->col[0].data(), rows->col[1].data(),
                      rows->col[3].data(), rows->col[4].data(), rows->col[5].data(),
                      rows->col[6].data(), 0, n - 1);
  }
  const int kept = select ? m : n;
  for (int k = 0; k < kept; ++k) {
    const auto from = static_cast<std::size_t>(select ? n - 1 - k : k);
    for (int c = 0; c < 5; ++c) (*staging[c])[static_cast<std::size_t>(k)] = rows->col[c][from];
  }
  return kept;
}

void read_source_table(const char* step, const char* const names[5], int index,
                       const AimtuneParams& params, const AimtuneFiles& files, AimtuneTable* table,
                       AimtuneStatus* status) {
  if (aimtune_inherits_failure(status)) return;
  const std::string& path = files.table_names[static_cast<std::size_t>(index)];
  TblFileInfo* info = nullptr;
  const int handle = tbl_open(path.c_str(), &info);
  if (handle < 0) {
    status->code = aimtune_code::kTableOpen;
    return;
  }
  int columns[5];
  int n = 0;
  const int counted = tbl_fileinfo(handle, &info) == 0 ? tbl_numcheck(handle, &n) : TBL_FAIL;
  bool have_columns = true;
  for (int k = 0; k < 5; ++k)
    have_columns = (columns[k] = tbl_column(handle, names[k])) >= 0 && have_columns;
  if (counted == TBL_FAIL) {
    status->code = aimtune_code::kTableLayout;
  } else if (!have_columns) {
    status->code = aimtune_code::kTableColumn;
  } else if (counted != TBL_EOF && counted != TBL_OK) {
    std::printf("\n%s: %s\n\n", step, "***End of Table File not reached; quitting...");
    status->code = aimtune_code::kTableLayout;
  } else {
    if (status->verbose) {
      std::printf("%s: %s %d rows in %s to sort..\n", step, "Found a total of", n, path.c_str());
    }
    TableRows rows;
    read_rows(handle, columns, n + 1, &rows);
    table->kept_rows[static_cast<std::size_t>(index)] =
        stage_rows(&rows, params.max_num_sources_per_image, table);
  }
  if (tbl_close(handle) != 0 && status->code == 0) status->code = aimtune_code::kTableClose;
}

}  // namespace

void aimtune_read_table_xy(int index, const AimtuneParams& params, const AimtuneFiles& files,
                           AimtuneTable* table, AimtuneStatus* status) {
  static const char* const names[5] = {"x", "y", "flux", "delta_x", "delta_y"};
  read_source_table("aimtune_read_table_xy", names, index, params, files, table, status);
}

void aimtune_read_table_RADEC(int index, const AimtuneParams& params, const AimtuneFiles& files,
                              AimtuneTable* table, AimtuneStatus* status) {
  static const char* const names[5] = {"RA", "Dec", "flux", "delta_RA", "delta_Dec"};
  read_source_table("aimtune_read_table_RADEC", names, index, params, files, table, status);
}
