// Point-source lists for the band merger's tests and benchmarks: ORLIX
// lists in the form the suite's road to them writes (starfit's table moved
// onto one GRF by skyflatten: Global_X, Delta_X, Global_Y, Delta_Y and
// Delta_XY, the cross term the signed square root of the covariance), and
// QUARN survey lists with their position files.
#pragma once

#include <string>
#include <vector>

#include "synth/tarn_tables.h"
#include "synth/temp_dir.h"

namespace skyweave::synth {

struct OrlixSource {
  OrlixSource() = default;
  OrlixSource(int id, double x_, double y_) : srcid(id), x(x_), y(y_) {}
  int srcid = 1;
  double x = 0.0, y = 0.0;              // pixels of the GRF
  double delta_x = 0.1, delta_y = 0.1;  // uncertainties [px]
  double delta_xy = 0.0;                // signed square root of the covariance [px]
  double flux = 100.0, delta_flux = 1.0;
  std::vector<std::string> optional;  // cells of the optional columns, in order
};

// delta_xy_of: the Delta_XY cell of a covariance c: sign(c) sqrt(|c|).
double delta_xy_of(double covariance);

struct OrlixListSpec {
  std::string instrument = "KORU";
  int channel = 1;
  double cdelt1 = -1.0 / 3600.0, cdelt2 = 1.0 / 3600.0;  // degrees per pixel
  int naxis1 = 1000, naxis2 = 1000;
  int n_apertures = 0;  // aperture1.. and bad_pix1.. columns, cells 0
  int total = -1;       // Total_PS_Number; -1: the number of sources
  std::vector<OrlixSource> sources;
  std::vector<TarnColumnSpec> optional;  // optional columns after the fixed ones
  std::vector<std::string> omit;         // keywords or columns left out, by name
  // Keyword lines replacing the one of that name ("CDELT2" -> a line).
  TarnKeywordLines replace;
};

// The table of a list; cells are written with 17 significant digits, so
// every value reads back exactly.
TarnTableSpec orlix_list_table(const OrlixListSpec& spec);
std::string write_orlix_list(const TempDir& dir, const std::string& name,
                             const OrlixListSpec& spec);

// A QUARN source: its columns by position (IDNum, XScan, XPerr, YScan,
// YPerr, XYPerr, then the others 0 or blank).
struct QuarnSource {
  QuarnSource() = default;
  QuarnSource(int id_, double xscan_ = 128.5, double yscan_ = 128.5)
      : id(id_), xscan(xscan_), yscan(yscan_) {}
  int id = 1;
  double xscan = 128.5, xperr = 0.1, yscan = 128.5, yperr = 0.1, xyperr = 0.0;
};

struct QuarnFrame {
  double dx = 0.0, dy = 0.0, dtheta = 0.0, wpx = 1.0, wpy = 1.0;
};

// Writes the list `name` (which ends in "ps.mc") with its 27 columns (or
// the first `columns`), and its position file (the name's "ps.mc" as
// "fpos") with the frame keywords. Returns the list's path.
std::string write_quarn_list(const TempDir& dir, const std::string& name,
                             const std::vector<QuarnSource>& sources, const QuarnFrame& frame,
                             int columns = 27);

}  // namespace skyweave::synth
