// read_ORLIX_input_data_files: the ORLIX lists from their headers to the
// sorted records.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "merge/colorlink/colorlink_orlix.h"

namespace {

// Step 3: the arcsecond settings and the BPRU cells into pixels of the
// common frame, from the first list's scale.
void convert_scales(const InputList& first, ColorlinkBpru* bpru) {
  // CDELT is in degrees, so the factor 3600 gives arcseconds per pixel: 0.0005 becomes 1.8, and a
  // sig_min of 0.9 arcseconds becomes 0.5 pixel. The globals are divided in place, so a second
  // call on the same values would scale them twice.
  const double sx = first.cdelt[0] * 3600.0;
  const double sy = first.cdelt[1] * 3600.0;
  const double scale = std::max(std::fabs(sx), std::fabs(sy));
  sig_min /= scale;
  // Must follow the division of sig_min, or var_min would stay in square arcseconds.
  var_min = sig_min * sig_min;
  x_y_window[0] /= scale;
  x_y_window[1] /= scale;
  for (auto& row : *bpru) {
    for (BpruCell& cell : row) {
      cell.var_x /= sx * sx;
      cell.var_y /= sy * sy;
      // CDELT values may be negative. The absolute value keeps the sign of the covariance when
      // just one of the two is.
      cell.cov_xy /= std::fabs(sx * sy);
    }
  }
}

// sort_input_bands and adjust_band_order: the lists in band order. The
// bands are distinct, so the order is the one of any sort on them.
void sort_input_bands(OpenLists* open, ColorlinkTraceIds* trace) {
  // order[b] is the input position of the list that becomes band index b. Lists with bands 5, 0
  // and 2 give order 1, 2, 0, and abs_band becomes 0, 2, 5.
  std::vector<int> order(open->lists.size());
  for (std::size_t f = 0; f < order.size(); ++f) order[f] = static_cast<int>(f);
  std::sort(order.begin(), order.end(),
            [&](int a, int b) { return open->lists[a].band < open->lists[b].band; });
  std::vector<InputList> sorted;
  // A separate copy, because writing into trace directly would overwrite ids that later bands
  // still need.
  ColorlinkTraceIds permuted = *trace;
  for (std::size_t b = 0; b < order.size(); ++b) {
    sorted.push_back(open->lists[static_cast<std::size_t>(order[b])]);
    infile_no[b] = order[b];
    abs_band[b] = sorted.back().band;
    permuted.id[b] = trace->id[order[b]];
  }
  open->lists = sorted;
  *trace = permuted;
}

bool allocate_sources(const OpenLists& open, const ColorlinkNamelist& nl, ColorlinkSources* s) {
  if (!colorlink_count_sources(open, s)) return false;
  for (int b = 0; b < s->nbands; ++b)
    s->n_apertures[b] = open.lists[static_cast<std::size_t>(b)].n_apertures;
  if (verbose_mode > 1) std::printf("\nAllocate memory space for the point-source1 input data.\n");
  // One record more than maxsrc per band, for the trial read with which read_rows finds the end of
  // a table.
  const std::size_t records =
      (static_cast<std::size_t>(s->maxsrc) + 1) * static_cast<std::size_t>(s->nbands);
  s->opt_count = nl.opt_column_count;
  try {
    s->orlix.assign(records, OrlixRecord{});
    s->opt_text.assign(records * static_cast<std::size_t>(s->opt_count) * kColorlinkOptTextSize,
                       '\0');
  } catch (const std::bad_alloc&) {
    return colorlink_allocation_failed();
  }
  return true;
}

}  // namespace

int read_ORLIX_input_data_files(const ColorlinkFiles& files, const ColorlinkNamelist& nl,
                                ColorlinkBpru* bpru, ColorlinkTraceIds* trace,
                                ColorlinkSources* sources) {
  if (verbose_mode > 0) std::printf("\nRead ORLIX input data files.\n");
  OpenLists open;
  if (read_orlix_headers(files, &open) == 0) return 0;
  convert_scales(open.lists[0], bpru);
  sort_input_bands(&open, trace);
  if (!allocate_sources(open, nl, sources)) return 0;
  if (read_ORLIX_point_source_data(nl, *trace, &open, sources) == 0) return 0;
  // Done only after all bands are read: check_optional_column compares each band's raw width with
  // opt_width, and widening it earlier would make equal columns look different.
  for (int j = 0; j < sources->opt_count; ++j)
    sources->opt_width[j] = std::max(sources->opt_width[j], blank_width[sources->opt_type[j] - 1]);
  sort_point_sources(sources);
  // The result is 0 on failure, -1 when the data was read but a warning was raised, and 1
  // otherwise.
  return warning_flag_io == -1 ? -1 : 1;
}
