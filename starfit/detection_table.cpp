/*
 * Opens the detection table and turns its column names into the index globals with which the
 * detection readers fetch each row. ReadInputTable takes one of two routes by USER_INPUT, which
 * must be set before the call. The user route also copies ra and dec into arrays and sorts them,
 * ready for the neighbour search that groups rows. The functions return no result: a failure is
 * reported through object::Stat, which the caller has to test.
 */
#include "starfit/detection_table.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "pixcore/status.h"
#include "starfit/run_state.h"
#include "starfit/status_codes.h"

namespace starfit {

int src_column = -1, x_column = -1, y_column = -1, tile_column = -1;
int blendid_column = -1, blendsize_column = -1, fitx_column = -1, fity_column = -1;
int ra_column = -1, dec_column = -1;
bool have_blend = false, have_fit_area = false;
int N_Rows = 0;
std::vector<double> ra, dec;
UserListOrder user_order;
std::vector<int> blend_det_id;

namespace {

using pixcore::object;

void end_run(pixcore::TableInputList& detections, const char* message, int code) {
  object::Stat.PrintErrorMessage(&detections, message, code);
}

// A pair of columns is used only when both exist and neither is the
// table's first column.
bool pair_in_use(int a, int b) { return a > 0 && b > 0; }

// The mandatory columns may sit at index 0, but the blend and fitting-area columns count only as
// complete pairs with both indices above 0. FitX at 7 with FitY absent (-1) leaves have_fit_area
// false, and the default area applies.
void find_detection_columns(pixcore::TableInputList& detections, MyTableOutputList& table) {
  detections.ReadData();
  src_column = detections.HaveColumn("srcid");
  x_column = detections.HaveColumn("x");
  y_column = detections.HaveColumn("y");
  if (src_column < 0 || x_column < 0 || y_column < 0) {
    end_run(detections, "srcid, x and y column are mandatory in the input table",
            code::kInputMissing);
    return;
  }
  tile_column = detections.HaveColumn("tileid");
  blendid_column = detections.HaveColumn("blendid");
  blendsize_column = detections.HaveColumn("blend_size");
  have_blend = pair_in_use(blendid_column, blendsize_column);
  if (have_blend) table.ps_chi2_switch = 1;
  fitx_column = detections.HaveColumn("FitX");
  fity_column = detections.HaveColumn("FitY");
  have_fit_area = pair_in_use(fitx_column, fity_column);
  if (have_fit_area) table.fit_area_switch = 1;
}

// The plain name wins when the table has both columns.
int column_or_global(pixcore::TableInputList& detections, const char* name, const char* global) {
  const int column = detections.HaveColumn(name);
  return column >= 0 ? column : detections.HaveColumn(global);
}

void find_user_columns(pixcore::TableInputList& detections, MyTableOutputList& table) {
  x_column = column_or_global(detections, "x", "Global_X");
  y_column = column_or_global(detections, "y", "Global_Y");
  if (object::Stat.debug) std::printf("x-col %d y-col %d\n", x_column, y_column);
  if (x_column < 0 || y_column < 0) {
    end_run(detections, " x and y columns are mandatory in the input table", code::kInputMissing);
    return;
  }
  detections.ReadData(x_column);
  detections.ReadData(y_column);
  SortUserList(detections);
  // User mode ignores FitX, FitY and tileid even when the table has them. The chi-square switch is
  // set without looking for blend columns, because groups come from sky positions here.
  have_fit_area = false;
  tile_column = -1;
  table.ps_chi2_switch = 1;
}

// The RA range, and the Dec range with the rows that hold its ends.
void print_ranges() {
  // ra[0] and dec[0] are read below, so an empty list must leave first.
  if (N_Rows <= 0) return;
  int low = 0, high = 0;
  double ra_min = ra[0], ra_max = ra[0];
  for (int r = 1; r < N_Rows; ++r) {
    ra_min = std::min(ra_min, ra[r]);
    ra_max = std::max(ra_max, ra[r]);
    // Strict comparisons keep the first of equal rows: Dec values 5, 3, 3 give low = 1.
    if (dec[r] < dec[low]) low = r;
    if (dec[r] > dec[high]) high = r;
  }
  std::printf("min x max x %f %f\n", ra_min, ra_max);
  std::printf("minindx %d maxindx %d min x yax y %f %f\n", low, high, dec[low], dec[high]);
}

}  // namespace

// Parse comes first because it supplies the file name that Open uses. The row count must be known
// before the column routes run, since SortUserList sizes its arrays by it.
void ReadInputTable(pixcore::TableInputList& detections, MyTableOutputList& table,
                    char const** /*grf*/) {
  detections.Parse();
  detections.Open("r");
  detections.CountAndAllocate();
  if (detections.getNumberRows() <= 0) {
    end_run(detections, "no detections in the detection table", code::kInputMissing);
    return;
  }
  if (USER_INPUT > 0) {
    find_user_columns(detections, table);
  } else {
    find_detection_columns(detections, table);
  }
}

void SortUserList(pixcore::TableInputList& detections) {
  N_Rows = detections.getNumberRows();
  if (object::Stat.verbose) std::printf("n-rows %d col %s %s\n", N_Rows, "ra", "dec");
  ra_column = detections.HaveColumn("ra");
  dec_column = detections.HaveColumn("dec");
  if (ra_column < 0 || dec_column < 0) {
    end_run(detections, "ra and dec columns are mandatory in the input table",
            code::kInputMissing);
    return;
  }
  // All three arrays get N_Rows entries, so blend_det_id has room even for a group made of the
  // entire list.
  try {
    ra.resize(N_Rows);
    dec.resize(N_Rows);
    blend_det_id.resize(N_Rows);
  } catch (const std::bad_alloc&) {
    end_run(detections, "failed to allocate memory for input detection arrays\n",
            code::kInputMemory);
    return;
  }
  for (int r = 0; r < N_Rows; ++r) {
    ra[r] = detections.dget(ra_column, r);
    dec[r] = detections.dget(dec_column, r);
    if (object::Stat.verbose) std::printf("i %d x %f y %f\n", r, ra[r], dec[r]);
  }
  if (object::Stat.debug) print_ranges();
  // ra and dec stay in table order and user_order carries the sorted order. ReadUserData searches
  // with these same arrays and the same ANGULAR_DIST, so changing either one calls for a new sort.
  user_order = SortUserList(ra.data(), dec.data(), N_Rows, ANGULAR_DIST);
}

// N_Rows and the column indices keep their values, so ReadUserData must not run after this until
// SortUserList has filled the arrays again.
void FreeUserList() {
  ra = {};
  dec = {};
  blend_det_id = {};
  user_order = {};
}

}  // namespace starfit
