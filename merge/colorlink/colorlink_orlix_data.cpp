// The columns and rows of the ORLIX lists, band by band.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "merge/colorlink/colorlink_cells.h"
#include "merge/colorlink/colorlink_orlix.h"
#include "support/table/tarn.h"

namespace {

// The order is relied on: read_rows takes entry 0 as the source id, and read_position maps entries
// 1 to 7 onto v[0] to v[6]. Moving a name here changes the record field its cells end up in.
const char* const kFixedColumns[8] = {"srcid",   "Global_X", "Delta_X", "Global_Y",
                                      "Delta_Y", "Delta_XY", "flux",    "delta_flux"};

// Column numbers of one list, looked up once per band so that the row loop needs no search by
// name. Only the first n_apertures[b] aperture entries and the first opt_count optional entries
// are filled. The opt_name pointers refer to strings inside the namelist, which has to outlive
// this struct.
struct BandColumns {
  int fixed[8];
  int aperture[kColorlinkMaxApertures];
  int bad_pix[kColorlinkMaxApertures];
  int opt[kColorlinkMaxOptCols];
  const std::string* opt_name[kColorlinkMaxOptCols];
};

int refuse_column(const char* what, const std::string& name) {
  std::printf("\n* * * E R R O R:  %s: %s\n", what, name.c_str());
  return 0;
}

// An optional column: its type and width, the first band's for all bands.
int check_optional_column(int h, int b, int j, const std::string& name, int col,
                          ColorlinkSources* s) {
  // The range 1 to 3 matters later too: read_ORLIX_input_data_files indexes blank_width with
  // opt_type - 1, so a type of 0 would reach index -1.
  const int type = tbl_type(h, col);
  if (type < 1 || type > 3) {
    std::printf("\n* * * E R R O R:  Undefined optional table column data type: %d\n", type);
    return 0;
  }
  TblColInfo info{};
  if (tbl_colinfo(h, col, &info) != TBL_OK)
    return refuse_column("Failed to retrieve opt. table column width", name);
  // Its texts are kept in 15 characters; a wider column could hold more.
  if (info.width > static_cast<int>(kColorlinkMaxColumnName))
    return refuse_column("Opt. table column too wide (more than 15 characters)", name);
  // Band 0 sets the reference that later bands are compared with, so the bands must be read in
  // ascending order. After sort_input_bands this is the list with the lowest absolute band, not
  // necessarily the first one named.
  if (b == 0) {
    s->opt_type[j] = type;
    s->opt_width[j] = info.width;
  } else if (type != s->opt_type[j]) {
    return refuse_column("Unexpected data type for opt. table column", name);
  } else if (info.width != s->opt_width[j]) {
    return refuse_column("Unexpected column width for opt. table column", name);
  }
  return 1;
}

int find_columns(int h, int b, const ColorlinkNamelist& nl, ColorlinkSources* s, BandColumns* c) {
  for (int k = 0; k < 8; ++k)
    if ((c->fixed[k] = colorlink_find_column(h, kFixedColumns[k])) < 0) return 0;
  // Column names count from 1 and the arrays from 0: k = 0 looks up aperture1 and bad_pix1.
  for (int k = 0; k < s->n_apertures[b]; ++k) {
    if ((c->aperture[k] = colorlink_find_column(h, "aperture" + std::to_string(k + 1))) < 0)
      return 0;
    if ((c->bad_pix[k] = colorlink_find_column(h, "bad_pix" + std::to_string(k + 1))) < 0) return 0;
  }
  for (int j = 0; j < s->opt_count; ++j) {
    c->opt_name[j] = &nl.opt_column[j];
    if ((c->opt[j] = colorlink_find_column(h, nl.opt_column[j])) < 0) return 0;
    if (check_optional_column(h, b, j, nl.opt_column[j], c->opt[j], s) == 0) return 0;
  }
  return 1;
}

// The seven cells after srcid; positions and uncertainties must be finite,
// or every later search on the sorted positions would go wrong.
int read_position(int h, int k, const BandColumns& c, OrlixRecord* r) {
  double v[7];
  for (int n = 0; n < 7; ++n) {
    if (!colorlink_cell(h, k, c.fixed[n + 1], &v[n]))
      return colorlink_extraction_failed(kFixedColumns[n + 1], k);
    // The finite check covers n = 0 to 4, the positions and uncertainties. Flux and delta_flux, n
    // = 5 and 6, may be NaN and are stored as they come.
    if (n < 5 && !std::isfinite(v[n])) return colorlink_extraction_failed(kFixedColumns[n + 1], k);
  }
  r->x = v[0];
  r->var_x = v[1] * v[1];
  r->y = v[2];
  r->var_y = v[3] * v[3];
  // A signed square, so that the sign of the correlation survives: -0.2 becomes -0.04, where a
  // plain square would give +0.04.
  r->cov_xy = v[4] * std::fabs(v[4]);
  r->flux = v[5];
  r->delta_flux = v[6];
  return 1;
}

// Apertures, bad pixels and the optional texts of row k.
int read_extras(int h, int b, int k, const BandColumns& c, ColorlinkSources* s, OrlixRecord* r) {
  for (int n = 0; n < s->n_apertures[b]; ++n) {
    double a = 0.0, p = 0.0;
    if (!colorlink_cell(h, k, c.aperture[n], &a))
      return colorlink_extraction_failed("aperture" + std::to_string(n + 1), k);
    if (!colorlink_cell(h, k, c.bad_pix[n], &p))
      return colorlink_extraction_failed("bad_pix" + std::to_string(n + 1), k);
    r->aperture[n] = static_cast<float>(a);
    r->bad_pix[n] = static_cast<float>(p);
  }
  for (int j = 0; j < s->opt_count; ++j) {
    int status = 0;
    const char* text = tbl_colstr(h, k, c.opt[j], &status);
    if (status != TBL_OK) return colorlink_extraction_failed(*c.opt_name[j], k);
    char* value = s->opt_value(b, k, j);
    // At most kColorlinkOptTextSize - 1 characters are copied. The last byte of the slot keeps the
    // zero that allocate_sources filled in, so a text cut at the limit still ends properly.
    std::strncpy(value, text, kColorlinkOptTextSize - 1);
    // Both flags are compared with the index of an optional column, whose text is then also parsed
    // as a number. If the parse fails, the field keeps the default that read_rows gave it.
    if (j == status_value_flag) std::sscanf(value, "%d", &r->status);
    if (j == snr_value_flag) std::sscanf(value, "%f", &r->snr);
  }
  return 1;
}

// Undoes the squaring of read_position for display, so a stored covariance of -0.04 prints as
// -0.2.
void trace_read(int b, const OrlixRecord& r) {
  std::printf("\nTRACE:  Band %d, IDNum %6d: READ", abs_band[b] + 1, r.srcid);
  const double sxy = r.cov_xy < 0.0 ? -std::sqrt(-r.cov_xy) : std::sqrt(r.cov_xy);
  colorlink_print_trace_values("   ", r.x, std::sqrt(r.var_x), r.y, std::sqrt(r.var_y), sxy);
}

// The rows of band b; result 1 or 0 (message printed).
int read_rows(int h, int b, int trace_id, const BandColumns& c, ColorlinkSources* s) {
  int k = 0;
  for (;; ++k) {
    // k may equal nsrc[b], because the end of the table is only noticed by trying one more row.
    // With nsrc 3, rows 0 to 2 are sources and k = 3 is the trial, which uses the spare record per
    // band. If that row can be read after all, k = 4 stops here, before the storage is exceeded.
    if (k > s->nsrc[b]) {
      std::printf("\n* * * E R R O R:  Too many point sources in input file for band %d\n",
                  abs_band[b] + 1);
      return 0;
    }
    OrlixRecord& r = s->orlix_at(k, b);
    r = OrlixRecord{};
    r.row = k;
    // A source id that cannot be read is the normal end of the table, not an error; k is then the
    // number of rows read.
    if (!colorlink_cell(h, k, c.fixed[0], &r.srcid)) break;
    if (read_position(h, k, c, &r) == 0) return 0;
    if (r.srcid <= 0) {
      std::printf("\n* * * E R R O R:  Unexpected source id.: %d (must be > 0)\n", r.srcid);
      return 0;
    }
    if (r.srcid == trace_id) trace_read(b, r);
    if (read_extras(h, b, k, c, s, &r) == 0) return 0;
  }
  // The failed trial has already set the row number in record k. Clearing it leaves a default
  // record directly after the last source.
  s->orlix_at(k, b) = OrlixRecord{};
  if (k != s->nsrc[b]) {
    std::printf(
        "\n* * * E R R O R:  Unexpected number of point-sources read in SFT file for band %d:\n"
        "                  No. read = %d; No. expected = %d\n",
        abs_band[b] + 1, k, s->nsrc[b]);
    return 0;
  }
  return 1;
}

}  // namespace

// Used by both list readers. The lead makes up for the different lengths of "READ" and "CONV.", so
// that the values of both trace lines start in the same column.
void colorlink_print_trace_values(const char* lead, double x, double sx, double y, double sy,
                                  double sxy) {
  std::printf("%s(%8.2f %6.3f %8.2f %6.3f %7.3f)\n", lead, x, sx, y, sy, sxy);
}

// Expects the lists in band order, the trace ids permuted to match and the storage allocated. On
// failure the lists still open are left to the OpenLists destructor.
int read_ORLIX_point_source_data(const ColorlinkNamelist& nl, const ColorlinkTraceIds& trace,
                                 OpenLists* open, ColorlinkSources* sources) {
  if (verbose_mode > 0) std::printf("\n    Read point-source input data.\n");
  for (int b = 0; b < sources->nbands; ++b) {
    InputList* list = &open->lists[static_cast<std::size_t>(b)];
    BandColumns columns{};
    if (find_columns(list->handle, b, nl, sources, &columns) == 0) return 0;
    if (read_rows(list->handle, b, trace.id[b], columns, sources) == 0) return 0;
    open->close(list);
  }
  return 1;
}
