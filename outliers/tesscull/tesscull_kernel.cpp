/*
 * Turns the values that overlapping frames have at a pixel into a centre and a spread, and each
 * frame's distance from that centre into a deviation in units of the spread. tesscull_judge_tile
 * rebuilds row_parts for each row before gather and judge, which both loop over it. gather fills
 * the stack and the uncertainty floor, the statistics reduce them, and judge writes the deviations
 * and counts. In box mode the box values are carried along the row, so columns must run upwards
 * from col0 without a gap.
 */
#include "outliers/tesscull/tesscull_kernel.h"

#include <cmath>

#include "outliers/tesscull/tesscull_box.h"

namespace {

// The stack at tile pixel (x, y), in list order, and the uncertainty floor.
int gather(const TesscullTile& ts, int x, bool use_unc, int y, std::vector<double>* stack,
           double* floor) {
  // The stack is written by index and not grown here, so the caller must have sized it for as many
  // values as row_parts has entries.
  int n = 0;
  *floor = kNoUncertaintyFloor;
  for (int i : ts.row_parts) {
    const TesscullPart& part = ts.parts[static_cast<std::size_t>(i)];
    if (x < part.tile_col0 || x > part.tile_col1) continue;
    const std::size_t at = tesscull_part_index(part, x, y);
    const float v = part.values[at];
    if (std::isnan(v)) continue;
    if (use_unc) {
      const float u = part.uncs[at];
      if (std::isnan(u)) continue;
      if (u < *floor) *floor = u;
    }
    (*stack)[static_cast<std::size_t>(n++)] = v;
  }
  return n;
}

// Every covering frame's deviation at (x, y): 0 inside the thresholds; in
// box mode the deviation wherever the value is valid.
void judge(TesscullTile* ts, int x, int y, double centre, double spread,
           TesscullRun* run) {
  for (int i : ts->row_parts) {
    TesscullPart& part = ts->parts[static_cast<std::size_t>(i)];
    if (x < part.tile_col0 || x > part.tile_col1) continue;
    const std::size_t at = tesscull_part_index(part, x, y);
    const double v = part.values[at];
    if (std::isnan(v)) continue;
    // The limits themselves are inside: with centre 10, spread 2 and top 3 the upper limit is 16,
    // so 16 stores 0 while 17 stores 3.5 and is counted.
    const bool outlier = run->box || v > centre + run->settings.top * spread ||
                         v < centre - run->settings.bottom * spread;
    if (!outlier) {
      part.deviations[at] = 0.0f;
      continue;
    }
    part.deviations[at] = static_cast<float>((v - centre) / spread);
    ++run->counts[static_cast<std::size_t>(ts->frames[static_cast<std::size_t>(i)])];
  }
}

}  // namespace

bool tesscull_judge_tile(TesscullTile* ts, TesscullRun* run, ModuleStatus* s) {
  const bool use_unc = run->ctx.use_unc;
  for (int y = ts->row0; y <= ts->row1; ++y) {
    ts->row_parts.clear();
    for (std::size_t i = 0; i < ts->parts.size(); ++i) {
      const TesscullPart& part = ts->parts[i];
      if (y >= part.tile_row0 && y <= part.tile_row1) ts->row_parts.push_back(static_cast<int>(i));
    }
    for (int x = ts->col0; x <= ts->col1; ++x) {
      const int n = gather(*ts, x, use_unc, y, &run->stack, &run->ctx.unc_floor);
      double centre = 0.0, spread = 0.0;
      if (run->box) {
        if (x == ts->col0) {
          tesscull_box_start(*ts, x, y, run);
        } else {
          tesscull_box_step(*ts, x, y, run);
        }
        const int m = static_cast<int>(run->box_values.size());
        if (m < 3) continue;
        GetBoxStatsSorted(run->ctx, s, run->stack.data(), n, run->box_values.data(), m, &centre,
                          &spread, &run->scratch);
        if (s->code == -1) {  // too small a stack: not an error, the pixel is skipped
          s->code = 0;
          continue;
        }
      } else {
        // With min_pix_num 4, a stack of 3 is skipped without uncertainties but judged with them;
        // a stack of 2 is skipped either way.
        if (n < 3 || (n < run->settings.min_pix_num && !use_unc)) continue;
        GetPixStats(run->settings, run->ctx, s, run->stack.data(), n, &centre, &spread,
                    &run->scratch);
      }
      if (module_inherits_failure(s)) return false;
      // judge divides by the spread, so a stack without one is left unjudged and its deviations
      // stay NaN.
      if (spread == 0.0) continue;
      judge(ts, x, y, centre, spread, run);
    }
  }
  return true;
}

