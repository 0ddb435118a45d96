// The tangent-shift table: the solved twist and shifts of every input image
// in the reference plane.
#include <cstdio>
#include <ctime>
#include <string>

#include "pointing/aimtune/aimtune_codes.h"
#include "pointing/aimtune/aimtune_solution.h"
#include "support/common/local_date.h"
#include "support/output/output_stream.h"

namespace {

// Writes the solved twist, shifts, uncertainties and match counts as a text table, one row per
// input image. The writer opens the output, has the header written first, adds the rows and then
// commits. A failure to open or commit is printed and recorded in the status.
constexpr double kRadToDeg = 57.29577951308232;

void write_tangent_header(std::FILE* out, const AimtuneFiles& files) {
  std::fprintf(out, "\\character Cartesian_Tangent_Shifts_File\n");
  std::fprintf(out, "\\character From_Pointing_Refinement_Program = \"%s\", Version %5.2f\n",
               kAimtuneName, kAimtuneVersion);
  std::fprintf(out, "\\character Creation_Date_Time = %s\n", skyweave::local_date_text().c_str());
  std::fprintf(out, "\\character Input_Image_List = %s\n", files.image_list.c_str());
  // The reference is named by the fiducial frame table in absolute mode, and otherwise by the
  // image that served as reference.
  if (aimtune_absolute_mode(files)) {
    std::fprintf(out,
                 "\\character Reference_Image (shifts are measured in) = image defined by "
                 "fiducial frame table (%s)\n",
                 files.grf_table.c_str());
  } else {
    std::fprintf(out, "\\character Reference_Image (shifts are measured in) = %s\n",
                 files.reference_image_used.c_str());
  }
  // Names, types and units share one set of bar positions, and the row format below is spaced to
  // match, so change them together. A covariance such as 1.234567e-05 takes 12 characters inside
  // the 15 of CovXY.
  std::fprintf(out,
               "|Img |Theta     |XT        |YT       |Err_Theta |ErrXT     |ErrYT      "
               "|CovXY          |NASTROM |\n");
  std::fprintf(out,
               "|int |real      |real      |real     |real      |real      |real       "
               "|real           |int     |\n");
  std::fprintf(out,
               "|null|degree    |pixel     |pixel    |degree    |pixel     |pixel      "
               "|pixel          |null    |\n");
}

}  // namespace

// The output name without its leading "!".
std::string aimtune_output_name(const std::string& slot) {
  // Strips one mark only: "!shifts.tbl" becomes "shifts.tbl", and a name without the mark is
  // returned as it is. The empty test protects slot[0].
  return !slot.empty() && slot[0] == '!' ? slot.substr(1) : slot;
}

void aimtune_write_tangent_table(const AimtuneFiles& files, const AimtuneSolution& s,
                                 const AimtuneMatch& match, int inputs, AimtuneStatus* status) {
  skyweave::OutputStream out;
  std::string error;
  if (!out.open(aimtune_output_name(files.tangent_table), &error)) {
    std::printf("aimtune_write_tangent_table: %s\n", error.c_str());
    status->code = (aimtune_code::kOutputTables << 16) | 0x46;
    return;
  }
  write_tangent_header(out.get(), files);
  // The caller must keep inputs within the length of the solution arrays and nastrom. Only theta
  // and its error are converted from radians.
  for (std::size_t i = 0; i < static_cast<std::size_t>(inputs); ++i) {
    std::fprintf(out.get(), "%4zu %10.6f %10.6f %10.6f %10.6f %10.6f %10.6f   %10.6e    %3d\n",
                 i + 1, s.theta[i] * kRadToDeg, s.x_shift[i], s.y_shift[i],
                 s.err_theta[i] * kRadToDeg, s.err_x_shift[i], s.err_y_shift[i], s.cov_xy[i],
                 match.nastrom[i]);
  }
  // Output can still fail at this point, after all rows were formatted, so it sets the same code
  // as a failed open.
  if (!out.commit(&error)) {
    std::printf("aimtune_write_tangent_table: %s\n", error.c_str());
    status->code = (aimtune_code::kOutputTables << 16) | 0x46;
  }
}
