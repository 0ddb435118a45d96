// Fixtures of the source-table conversion tests: a grid described once and
// written as a GRF table or as a FITS header (CDELT/CROTA2 or CD form),
// point-source tables in pixels or on the sky, and output tables read back.
#pragma once

#include <string>
#include <vector>

#include "synth/fits_frames.h"
#include "synth/temp_dir.h"

namespace srcconv_test {

// One grid, in full precision.
struct GridValues {
  double crval1 = 150.1, crval2 = 60.0;  // [deg]; a high Dec makes RA cos Dec matter
  double crpix1 = 100.5, crpix2 = 75.5;
  double crota2 = 30.0;                                  // [deg]
  double cdelt1 = -1.0 / 3600.0, cdelt2 = 1.0 / 3600.0;  // [deg/px]
  int naxis1 = 200, naxis2 = 150;
  std::string projtype = "TAN";
  bool write_projtype = true;
  std::vector<std::string> omit;  // keywords left out of the GRF table
};

// The GRF table text (refgrid's keywords, numbers with 17 significant digits).
std::string grf_table_text(const GridValues& g);
std::string write_grf_table(const skyweave::synth::TempDir& dir, const std::string& name,
                            const GridValues& g);

// The same grid as a FITS frame description (small float image).
skyweave::synth::FrameDescription grid_frame(const GridValues& g, skyweave::synth::LinearForm form);
std::string write_grid_frame(const skyweave::synth::TempDir& dir, const std::string& name,
                             const GridValues& g, skyweave::synth::LinearForm form);

// An independent record of the grid: the WCS library's own reading of the
// grid's FITS header (CDELT/CROTA2 form).
skyweave::WcsPtr grid_wcs(const GridValues& g);

// One source in pixels, with its ellipse (Delta_XY a signed square root).
struct PixelSource {
  int srcid = 0;
  double x = 0, y = 0;
  double dx = 0, dy = 0, dxy = 0;
};

// Column set of a pixel table.
struct PixelTableForm {
  bool srcid = true;
  bool uncertainties = true;
  bool delta_xy = true;  // false: Delta_X, Delta_Y only
  std::string x_name = "X", y_name = "Y";
  std::string position_type = "double";
};

std::string write_pixel_table(const skyweave::synth::TempDir& dir, const std::string& name,
                              const std::vector<PixelSource>& rows,
                              const PixelTableForm& form = PixelTableForm{});

// One source on the sky.
struct SkySource {
  int srcid = 0;
  double ra = 0, dec = 0;
  double dra = 0, ddec = 0, drad = 0;
};

std::string write_sky_table(const skyweave::synth::TempDir& dir, const std::string& name,
                            const std::vector<SkySource>& rows, bool srcid = true,
                            bool uncertainties = true);

// A table read back through the TARN reader.
struct TableData {
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> rows;  // cell texts, trimmed
  int column(const std::string& name) const;   // -1 when absent (exact name)
  int count(const std::string& name) const;    // columns of that name
  std::vector<std::string> texts(const std::string& name) const;
  std::vector<double> values(const std::string& name) const;
};

// Throws std::runtime_error when the table cannot be read.
TableData read_table(const std::string& path);

// Occurrences of `needle` in `text`.
int count_of(const std::string& text, const std::string& needle);

}  // namespace srcconv_test
