// cellspan: the sky area of every pixel of a distorted frame, from its SIP
// distortion and CD matrix, as a map in arcsec^2, and the map relative to
// the area of the undistorted pixel.
#pragma once

#include <fitsio.h>

#include <string>

#include "libsrc/distort/distort.h"
#include "pixcore/error_codes.h"

namespace pixcore {
class FitsInputImage;
class FitsOutputImage;
class TableInputList;
class ToolUsage;
}  // namespace pixcore

namespace cellspan {

namespace code {
inline constexpr int kMissing = pixcore::fn::MASK_OVERLAY | pixcore::msg::VALUE_MISSING;
inline constexpr int kUnreadable = pixcore::fn::MASK_OVERLAY | pixcore::msg::UNKNOWN_DATA_TYPE;
inline constexpr int kNotImplemented =
    pixcore::fn::MASK_OVERLAY | pixcore::msg::FORMAT_NOT_IMPLEMENTED;
}  // namespace code

// Parameter descriptors {namelist key, option, FITS keyword}.
extern char const* kInput[];
extern char const* kInputTable[];
extern char const* kOutput[];
extern char const* kRelativeOutput[];
extern char const* kLog[];
extern char const* kAncillary[];

// Square arcseconds in a square degree.
inline constexpr double kArcsec2PerDeg2 = 3600.0 * 3600.0;

// What Parse_Input found to read.
enum InputKind { kNoInput = 0, kFrameInput = 1, kTableInput = 2 };

// The frame's linear WCS beside the CD matrix: the axis types without
// their distortion suffix and the reference values, each with its comment;
// a keyword the frame lacks is not written.
struct LinearWcs {
  std::string ctype[2];
  std::string ctype_comment[2];
  bool have_ctype[2] = {false, false};
  double crval[2] = {0.0, 0.0};
  std::string crval_comment[2];
  bool have_crval[2] = {false, false};
};

// The command-line table: the usage text and the options cellspan knows.
const pixcore::ToolUsage& usage_table();

// The names of the frame or table, the area map and the relative map; the
// frame and the table, and the relative map once named, become essential.
void Parse_Input(pixcore::FitsInputImage& frame, pixcore::TableInputList& table,
                 pixcore::FitsOutputImage& area, pixcore::FitsOutputImage& relative, int* kind);

// Reads the frame's size, its CD matrix (cd: CD1_1, CD1_2, CD2_1, CD2_2
// [deg/px]), its SIP distortion and its linear WCS, and sizes both maps.
// Returns 1; a frame without them ends the run (0x270040, 0x270051).
int Read_Input(pixcore::FitsInputImage& frame, pixcore::FitsOutputImage& area,
               pixcore::FitsOutputImage& relative, DistCoeff* coeff, double* cd, LinearWcs* wcs);
// Table input is not implemented: ends the run (0x270059).
int Read_Input(pixcore::TableInputList& table, pixcore::FitsOutputImage& area,
               pixcore::FitsOutputImage& relative, DistCoeff* coeff, double* cd, LinearWcs* wcs);

// The area map [arcsec^2]; returns 0.
int ComputeCellspan(pixcore::FitsOutputImage& area, const DistCoeff& coeff, const double* cd);
// The relative map: area / nominal pixel area. Returns 0; 1 when the
// nominal area is 0, the map then all 0.
int ComputeRelativeCellspan(pixcore::FitsOutputImage& area, pixcore::FitsOutputImage& relative,
                            const double* cd);

// Writes the area map and, when named, the relative map.
void Output(pixcore::FitsOutputImage& area, pixcore::FitsOutputImage& relative,
            const DistCoeff& coeff, const double* cd, const LinearWcs& wcs);

int cellspan_main(int argc, char** argv);

}  // namespace cellspan
