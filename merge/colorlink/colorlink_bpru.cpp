// The band-pair registration uncertainties (BPRU) table.
#include <cmath>
#include <cstdio>

#include "merge/colorlink/colorlink_cells.h"
#include "merge/colorlink/colorlink_input.h"
#include "merge/colorlink/colorlink_messages.h"
#include "support/table/tarn.h"
#include "support/table/tbl_handle.h"

namespace {

// Positions matter here: store_pair reads entry 1 as the second band and entries 2 to 4 as its
// three sigma values. The file may order its columns freely, since they are looked up by name.
const char* const kBpruColumns[5] = {"seed_index", "cand_index", "X_sigma", "Y_sigma", "XY_csd"};

// One row from its cells; 0 with the message printed when a cell or a band
// number is refused.
int store_pair(int h, int row, const int* cols, int seed, ColorlinkBpru* bpru) {
  int cand = 0;
  if (!colorlink_cell(h, row, cols[1], &cand))
    return colorlink_extraction_failed(kBpruColumns[1], row);
  double sigma[3];
  for (int k = 0; k < 3; ++k)
    if (!colorlink_cell(h, row, cols[k + 2], &sigma[k]))
      return colorlink_extraction_failed(kBpruColumns[k + 2], row);
  // A band outside 1..7 names no cell of the matrix.
  if (seed < 1 || seed > kColorlinkMaxBands || cand < 1 || cand > kColorlinkMaxBands) {
    std::printf(
        "\n* * * E R R O R:  Unexpected band no. in BPRU table: %d, %d (should be 1 to 7)\n", seed,
        cand);
    return 0;
  }
  // The first two values become variances. The third is squared with its sign kept, so -0.2 gives
  // -0.04, where a plain square would lose the sign. The cell is stored under both band orders, so
  // lookups need not sort the pair, and a later row for the same pair replaces it.
  const BpruCell cell{sigma[0] * sigma[0], sigma[1] * sigma[1], sigma[2] * std::fabs(sigma[2])};
  (*bpru)[seed - 1][cand - 1] = cell;
  (*bpru)[cand - 1][seed - 1] = cell;
  return 1;
}

}  // namespace

int read_reg_uncert_file(const std::string& fname, ColorlinkBpru* bpru) {
  if (verbose_mode > 0) std::printf("\nRead band-pair registration uncertainties file.\n");
  TblFileInfo* info = nullptr;
  const TblHandle table(tbl_open(fname.c_str(), &info));
  const int h = table.get();
  if (h < 0) {
    std::printf("\n* * * E R R O R:  Can't open file %s\n                  bpru_file = %d\n",
                fname.c_str(), h);
    return 0;
  }
  if (info->ncols != 5) {
    std::printf("\n* * * E R R O R:  Unexpected number of input (BPRU) table columns: %d\n",
                info->ncols);
    return 0;
  }
  int cols[5];
  for (int k = 0; k < 5; ++k)
    if ((cols[k] = colorlink_find_column(h, kBpruColumns[k])) < 0) return 0;
  int seed = 0;
  // The first row whose seed_index cannot be read ends the table, so a table without rows returns
  // 1 and leaves bpru as it was. When a row is refused, the rows before it stay stored.
  for (int row = 0; colorlink_cell(h, row, cols[0], &seed); ++row)
    if (store_pair(h, row, cols, seed, bpru) == 0) return 0;
  return 1;
}
