// Multi-frame tables for refgrid's tests, written as TARN text: a keyword
// line N_Images, a names row and a type row between bars, and one data row
// per frame.
#pragma once

#include <string>
#include <vector>

namespace skyweave::testing {

struct MultiFrameRow {
  int image_id = 1;
  double crval1 = 0.0, crval2 = 0.0;  // degrees
  double crpix1 = 512.5, crpix2 = 512.5;
  double crota2 = 0.0;                 // degrees
  double cdelt1 = -0.000336, cdelt2 = 0.000336;
  int naxis1 = 1024, naxis2 = 1024;
  std::string proj_type = "TAN";
  std::string coorsys = "J2000";
};

// A frame of naxis x naxis pixels centred on (ra, dec) [deg], reference
// pixel in its middle.
MultiFrameRow frame_at(int id, double ra, double dec, double crota2 = 0.0, int naxis = 1024,
                       double cdelt = 0.000336);

// The 12 column names of the multi-frame table, in table order.
std::vector<std::string> multi_frame_columns();

// The cells of a row as text, in column order.
std::vector<std::string> multi_frame_cells(const MultiFrameRow& row);

// Table text from raw names and cells; `n_images_line` is the whole keyword
// line (empty: none).
std::string tarn_table_text(const std::string& n_images_line,
                            const std::vector<std::string>& names,
                            const std::vector<std::vector<std::string>>& cells);

// A well-formed multi-frame table; n_images < 0 writes the row count.
std::string multi_frame_table(const std::vector<MultiFrameRow>& rows, int n_images = -1);

}  // namespace skyweave::testing
