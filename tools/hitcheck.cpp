/*
 * Counts how many listed hits show up in per-frame deviation images. The hit table and the image
 * list are read whole; then each hit's frame number picks an image by its line in the list, and
 * the single pixel under the hit's sky position is read from that file. The tallies narrow in
 * order: listed, on an image, then above the limit or below zero. An unreadable file ends the
 * count with an exception.
 */
#include "tools/hitcheck.h"

#include <fitsio.h>

#include <cmath>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "support/common/fits_file.h"
#include "support/common/wcstools.h"
#include "support/table/tarn.h"

namespace {

struct Hit {
  int frame = 0;  // from 1
  double ra = 0.0, dec = 0.0;
};

std::vector<Hit> read_hits(const std::string& path) {
  TblFileInfo* info = nullptr;
  const int h = tbl_open(path.c_str(), &info);
  if (h < 0) throw std::runtime_error("cannot read " + path);
  int rows = 0;
  tbl_numcheck(h, &rows);
  const int cf = tbl_column(h, "frame"), cr = tbl_column(h, "ra"), cd = tbl_column(h, "dec");
  std::vector<Hit> hits;
  for (int r = 0; r < rows; ++r) {
    Hit hit;
    // Type code 2 goes with the int field and 1 with the doubles; code and pointer must change
    // together.
    if (tbl_colval(h, r, cf, 2, &hit.frame) != 0 || tbl_colval(h, r, cr, 1, &hit.ra) != 0 ||
        tbl_colval(h, r, cd, 1, &hit.dec) != 0) {
      tbl_close(h);
      throw std::runtime_error("cannot read row " + std::to_string(r + 1) + " of " + path);
    }
    hits.push_back(hit);
  }
  tbl_close(h);
  return hits;
}

std::vector<std::string> read_names(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<std::string> names;
  // Empty lines are kept, so that line n of the list stays the image of frame n.
  for (std::string line; std::getline(in, line);) names.push_back(line);
  return names;
}

// The deviation at (ra, dec) of one image; NaN off the image.
double deviation_at(const std::string& path, double ra, double dec, bool* on_image) {
  skyweave::FitsFile f;
  int st = 0;
  char* header = nullptr;
  int cards = 0;
  if (fits_open_file(f.out(), path.c_str(), READONLY, &st) != 0 ||
      fits_hdr2str(f.get(), 0, nullptr, 0, &header, &cards, &st) != 0) {
    throw std::runtime_error("cannot read " + path);
  }
  skyweave::WcsPtr wcs(wcsinit(header));
  int nx = 0, ny = 0;
  // CFITSIO reads do nothing once st is positive, so the one check below covers both keys.
  fits_read_key(f.get(), TINT, "NAXIS1", &nx, nullptr, &st);
  fits_read_key(f.get(), TINT, "NAXIS2", &ny, nullptr, &st);
  fits_free_memory(header, &st);
  if (!wcs || st != 0) throw std::runtime_error("no world coordinates in " + path);
  double x = 0, y = 0;
  int off = 0;
  wcs2pix(wcs.get(), ra, dec, &x, &y, &off);
  // FITS pixel centres lie at whole numbers, so x = 0.6 rounds to column 1, while x = 0.4 rounds
  // to 0 and is off the image.
  const long ix = std::lround(x), iy = std::lround(y);  // FITS pixel holding the position
  *on_image = off == 0 && ix >= 1 && iy >= 1 && ix <= nx && iy <= ny;
  if (!*on_image) return std::nan("");
  long first[2] = {ix, iy};
  float value = 0.0f;
  fits_read_pix(f.get(), TFLOAT, first, 1, nullptr, &value, nullptr, &st);
  if (st != 0) throw std::runtime_error("cannot read the pixels of " + path);
  return value;
}

}  // namespace

HitCount count_found_hits(const std::string& hits_table, const std::string& deviation_list,
                          double limit) {
  const std::vector<Hit> hits = read_hits(hits_table);
  const std::vector<std::string> images = read_names(deviation_list);
  HitCount count;
  for (const Hit& h : hits) {
    ++count.hits;
    // Frames count from 1; a hit whose frame is outside the list adds to hits only.
    if (h.frame < 1 || h.frame > static_cast<int>(images.size())) continue;
    bool on_image = false;
    const double d = deviation_at(images[static_cast<std::size_t>(h.frame - 1)], h.ra, h.dec,
                                  &on_image);
    if (!on_image) continue;
    ++count.imaged;
    // A NaN pixel fails both comparisons and stays counted in imaged alone.
    if (d > limit) ++count.found;
    if (d < 0) ++count.negated;
  }
  return count;
}
