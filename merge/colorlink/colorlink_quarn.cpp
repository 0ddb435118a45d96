// The QUARN road of the list reader: the position files, the lists and the
// conversion into the common frame.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "merge/colorlink/colorlink_cells.h"
#include "merge/colorlink/colorlink_input.h"
#include "merge/colorlink/colorlink_messages.h"
#include "merge/colorlink/colorlink_orlix.h"
#include "support/table/tarn.h"
#include "support/table/tbl_handle.h"

namespace {

constexpr int kQuarnColumns = 27;
// The position in this table is the column's identity: the case numbers in read_cells are indexes
// into it, with 0 for IDNum. Inserting or moving a name means renumbering those cases.
const char* const kQuarnNames[kQuarnColumns] = {
    "IDNum", "XScan",  "XPerr", "YScan", "YPerr", "XYPerr", "PSFMag", "PSFSg",  "PSFChi",
    "PSFId", "SkyVal", "Scale", "Sharp", "b",     "PeakPx", "StdApM", "StdMS",  "LgApM",
    "LgMS",  "R1ID",   "R1Mag", "R1Sig", "PPers", "PrntID", "Prg",    "MrgFlg", "PxFl"};

// The frame of one list, from its position file.
struct PositionFrame {
  // The defaults sin_t = 0 and cos_t = 1 stand for no rotation.
  double dx = 0.0, dy = 0.0, wpx = 0.0, wpy = 0.0, sin_t = 0.0, cos_t = 1.0;
};

int read_position_file(const std::string& list, PositionFrame* frame) {
  std::string name;
  if (!construct_pos_fname(list, &name)) return 0;
  if (verbose_mode > 1) std::printf("\n\tProcess %s\n", name.c_str());
  TblFileInfo* info = nullptr;
  const TblHandle table(tbl_open(name.c_str(), &info));
  if (table.get() < 0) {
    std::printf("\n* * * E R R O R:  Can't open file %s\n", name.c_str());
    return 0;
  }
  double v[5];
  // The order fixes the meaning of v: v[2] is the angle, while v[3] and v[4] are the scales. The
  // PositionFrame initializer below depends on it.
  const char* const keys[5] = {"dx", "dy", "dtheta", "wpx", "wpy"};
  for (int k = 0; k < 5; ++k) {
    std::string text;
    if (!colorlink_keyword(table.get(), keys[k], name, &text)) return 0;
    v[k] = std::atof(text.c_str());
  }
  // dtheta is given in degrees and the factor is pi/180, so 90 gives a sine of 1 and a cosine of
  // practically 0.
  const double theta = v[2] * 0.017453292519943295;
  *frame = PositionFrame{v[0], v[1], v[3], v[4], std::sin(theta), std::cos(theta)};
  return 1;
}

// The cells of one row into the record, by column position.
int read_cells(int h, int row, int ncols, const int* cols, QuarnRecord* r) {
  // Targets of columns 1 to 5. At this stage var_x, var_y and cov_xy hold the raw uncertainties of
  // the list; they become variances and a covariance only in convert_coords.
  double* const reals[] = {&r->x, &r->var_x, &r->y, &r->var_y, &r->cov_xy};
  // Starts at 1 because read_list_rows has already read column 0, the id, to find out whether the
  // row exists.
  for (int n = 1; n < ncols; ++n) {
    const std::string name = kQuarnNames[n];
    if (name == "Prg" || name == "MrgFlg" || name == "PxFl") {
      int status = 0;
      const char* text = tbl_colstr(h, row, cols[n], &status);
      if (status != TBL_OK) return colorlink_extraction_failed(name, row);
      char* field = name == "Prg" ? r->Prg : name == "MrgFlg" ? r->MrgFlg : r->PxFl;
      // At most 3, 6 or 4 bytes are copied, and the terminating zero is among them only when the
      // text is shorter than that: "ab" into Prg copies three bytes, zero included.
      const std::size_t size = name == "Prg" ? 3 : name == "MrgFlg" ? 6 : 4;
      std::memcpy(field, text, std::min(size, std::strlen(text) + 1));
      continue;
    }
    // These four names are the columns 9, 13, 19 and 23, whose cases below store i; the other
    // numeric columns store d. The two lists must agree, or a field would receive the untouched 0.
    const bool whole = name == "PSFId" || name == "b" || name == "R1ID" || name == "PrntID";
    int i = 0;
    double d = 0.0;
    if (whole ? !colorlink_cell(h, row, cols[n], &i) : !colorlink_cell(h, row, cols[n], &d))
      return colorlink_extraction_failed(name, row);
    // Positions and uncertainties must be finite numbers.
    if (n <= 5 && !std::isfinite(d)) return colorlink_extraction_failed(name, row);
    if (n <= 5) *reals[n - 1] = d;
    switch (n) {
      case 6:
        r->PSFMag = d;
        break;
      case 7:
        r->PSFSg = static_cast<float>(d);
        break;
      case 8:
        r->PSFChi = d;
        break;
      case 9:
        r->PSFId = i;
        break;
      case 10:
        r->SkyVal = d;
        break;
      case 11:
        r->Scale = static_cast<float>(d);
        break;
      case 12:
        r->Sharp = static_cast<float>(d);
        break;
      case 13:
        r->b = i;
        break;
      case 14:
        r->PeakPx = d;
        break;
      case 15:
        r->StdApM = d;
        break;
      case 16:
        r->StdMS = static_cast<float>(d);
        break;
      case 17:
        r->LgApM = d;
        break;
      case 18:
        r->LgMS = static_cast<float>(d);
        break;
      case 19:
        r->R1ID = i;
        break;
      case 20:
        r->R1Mag = d;
        break;
      case 21:
        r->R1Sig = static_cast<float>(d);
        break;
      case 22:
        r->PPers = static_cast<float>(d);
        break;
      case 23:
        r->PrntID = i;
        break;
      default:
        break;
    }
  }
  return 1;
}

// The trace value of a variance: its root, or sig_min with the counted
// warning when it is negative.
double traced_sigma(double var, int axis) {
  // The comparison is also false for NaN, so a NaN variance takes the warning path and prints
  // sig_min as well.
  if (var >= 0.0) return std::sqrt(var);
  char text[160];
  std::snprintf(text, sizeof text,
                "Failed to calculate sqrt(%f) for %c during QUARN point-source input.\n", var,
                axis == 0 ? 'X' : 'Y');
  colorlink_counted_warning(&neg_sqrt_count[axis], &warning_flag_io, text);
  return sig_min;
}

// convert_coords, with the CONV trace line of a traced source.
void convert_coords(const PositionFrame& f, bool traced, int band, QuarnRecord* r) {
  // The rotation is about pixel position 128.5 on both axes, which lands exactly on (dx, dy). With
  // x = 138.5 and wpx = 2, u is 20; without rotation the new x is 20 + dx.
  const double u = (r->x - 128.5) * f.wpx;
  const double v = (r->y - 128.5) * f.wpy;
  // Saved first because the same three fields receive the converted values below. u and v serve
  // the same purpose for the positions: r->x is overwritten before r->y is computed.
  const double xperr = r->var_x, yperr = r->var_y, xyperr = r->cov_xy;
  r->x = f.cos_t * u - f.sin_t * v + f.dx;
  r->y = f.cos_t * v + f.sin_t * u + f.dy;
  // The added 0.0025 keeps both variances above zero even for an uncertainty of 0. An uncertainty
  // of 0.1 with scale 1 gives 0.01 + 0.0025 = 0.0125.
  r->var_x = xperr * xperr * f.wpx * f.wpx + 0.0025;
  r->var_y = yperr * yperr * f.wpy * f.wpy + 0.0025;
  // Signed square as in the ORLIX reader: -0.2 with scales of 1 gives -0.04.
  r->cov_xy = f.wpx * f.wpy * xyperr * std::fabs(xyperr);
  if (!traced) return;
  std::printf("\nTRACE:  Band %d, IDNum %6d: CONV.", band + 1, r->IDNum);
  const double sx = traced_sigma(r->var_x, 0);
  const double sy = traced_sigma(r->var_y, 1);
  const double sxy = r->cov_xy < 0.0 ? -std::sqrt(-r->cov_xy) : std::sqrt(r->cov_xy);
  colorlink_print_trace_values("  ", r->x, sx, r->y, sy, sxy);
}

// The rows of list f; 1 or 0 (message printed).
int read_list_rows(int h, int f, int ncols, const PositionFrame& frame, int trace_id,
                   ColorlinkSources* s) {
  int cols[kQuarnColumns];
  // A list may have fewer than 27 columns, but they must then be the leading names: one with 20
  // columns needs names 0 to 19. open_quarn_list has already refused more than 27, which keeps
  // cols within bounds.
  for (int n = 0; n < ncols; ++n)
    if ((cols[n] = colorlink_find_column(h, kQuarnNames[n])) < 0) return 0;
  int k = 0;
  // The loop ends at the first row whose id cannot be read, and k is then the row count. The id
  // goes into a local first, so this trial needs no spare record.
  for (int id = 0; colorlink_cell(h, k, cols[0], &id); ++k) {
    // Tested before quarn_at, because the storage has only maxsrc rows per band. A readable id at
    // k == nsrc[f] is already one source too many.
    if (k >= s->nsrc[f]) {
      std::printf("\n* * * E R R O R:  Too many point sources in file %d\n", f + 1);
      return 0;
    }
    QuarnRecord& r = s->quarn_at(k, f);
    r.IDNum = id;
    if (read_cells(h, k, ncols, cols, &r) == 0) return 0;
    const bool traced = id == trace_id;
    if (traced) {
      std::printf("\nTRACE:  Band %d, IDNum %6d: READ", f + 1, id);
      // Printed before convert_coords, so the var and cov fields still show the list's own
      // uncertainties and no root is taken.
      colorlink_print_trace_values("   ", r.x, r.var_x, r.y, r.var_y, r.cov_xy);
    }
    convert_coords(frame, traced, f, &r);
  }
  if (k == s->nsrc[f]) return 1;
  std::printf(
      "\n* * * E R R O R:  Unexpected number of point-sources read in MAP file %d:\n"
      "                  No. read = %d; No. expected = %d\n",
      f + 1, k, s->nsrc[f]);
  return 0;
}

}  // namespace

// Succeeds only when the first "ps.mc" in the name is also its end: "m7ps.mc" gives "m7fpos". On
// failure pos_name is left unchanged.
bool construct_pos_fname(const std::string& list, std::string* pos_name) {
  const std::size_t at = list.find("ps.mc");
  if (at == std::string::npos) {
    std::printf("\n* * * E R R O R:  The extension 'ps.mc' not found in file %s\n", list.c_str());
    return false;
  }
  if (at + 5 != list.size()) {
    std::printf("\n* * * E R R O R:  Unexpected file name extension: %s\n", list.c_str());
    return false;
  }
  *pos_name = list.substr(0, at) + "fpos";
  return true;
}

namespace {

// Opens list f and reads its source count.
int open_quarn_list(const std::string& name, int f, InputList* list) {
  // For QUARN the order of the input files is the band order, so the lists are not sorted and
  // trace.id[f] needs no permutation.
  abs_band[f] = f;
  if (!colorlink_open_list(name, list)) return 0;
  // Columns are taken by position from the 27 names; a further one has none.
  if (list->ncols > kQuarnColumns) {
    std::printf("\n* * * E R R O R:  Too many table columns in file %d = %d\n", f + 1, list->ncols);
    return 0;
  }
  std::string text;
  if (!colorlink_keyword(list->handle, " Nsrc", name, &text)) return 0;
  list->nsrc = std::atoi(text.c_str());
  return 1;
}

// Must run after the lists are opened, since the source counts come from their headers.
bool allocate_quarn(const OpenLists& open, ColorlinkSources* s) {
  if (!colorlink_count_sources(open, s)) return false;
  if (verbose_mode > 1) std::printf("\nAllocate memory space for the point-source2 input data.\n");
  try {
    s->quarn.assign(static_cast<std::size_t>(s->maxsrc) * static_cast<std::size_t>(s->nbands),
                    QuarnRecord{});
  } catch (const std::bad_alloc&) {
    return colorlink_allocation_failed();
  }
  return true;
}

}  // namespace

int read_QUARN_input_data_files(const ColorlinkFiles& files, const ColorlinkTraceIds& trace,
                                ColorlinkSources* sources) {
  if (verbose_mode > 0) std::printf("\nRead QUARN input data files.\n");
  const int n = files.input_count;
  std::vector<PositionFrame> frames(static_cast<std::size_t>(n));
  // All position files are read before any list is opened, so a missing or incomplete one ends the
  // run early. frames[f] belongs to input f throughout.
  for (int f = 0; f < n; ++f)
    if (read_position_file(files.input[f], &frames[static_cast<std::size_t>(f)]) == 0) return 0;
  OpenLists open;
  open.lists.resize(static_cast<std::size_t>(n));
  for (int f = 0; f < n; ++f)
    if (open_quarn_list(files.input[f], f, &open.lists[static_cast<std::size_t>(f)]) == 0) return 0;
  if (!allocate_quarn(open, sources)) return 0;
  if (verbose_mode > 0) std::printf("\n    Read point-source input data.\n");
  for (int f = 0; f < n; ++f) {
    InputList* list = &open.lists[static_cast<std::size_t>(f)];
    if (read_list_rows(list->handle, f, list->ncols, frames[static_cast<std::size_t>(f)],
                       trace.id[f], sources) == 0)
      return 0;
    // Closed as soon as its rows are stored; after an error return above, the destructor of open
    // closes the remaining lists.
    open.close(list);
  }
  // Sorting comes last, when every position has been converted into the common frame.
  sort_point_sources(sources);
  return warning_flag_io == -1 ? -1 : 1;
}
