// The GRF update of a spectral grid: the grid of slit-spectrum frames,
// whose axis 1 is the angle along the slit and axis 2 the wavelength. Its
// table holds the grid keywords, the slit centre and rotation (RA_SLT,
// DEC_SLT, ROT_SLT), the number of frames (INPUT_N) and one data row per
// frame whose column crval1 is that frame's reference value on axis 1.
//
// Under cubic convolution (method 4) the spectral method resamples axis 1
// itself, frame by frame, in a second pass; the grid of the run then keeps
// the table's sampling and only the written GRF_OUT table is rescaled.
//
// Pixel convention: FITS pixel coordinates (pixel k covers k - 0.5 ..
// k + 0.5); CRVAL, CDELT and rotation in degrees.
#pragma once

#include <vector>

#include "support/common/module_status.h"
#include "support/common/wcstools.h"
#include "support/geometry/grf_grid.h"
#include "support/geometry/grf_keywords.h"

// Axis types of every spectral grid, as regridded frames name them.
constexpr const char* kGrfSpectralCtype1 = "ANGLE";
constexpr const char* kGrfSpectralCtype2 = "WAVELEN";

// Message codes of the spectral table's rows (function GRF_UPDATE, 0x04).
constexpr int kGrfMsgTableRead = 0x03;       // rows cannot be counted or read
constexpr int kGrfMsgUnmatchedFiles = 0x04;  // INPUT_N or the rows do not fit the frames
constexpr int kGrfMsgWrongSize = 0x1A;       // a grid size below 1
constexpr int kGrfMsgWcsRef = 0x10;          // libwcs makes no record of the grid
constexpr int kGrfMsgMissingColumn = 0x1E;   // no crval1 column
constexpr int kGrfMsgMallocFailed = 0x71;

// What the run asks of a spectral grid.
struct GrfSpectralRequest {
  GrfRescale rescale;       // PSIZE_n, RATIO_n
  bool method4 = false;     // cubic convolution: the run's grid keeps the table's sampling
  int num_frames = 0;       // frames of the run, compared with INPUT_N and the rows
};

// The spectral grid as read and as used.
struct GrfSpectral {
  GrfKeywords kw;               // the table's values; PROJTYPE "SED", CTYPEs defaulted
  GrfGrid grid;                 // the grid of the run (the table's with method 4)
  GrfGrid out_grid;             // the grid written to GRF_OUT (always rescaled)
  std::vector<double> crval1;   // [deg] one per data row; row i belongs to frame i
};

// grf_spectral_update: the whole update of a spectral grid.
//   Given:    grf_in   the spectral GRF table
//             grf_out  the table to write the grid into; null or empty: none
//             request  pixel-size change, method 4 or not, number of frames
//             status   verbose: the input name, keyword count, pixel-size
//                      line, dump, row count and one line per row
//   Returned: *grf     the record of the run's grid (wcsxinit with projection
//                      "SED" and epoch 2000, then wcsreset with the grid's
//                      CRPIX, CRVAL, CDELT and CROTA2, no CD matrix); made
//                      before the rows are read and owned by the caller
//                      whatever the status; null when the step failed
//                      before it
//             *out     the table's values, the grids and the rows read (also
//                      on failure, as far as they were read)
//             status->code (function 0x04):
//               0x11  the table cannot be opened or read as a table
//                     (" read_grf_input table error: open ifile = %s\n"), or
//                     grf_out cannot be written
//               0x06  required keywords missing, RA_SLT, DEC_SLT, ROT_SLT
//                     included (one line each)
//               0x1A  a grid size below 1 or an unusable increment: the
//                     run's grid, and with method 4 also the rescaled one
//               0x10  libwcs makes no record
//               0x04  INPUT_N differs from num_frames, or the table has
//                     fewer rows than frames ("Unmatched number of files in
//                     input list and GRF\n", printed once); the step goes on
//                     and grf_out is still written
//               0x03  the rows cannot be counted ("Error in reading GRF
//                     table data rows\n") or a row cannot be read
//                     (" read_geom_input table error: Read Data\n")
//               0x1E  no crval1 column ("missing column 'crval1' in input GRF\n")
//               0x71  the rows cannot be held in memory
//             With 0x03, 0x1E or 0x71 grf_out is not written. With status 0,
//             out->crval1 has a value for every frame.
//   Returns at once when status->code is non-zero on entry.
void grf_spectral_update(const char* grf_in, const char* grf_out,
                         const GrfSpectralRequest& request, ModuleStatus* status,
                         skyweave::WcsPtr* grf, GrfSpectral* out);

// grf_sed_wcs: the record of a spectral grid, as it is made wherever the
// run needs one: wcsxinit(crval1, crval2, cdelt1, crpix1, crpix2, naxis1,
// naxis2, rot, equinox, epoch, "SED"), then wcsreset(crpix1, crpix2, crval1,
// crval2, cdelt1, cdelt2, rot, no CD matrix). [deg, FITS px]
//   Result: the record, owned by the caller, or null when libwcs makes none.
skyweave::WcsPtr grf_sed_wcs(double crval1, double crval2, double cdelt1, double cdelt2,
                             double crpix1, double crpix2, int naxis1, int naxis2, double rot,
                             int equinox, double epoch);

// grf_sed_second_pass: the grid of the spectral method's second pass, the
// grid of `grf` resampled along axis 1 only:
//   s = CDELT1, PSIZE_1 when psize1 is not 0, CDELT1 / RATIO_1 when ratio1
//       is not 1 (the ratio wins)
//   NAXIS1' = trunc(NAXIS1 CDELT1 / s + 0.5), CRPIX1' = (CRPIX1 - 0.5)
//   CDELT1 / s + 0.5; axis 2 as it is. NAXIS taken from the record truncated
//   to integers. Check the result with grf_grid_usable.
GrfGrid grf_sed_second_pass(const WorldCoor* grf, double psize1, double ratio1);
