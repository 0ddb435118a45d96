// The corrected copy of the spectrum table.
#include <cstdio>
#include <new>
#include <vector>

#include "support/output/output_file.h"
#include "support/table/tarn.h"
#include "support/table/tbl_handle.h"
#include "utilities/slitadjust/slitadjust.h"

namespace {

// Input columns, in the order they are looked up.
struct SlitColumns {
  int order = -1, wavelength = -1, flux = -1, error = -1, bitflag = -1;
};

// The corrected values, one entry per input row.
struct SlitRows {
  std::vector<float> flux, error;
  std::vector<int> bitflag;
};

// Own columns of the output, appended after the input's kept columns.
struct SlitOutColumns {
  int flux = -1, error = -1, bitflag = -1;
};

int find_columns(int h, SlitColumns* c) {
  if (tio_getind(h, "order", &c->order) != 0) return 1;
  if (tio_getind(h, "wavelength", &c->wavelength) != 0) return 1;
  // Without a flux column there is nothing to correct: stop as for the others.
  if (tio_getind(h, "flux", &c->flux) != 0) return 1;
  if (tio_getind(h, "error", &c->error) != 0) return 1;
  if (tio_getind(h, "bit-flag", &c->bitflag) != 0) return 1;
  return 0;
}

// Step 5: the output's layout and its HISTORY keyword. Result 0 or 1.
int set_layout(int in, int out, const SlitColumns& c, const char* tunefile, SlitOutColumns* oc) {
  if (tbl_link(in, out) != 0) return 1;
  for (int col : {c.flux, c.error, c.bitflag})
    if (tbl_delcol(out, col) != 0) return 1;
  if (tbl_setcol(out, "flux", "real", "Jy", "", 1.0, 0.0, 18, 6, &oc->flux) != 0 ||
      tbl_setcol(out, "error", "real", "Jy", "", 1.0, 0.0, 18, 6, &oc->error) != 0 ||
      tbl_setcol(out, "bit-flag", "int", "", "", 1.0, 0.0, 10, 0, &oc->bitflag) != 0) {
    return 1;
  }
  char history[2 * kSlitNameSize];
  std::snprintf(history, sizeof history, "<<< extended source correction * %s >>>", tunefile);
  if (tbl_setkey(out, "HISTORY", "c", history) != 0) {
    std::printf("ERROR: HISTORY keyword cannot hold the tuning table name %s\n", tunefile);
    return 1;
  }
  return 0;
}

// Step 7: every row read and corrected. Result 0 or 1 (nothing stored then
// is written).
int correct_rows(int in, const SlitColumns& c, const SlitParams& p, const SlitTuning& tuning,
                 SlitRows* rows) {
  const int n = static_cast<int>(rows->flux.size());
  for (int r = 0; r < n; ++r) {
    int order = 0, bitflag = 0;
    double flux = 0.0, wavelength = 0.0, error = 0.0;
    tbl_colval(in, r, c.order, TBL_TYPE_INT, &order);  // required, but selects nothing
    const int s1 = tbl_colval(in, r, c.flux, TBL_TYPE_DOUBLE, &flux);
    const int s2 = tbl_colval(in, r, c.wavelength, TBL_TYPE_DOUBLE, &wavelength);
    const int s3 = tbl_colval(in, r, c.error, TBL_TYPE_DOUBLE, &error);
    const int s4 = tbl_colval(in, r, c.bitflag, TBL_TYPE_INT, &bitflag);
    if (s1 != TBL_OK || s2 != TBL_OK || s3 != TBL_OK || s4 != TBL_OK) {
      std::printf("ERROR: Trouble reading %s near data card %d\n", p.infile, r + 1);
      return 1;
    }
    const double factor = interpolate_correction(tuning, wavelength);
    if (factor < 0.0) return 1;
    rows->flux[r] = static_cast<float>(flux * factor);
    rows->error[r] = static_cast<float>(error * factor);
    rows->bitflag[r] = bitflag;
  }
  return 0;
}

// Step 8: the new columns' values, then the table. Result 0 or 1.
int write_rows(int out, const SlitOutColumns& oc, const SlitRows& rows) {
  const int n = static_cast<int>(rows.flux.size());
  if (tbl_setcolval_f(out, oc.flux, "r", n, rows.flux.data()) != 0 ||
      tbl_setcolval_f(out, oc.error, "r", n, rows.error.data()) != 0 ||
      tbl_setcolval_i(out, oc.bitflag, "i", n, rows.bitflag.data()) != 0) {
    return 1;
  }
  return tbl_write(out) == 0 ? 0 : 1;
}

// Step 6: arrays of the input's row count. Result 0 or kSlitNoMemory.
int size_rows(int in, SlitRows* rows) {
  int n = 0;
  tbl_numcheck(in, &n);
  try {
    rows->flux.assign(static_cast<std::size_t>(n), 0.0f);
    rows->error.assign(static_cast<std::size_t>(n), 0.0f);
    rows->bitflag.assign(static_cast<std::size_t>(n), 0);
  } catch (const std::bad_alloc&) {
    std::printf("Error in allocating memory for output table params\n");
    return kSlitNoMemory;
  }
  return 0;
}

}  // namespace

int do_update(const SlitParams& p, const SlitTuning& tuning) {
  if (p.verbosity > 1) std::printf("doing osk_tune %s -> %s ...\n", p.infile, p.outfile);
  TblFileInfo* info = nullptr;
  TblHandle in(tbl_open(p.infile, &info));
  if (in.get() < 0 || tbl_fileinfo(in.get(), &info) != 0) {
    std::printf("Cannot open table for reading: [%s]\n", p.infile);
    return kSlitOpenFailure;
  }
  // Recorded, so the writer refuses an output that is this file.
  skyweave::record_input_file(p.infile);
  SlitColumns c;
  if (find_columns(in.get(), &c) != 0) return 1;
  TblHandle out(tbl_openw(p.outfile));
  if (out.get() < 0 || tbl_fileinfo(out.get(), &info) != 0) {
    std::printf("Cannot open table for writing: [%s]\n", p.outfile);
    return kSlitOpenFailure;
  }
  SlitOutColumns oc;
  if (set_layout(in.get(), out.get(), c, p.tunefile, &oc) != 0) return 1;
  SlitRows rows;
  const int sized = size_rows(in.get(), &rows);
  if (sized != 0) return sized;
  if (correct_rows(in.get(), c, p, tuning, &rows) != 0) return 1;
  return write_rows(out.get(), oc, rows);
}
