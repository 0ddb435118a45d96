/*
 * Places catalogue stars on the pixel grid of a reference frame, shifts each by a random offset,
 * ties it to a tile and formats the result as a text table. The readers supply the stars, the tile
 * boxes and the world coordinates that make_detections combines, and detection_table_text prints
 * the list it returns. Offsets come from one random stream used up in star order, so reordering
 * the stars changes them. A star without a tile is counted, not treated as an error.
 */
#include "synth/detection_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "support/common/module_status.h"
#include "support/geometry/grf_keywords.h"
#include "support/table/tarn.h"
#include "synth/seeded_random.h"
#include "synth/tarn_table.h"

std::vector<TruthStar> read_truth_list(const std::string& path) {
  const TarnTable t(path);
  const int id = t.column("id"), ra = t.column("ra"), dec = t.column("dec");
  std::vector<TruthStar> stars;
  for (int r = 0; r < t.rows(); ++r) {
    stars.push_back({t.value<int>(r, id), t.value<double>(r, ra), t.value<double>(r, dec)});
  }
  return stars;
}

std::vector<TileBox> read_tile_table(const std::string& path) {
  const TarnTable t(path);
  const int id = t.column("Tile_id"), nx = t.column("ImageX"), ny = t.column("ImageY");
  const int x0 = t.column("OffsetX"), y0 = t.column("OffsetY");
  std::vector<TileBox> tiles;
  for (int r = 0; r < t.rows(); ++r) {
    tiles.push_back({t.value<int>(r, id), t.value<int>(r, nx), t.value<int>(r, ny),
                     t.value<int>(r, x0), t.value<int>(r, y0)});
  }
  return tiles;
}

skyweave::WcsPtr read_grf_wcs(const std::string& path) {
  GrfKeywords kw;
  ModuleStatus status{};
  if (!grf_read_keywords(path.c_str(), false, &kw, &status)) {
    throw std::runtime_error("cannot read the GRF table " + path);
  }
  grf_default_ctypes(&kw);
  // libwcs' record from the bare values (the suite's GRF helper would print
  // the header it builds).
  std::string ctype1 = kw.ctype1, ctype2 = kw.ctype2;
  // The null matrix makes libwcs use CDELT and CROTA2. It takes the axis types as non-const char*,
  // hence the local strings.
  skyweave::WcsPtr wcs(wcskinit(kw.naxis1, kw.naxis2, ctype1.data(), ctype2.data(), kw.crpix1,
                                kw.crpix2, kw.crval1, kw.crval2, nullptr, kw.cdelt1, kw.cdelt2,
                                kw.crota2, kw.equinox, 2000.0));
  if (!wcs) throw std::runtime_error("no world coordinates from " + path);
  return wcs;
}

int holding_tile(const std::vector<TileBox>& tiles, double x, double y) {
  // FITS pixel 1 covers 0.5 to 1.5 and has index 0: x = 1.49 gives 0 and x = 1.5 gives 1. With the
  // half-open test below, a point on the edge between two adjoining tiles belongs to just one of
  // them.
  const double column = std::floor(x - 0.5), row = std::floor(y - 0.5);
  for (const TileBox& t : tiles) {
    if (column >= t.x0 && column < t.x0 + t.nx && row >= t.y0 && row < t.y0 + t.ny) return t.id;
  }
  return 0;
}

std::vector<Detection> make_detections(const std::vector<TruthStar>& stars, const WorldCoor* grf,
                                       const std::vector<TileBox>& tiles, std::uint64_t seed,
                                       double scatter_px, int* left_out) {
  skyweave::synth::SeededRandom rng(seed);
  std::vector<Detection> detections;
  *left_out = 0;
  for (const TruthStar& s : stars) {
    // Drawn for every star, so a star's offset does not depend on the others'.
    const double dx = rng.uniform(-scatter_px, scatter_px);
    const double dy = rng.uniform(-scatter_px, scatter_px);
    double x = 0.0, y = 0.0;
    int offscale = 0;
    wcs2pix(const_cast<WorldCoor*>(grf), s.ra, s.dec, &x, &y, &offscale);
    const Detection d{s.id, x + dx, y + dy, 0};
    // offscale describes the unmoved position, so a star the GRF cannot place is left out even if
    // its offset would bring it into a tile.
    const int tile = offscale ? 0 : holding_tile(tiles, d.x, d.y);
    if (tile == 0) {
      ++*left_out;
      continue;
    }
    detections.push_back(d);
    detections.back().tileid = tile;
  }
  std::stable_sort(detections.begin(), detections.end(),
                   [](const Detection& a, const Detection& b) { return a.tileid < b.tileid; });
  return detections;
}

std::string detection_table_text(const std::vector<Detection>& detections) {
  std::string text =
      "|  srcid |          x |          y | tileid |\n"
      "|    int |       real |       real |    int |\n";
  char line[64];
  for (const Detection& d : detections) {
    // Widths 8, 12, 12 and 8 put a blank under each bar of the heading; such a row has 46
    // characters and fits line[].
    std::snprintf(line, sizeof line, " %8d %12.4f %12.4f %8d \n", d.srcid, d.x, d.y, d.tileid);
    text += line;
  }
  return text;
}
