// The detection table (or, in user mode, the user list) named by
// InDetectList: opened, its columns found by name ignoring case, and in
// user mode its rows sorted for the neighbour search.
#pragma once

#include <vector>

#include "pixcore/table_input.h"
#include "starfit/point_source_table.h"
#include "starfit/user_list.h"

namespace starfit {

// Indices of the table's columns; -1 when absent (tileid always -1 in
// user mode).
extern int src_column, x_column, y_column, tile_column;
extern int blendid_column, blendsize_column, fitx_column, fity_column;
extern int ra_column, dec_column;
// Blends and per-detection fitting areas in use.
extern bool have_blend, have_fit_area;

// User mode: the rows' sky positions in table order, their sorted order
// and room for one neighbour group.
extern int N_Rows;
extern std::vector<double> ra, dec;
extern UserListOrder user_order;
extern std::vector<int> blend_det_id;

// Reads the table's file name (required), opens the table, finds its
// columns and, in user mode, sorts the list; sets the point-source
// table's ps_chi2/dof and FitX/FitY switches. `grf` is not used.
void ReadInputTable(pixcore::TableInputList& detections, MyTableOutputList& table,
                    char const** grf);

// Fills ra, dec and user_order from the list's ra and dec columns.
void SortUserList(pixcore::TableInputList& detections);

// Frees the user-list arrays.
void FreeUserList();

}  // namespace starfit
