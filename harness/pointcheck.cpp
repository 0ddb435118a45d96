// pointcheck's measurement.
#include "harness/pointcheck.h"

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "support/common/module_status.h"
#include "support/common/wcstools.h"
#include "support/geometry/frame_header.h"
#include "support/table/tarn.h"
#include "synth/text_files.h"

namespace {

// This is the number of grid points per axis, so a frame gives 17 x 17 = 289 points. The spacing
// divides by kGrid - 1 and the final mean by kGrid squared, so it must stay above 1.
constexpr int kGrid = 17;

struct TruePointing {
  double crval1 = 0.0, crval2 = 0.0;
  std::array<double, 4> cd{};
};

// Rows keep the table's order, because pointing_errors pairs them with the frame list by index
// alone. Column numbers are looked up once and reused for every row, and the handle is closed
// before the throw for a bad row as well as on success.
std::vector<TruePointing> read_truth(const std::string& path) {
  TblFileInfo* info = nullptr;
  const int h = tbl_open(path.c_str(), &info);
  if (h < 0) throw std::runtime_error("cannot read " + path);
  int rows = 0;
  tbl_numcheck(h, &rows);
  const char* names[6] = {"crval1", "crval2", "cd1_1", "cd1_2", "cd2_1", "cd2_2"};
  int columns[6];
  for (int c = 0; c < 6; ++c) columns[c] = tbl_column(h, names[c]);
  std::vector<TruePointing> truth(static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    TruePointing& t = truth[static_cast<std::size_t>(r)];
    // This array runs parallel to `names`: entry c receives column c, so the two lists must change
    // together. The CD matrix is therefore stored row by row.
    double* values[6] = {&t.crval1, &t.crval2, &t.cd[0], &t.cd[1], &t.cd[2], &t.cd[3]};
    for (int c = 0; c < 6; ++c) {
      if (tbl_colval(h, r, columns[c], 1, values[c]) != 0) {
        tbl_close(h);
        throw std::runtime_error("cannot read row " + std::to_string(r + 1) + " of " + path);
      }
    }
  }
  tbl_close(h);
  return truth;
}

// Image size and reference pixel come from the frame's own header, so only CRVAL and CD can make
// the two solutions differ. The result may be null, and the caller tests it.
skyweave::WcsPtr true_wcs(const WorldCoor& frame, const TruePointing& t) {
  // wcskinit takes non-const pointers, hence these local arrays and the copy of the CD matrix. As
  // a CD matrix is given, the zero pixel scales and rotation in the call play no part.
  char ctype1[] = "RA---TAN", ctype2[] = "DEC--TAN";
  double cd[4] = {t.cd[0], t.cd[1], t.cd[2], t.cd[3]};
  return skyweave::WcsPtr(wcskinit(static_cast<int>(frame.nxpix), static_cast<int>(frame.nypix),
                                   ctype1, ctype2, frame.xrefpix, frame.yrefpix, t.crval1, t.crval2,
                                   cd, 0.0, 0.0, 0.0, 2000, 2000.0));
}

// The sum of the squared distances [arcsec^2] between the two records' sky
// positions of the grid points.
double grid_square_sum(WorldCoor* header, WorldCoor* truth) {
  double sum = 0.0;
  for (int j = 0; j < kGrid; ++j) {
    for (int i = 0; i < kGrid; ++i) {
      // Index 0 gives pixel 1 and index 16 the last pixel: with 1001 pixels, i = 1 lands on 1 +
      // 1000 / 16 = 63.5. The double factor comes first, so no integer division occurs.
      const double x = 1.0 + (header->nxpix - 1.0) * i / (kGrid - 1);
      const double y = 1.0 + (header->nypix - 1.0) * j / (kGrid - 1);
      double ra1 = 0, dec1 = 0, ra2 = 0, dec2 = 0;
      pix2wcs(header, x, y, &ra1, &dec1);
      pix2wcs(truth, x, y, &ra2, &dec2);
      // wcsdist returns degrees, hence the factor 3600.
      const double d = 3600.0 * wcsdist(ra1, dec1, ra2, dec2);
      sum += d * d;
    }
  }
  return sum;
}

skyweave::WcsPtr header_wcs(const std::string& header, const std::string& path) {
  skyweave::WcsPtr wcs = geom_frame_wcs(header);
  if (!wcs) throw std::runtime_error("no world coordinates in " + path);
  return wcs;
}

}  // namespace

PointingErrors pointing_errors(const std::string& frame_list, const std::string& truth_table) {
  const std::vector<std::string> frames = skyweave::synth::read_list_file(frame_list);
  const std::vector<TruePointing> truth = read_truth(truth_table);
  // An empty list is refused too, since the rms below divides by the number of points.
  if (frames.empty() || frames.size() != truth.size()) {
    throw std::runtime_error(frame_list + " and " + truth_table + " differ in their frames");
  }
  PointingErrors e;
  double before = 0.0, after = 0.0;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    std::string header;
    if (geom_header_text(frames[k].c_str(), &header) != 0) {
      throw std::runtime_error("cannot read the header of " + frames[k]);
    }
    // The stated solution is taken before the header text is edited below. The true one is built
    // from it once and serves both sums, so before and after are measured against the same
    // reference.
    const skyweave::WcsPtr stated = header_wcs(header, frames[k]);
    const skyweave::WcsPtr real = true_wcs(*stated, truth[k]);
    if (!real) throw std::runtime_error("no true world coordinates for " + frames[k]);
    before += grid_square_sum(stated.get(), real.get());
    ModuleStatus status;
    // The copy shows whether the call changed anything: a frame can succeed with its header
    // untouched, and then adds the same sum to both totals without counting as refined.
    const std::string stated_header = header;
    if (!geom_redefine_pointing(&header, frames[k].c_str(), &status)) {
      throw std::runtime_error("cannot apply the refined pointing of " + frames[k]);
    }
    if (header != stated_header) ++e.refined;
    after += grid_square_sum(header_wcs(header, frames[k]).get(), real.get());
  }
  e.frames = static_cast<int>(frames.size());
  const double points = static_cast<double>(kGrid * kGrid) * e.frames;
  e.before_arcsec = std::sqrt(before / points);
  e.after_arcsec = std::sqrt(after / points);
  return e;
}

// The first line whose whole first word equals `name` and whose second word reads as a number
// wins. A matching name followed by text that is not a number is passed over and the search goes
// on.
double qa_value(const std::string& qa_file, const std::string& name) {
  std::ifstream in(qa_file);
  if (!in) throw std::runtime_error("cannot read " + qa_file);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string first;
    double value = 0.0;
    if (words >> first && first == name && words >> value) return value;
  }
  throw std::runtime_error(qa_file + " has no " + name);
}
