/*
 * Builds multi-frame tables as text: a row of values becomes a row of strings, and tarn_table_text
 * lays out header and rows at a common column width. multi_frame_table joins these steps for the
 * usual case, while a test that wants a faulty table alters names or cells and calls
 * tarn_table_text itself. Names and cells are paired by position only, so multi_frame_columns and
 * multi_frame_cells must keep the same order.
 */
#include "frames/refgrid/tests/multi_frame_fixture.h"

#include <cstdio>

namespace skyweave::testing {

namespace {

// Holds a 12-digit real with sign and two-digit exponent, such as -1.23456789012e-05, which is
// exactly 18 characters.
constexpr std::size_t kWidth = 18;

std::string pad(const std::string& s) {
  // Longer text is not cut; it pushes the rest of its row out of line with the bars.
  return s.size() >= kWidth ? s : s + std::string(kWidth - s.size(), ' ');
}

std::string real(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.12g", v);
  return text;
}

}  // namespace

MultiFrameRow frame_at(int id, double ra, double dec, double crota2, int naxis, double cdelt) {
  MultiFrameRow r;
  r.image_id = id;
  r.crval1 = ra;
  r.crval2 = dec;
  r.crota2 = crota2;
  r.naxis1 = r.naxis2 = naxis;
  // Pixel centres lie at whole numbers counted from 1, so the middle of 1024 pixels is 512.5.
  r.crpix1 = r.crpix2 = naxis / 2.0 + 0.5;
  r.cdelt1 = -cdelt;
  r.cdelt2 = cdelt;
  return r;
}

std::vector<std::string> multi_frame_columns() {
  return {"image_id", "crval1", "crval2", "crpix1", "crpix2", "crota2",
          "cdelt1",   "cdelt2", "naxis1", "naxis2", "proj_type", "coorsys"};
}

std::vector<std::string> multi_frame_cells(const MultiFrameRow& r) {
  return {std::to_string(r.image_id), real(r.crval1), real(r.crval2), real(r.crpix1),
          real(r.crpix2), real(r.crota2), real(r.cdelt1), real(r.cdelt2),
          std::to_string(r.naxis1), std::to_string(r.naxis2), r.proj_type, r.coorsys};
}

std::string tarn_table_text(const std::string& n_images_line,
                            const std::vector<std::string>& names,
                            const std::vector<std::vector<std::string>>& cells) {
  std::string text = n_images_line.empty() ? "" : n_images_line + "\n";
  std::string names_row = "|", types_row = "|";
  for (const std::string& n : names) {
    names_row += pad(n) + "|";
    // Types go by exact name, and an unknown name gets "d"; a renamed text column is therefore
    // declared as a real.
    const bool is_text = n == "proj_type" || n == "coorsys";
    const bool is_int = n == "image_id" || n == "naxis1" || n == "naxis2";
    types_row += pad(is_text ? "c" : is_int ? "i" : "d") + "|";
  }
  text += names_row + "\n" + types_row + "\n";
  for (const std::vector<std::string>& row : cells) {
    // The leading blank falls under the first bar and the blank after each cell under the next
    // one.
    std::string line = " ";
    for (const std::string& c : row) line += pad(c) + " ";
    text += line + "\n";
  }
  return text;
}

std::string multi_frame_table(const std::vector<MultiFrameRow>& rows, int n_images) {
  std::vector<std::vector<std::string>> cells;
  for (const MultiFrameRow& r : rows) cells.push_back(multi_frame_cells(r));
  // A count that disagrees with the rows is written as given, which lets tests produce a wrong
  // N_Images.
  const int n = n_images < 0 ? static_cast<int>(rows.size()) : n_images;
  return tarn_table_text("\\int N_Images = " + std::to_string(n), multi_frame_columns(), cells);
}

}  // namespace skyweave::testing
