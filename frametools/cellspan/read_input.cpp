// Reading the frame: its size, CD matrix, SIP distortion and linear WCS.
#include <cstdio>
#include <cstring>

#include "frametools/cellspan/cellspan.h"
#include "pixcore/fits_output_image.h"
#include "pixcore/status.h"
#include "pixcore/table_input.h"

namespace cellspan {

using pixcore::object;

namespace {

// The order fixes the layout of `cd` row by row: cd[0] is CD1_1, cd[1] CD1_2, cd[2] CD2_1 and
// cd[3] CD2_2, so the determinant is cd[0] * cd[3] - cd[1] * cd[2].
char const* const kCdNames[4] = {"CD1_1", "CD1_2", "CD2_1", "CD2_2"};
char const* const kDistortionSuffix = "-SIP";

// True when all four CD elements were read; each read has its own status.
bool read_cd_matrix(pixcore::FitsInputImage& frame, double* cd) {
  bool all = true;
  for (int k = 0; k < 4; ++k) {
    int status = 0;
    frame.ReadKey(kCdNames[k], &cd[k], TDOUBLE, &status);
    all = all && status == 0;
  }
  return all;
}

// The axis type without the distortion suffix: the maps carry no
// coefficients, so they must not claim a distortion.
std::string without_distortion_suffix(const char* ctype) {
  std::string text(ctype);
  const size_t n = std::strlen(kDistortionSuffix);
  // "RA---TAN-SIP" has 12 characters, so the last 4 are compared from position 8 and "RA---TAN"
  // remains. A text that is no longer than the suffix is kept whole.
  if (text.size() > n && text.compare(text.size() - n, n, kDistortionSuffix) == 0) {
    text.resize(text.size() - n);
  }
  return text;
}

void read_linear_wcs(pixcore::FitsInputImage& frame, LinearWcs* wcs) {
  for (int axis = 0; axis < 2; ++axis) {
    const std::string n = std::to_string(axis + 1);
    char text[FLEN_VALUE] = {0}, comment[FLEN_COMMENT] = {0};
    // Starts again at 0 for each axis, so a key missing on axis 1 does not mark axis 2 as missing.
    int status = 0;
    frame.ReadKey(("CTYPE" + n).c_str(), text, TSTRING, comment, &status);
    wcs->have_ctype[axis] = status == 0;
    wcs->ctype[axis] = without_distortion_suffix(text);
    wcs->ctype_comment[axis] = comment;
    // Emptied so that a CRVAL read that sets no comment does not pass on the one of CTYPE.
    comment[0] = '\0';
    frame.ReadKey(("CRVAL" + n).c_str(), &wcs->crval[axis], TDOUBLE, comment, &status);
    wcs->have_crval[axis] = status == 0;
    wcs->crval_comment[axis] = comment;
  }
}

}  // namespace

// Returns 1 when everything was read, 0 when CD elements or coefficients are missing, and -1 when
// the coefficients can't be read. `wcs` is filled only on 1.
int Read_Input(pixcore::FitsInputImage& frame, pixcore::FitsOutputImage& area,
               pixcore::FitsOutputImage& relative, DistCoeff* coeff, double* cd, LinearWcs* wcs) {
  frame.Open("r");
  frame.ReadImage();
  area.Allocate(frame.getX(), frame.getY());
  relative.Allocate(frame.getX(), frame.getY());
  // Checked before the distortion, so a frame that lacks both is reported for its CD matrix.
  if (!read_cd_matrix(frame, cd)) {
    object::Stat.PrintErrorMessage(
        &frame, "Need 4 elements of the CD matrix in the header of the input file", code::kMissing);
    return 0;
  }
  const int result = initdata_byfile(frame.fptr, coeff);
  if (result == 0) {
    object::Stat.PrintErrorMessage(&frame, "The input image header has no distortion coefficients",
                                   code::kMissing);
  } else if (result == -1) {
    object::Stat.PrintErrorMessage(
        &frame, "Couldn't read the distortion coefficients in the input image header",
        code::kUnreadable);
  }
  if (result != 1) return result;
  read_linear_wcs(frame, wcs);
  return result;
}

// Chosen by the type of the first argument. It leaves the maps, coefficients and WCS untouched.
int Read_Input(pixcore::TableInputList& table, pixcore::FitsOutputImage&, pixcore::FitsOutputImage&,
               DistCoeff*, double*, LinearWcs*) {
  object::Stat.PrintErrorMessage(&table, "Sorry, table input is not implemented yet",
                                 code::kNotImplemented);
  return -1;
}

}  // namespace cellspan
