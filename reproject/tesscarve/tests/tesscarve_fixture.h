// tesscarve's test fixture: a large image of a linear field on a CDELT and
// PC-matrix WCS, multi-frame tables built from frame rows (double columns
// written with all their digits), the run of the program, and the
// independent prediction of a cut pixel (table SIP, both WCSs by libwcs).
#pragma once

#include <string>
#include <vector>

#include "support/common/wcstools.h"
#include "synth/fits_frames.h"
#include "synth/sip_fixture.h"
#include "synth/tarn_tables.h"
#include "synth/temp_dir.h"
#include "tests/support/run_program.h"

namespace tesscarve_test {

using skyweave::synth::FrameDescription;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;

// f = a + b x + c y at FITS pixel position (x, y) of the large image. The
// image holds f at pixel centres and the cut takes each pixel as flat, so a
// frame pixel's mean differs from f at its mapped centre by up to a tenth
// of a pixel times the slope, either way: the slopes are kept small against
// a, so that 2e-6 of a is that error with room; the mean difference over a
// frame shows a shift of a few hundredths of a pixel.
struct LinearField {
  double a = 1000.0, b = 0.006, c = 0.004;
  double at(double x, double y) const { return a + b * x + c * y; }
};

// The large image: nx x ny pixels of 1" at (150, 2), CDELT with a PC
// matrix turned by pc_degrees (no CROTA2 card).
FrameDescription large_image(long nx, long ny, double pc_degrees);

// Writes `frame`'s header with `pixels` (nx * ny * max(nz, 1)) to path.
void write_image(const std::string& path, const FrameDescription& frame,
                 const std::vector<double>& pixels);

// The field sampled at every pixel centre (one plane).
std::vector<double> field_pixels(const FrameDescription& frame, const LinearField& f);

// One row of the multi-frame table.
struct FrameRow {
  int image_id = 1;
  double crval1 = 150.0, crval2 = 2.0;
  double crpix1 = 20.5, crpix2 = 15.5;
  double cdelt1 = -0.000333333333333, cdelt2 = 0.000333333333333;
  double crota2 = 0.0;
  int naxis1 = 40, naxis2 = 30;
  std::string proj = "TAN";
};

// The frame's linear WCS (libwcs, CDELT / CROTA2 form).
skyweave::WcsPtr row_wcs(const FrameRow& row);

// A table of the rows with columns image_id (int), crval1 .. crota2
// (double, "%.15g"), naxis1, naxis2 (int) and proj_type (char), and the
// keyword lines given (e.g. "\\int N_Images = 2").
skyweave::synth::TarnTableSpec frame_table(const std::vector<FrameRow>& rows,
                                           const std::vector<std::string>& keyword_lines);

// "%.15g".
std::string digits(double v);

// The SIP keyword lines of `sip` (A_ORDER, B_ORDER and the non-zero
// coefficients) and the model as the prediction uses it.
std::vector<std::string> sip_keyword_lines(const skyweave::synth::SipModel& sip);

// The position in the large image [FITS px] of the centre of frame pixel
// (i, j) (0-based): through the table's SIP (when given), the frame's WCS
// and the large image's WCS.
void large_position(const FrameRow& row, const skyweave::synth::SipModel* sip,
                    const WorldCoor* large, int i, int j, double* lx, double* ly);

// The large image's value expected at frame pixel (i, j) (0-based): its
// centre through the table's SIP (when given), the frame's WCS and the
// large image's WCS. NaN unless the centre maps a pixel or more inside the large image.
double predicted(const FrameRow& row, const skyweave::synth::SipModel* sip, const WorldCoor* large,
                 const FrameDescription& large_frame, const LinearField& f, int i, int j);

// Runs tesscarve in dir with `args` (time limit 30 s).
ProgramResult carve(const TempDir& dir, const std::vector<std::string>& args);

// fitsverify -q reports no problem.
bool fitsverify_ok(const std::string& path);

}  // namespace tesscarve_test
