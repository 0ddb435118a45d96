// Run parameters and frame records of refgrid, the program that derives the
// grid reference frame (GRF) of a mosaic from its multi-frame table.
#pragma once

#include <string>
#include <vector>

// Unset markers: a parameter keeps its marker until the command line, the
// namelist or the defaults give it a value.
constexpr const char* kRefgridUnsetName = "NONE";    // file names (first 4 characters)
constexpr const char* kRefgridUnsetText = "   ";     // projection, coordinate system
constexpr double kRefgridUnsetReal = -99999.9;
constexpr int kRefgridUnsetInt = -9;

constexpr const char* kRefgridVersion = "1.4";
constexpr int kRefgridWarningStatus = 32;
constexpr int kRefgridFailureStatus = 64;

// Fixed rotation of the grid (option -T, namelist key CROTA2).
struct FixedRotation {
  int given = 0;       // 1 when the rotation is fixed
  double value = 0.0;  // degrees, used when mean == 0
  int mean = 0;        // 1: the mean of the frames' crota2 values
};

struct RefgridParams {
  std::string input_table = kRefgridUnsetName;   // multi-frame table
  std::string namelist = kRefgridUnsetName;      // namelist file
  std::string output_grf = kRefgridUnsetName;    // GRF table written
  double delta_theta_min = kRefgridUnsetReal;    // rotation threshold [rad]
  double delta_max_crpix = kRefgridUnsetReal;    // reference-pixel threshold [px]
  int max_iterations = kRefgridUnsetInt;
  double edge_padding = kRefgridUnsetReal;       // [arcsec]
  std::string projection = kRefgridUnsetText;
  std::string coord_system = kRefgridUnsetText;
  int equinox = kRefgridUnsetInt;
  FixedRotation crota2;
  int verbose = 0;         // 0, 1 (major steps) or 2 (details)
  int nl_print = 0;        // 1: echo the namelist file
  int warning_status = 0;  // 0 or 32
};

// One row of the multi-frame table: the world-coordinate values of a frame.
struct FrameRecord {
  int image_id = 0;
  double crval1 = 0.0, crval2 = 0.0;  // degrees, in the frame's own system
  double crpix1 = 0.0, crpix2 = 0.0;  // FITS pixel convention
  double crota2 = 0.0;                // degrees
  double cdelt1 = 0.0, cdelt2 = 0.0;  // degrees per pixel
  int naxis1 = 0, naxis2 = 0;
  std::string proj_type;  // first 3 characters of the cell
  std::string coorsys;    // first 8 characters of the cell
};

using FrameList = std::vector<FrameRecord>;

// True while a file-name parameter still holds its unset marker.
inline bool refgrid_name_unset(const std::string& name) {
  return name.compare(0, 4, kRefgridUnsetName) == 0;
}
