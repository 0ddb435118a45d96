// detectionlist's work: the detection table of the main job's starfit run,
// made from synthsky's truth list, the GRF table and tesssum's tile table.
// Each star becomes one detection at its GRF position moved by a seeded
// offset of up to a given size on each axis (as a detector would place
// it), tied to the first tile of the tile table that holds that position;
// the rows are sorted by tile, so that starfit reads each tile's frames
// once.
//
// Pixel convention: FITS pixel coordinates of the GRF (pixel k covers
// k - 0.5 .. k + 0.5); the tile table's offsets count pixels from 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/common/wcstools.h"

struct TruthStar {
  int id = 0;
  double ra = 0.0, dec = 0.0;  // [deg]
};

struct TileBox {
  int id = 0;          // Tile_id, from 1
  int nx = 0, ny = 0;  // ImageX, ImageY [px]
  int x0 = 0, y0 = 0;  // OffsetX, OffsetY: the first pixel's GRF column and row, from 0
};

struct Detection {
  int srcid = 0;
  double x = 0.0, y = 0.0;  // GRF FITS pixels
  int tileid = 0;
};

// The rows of a truth list with the columns id, ra and dec; of a tile
// table with Tile_id, ImageX, ImageY, OffsetX and OffsetY; and the GRF
// table's world coordinates. Each throws std::runtime_error when the table
// or one of its rows cannot be read.
std::vector<TruthStar> read_truth_list(const std::string& path);
std::vector<TileBox> read_tile_table(const std::string& path);
skyweave::WcsPtr read_grf_wcs(const std::string& path);

// The first tile that holds the GRF pixel of (x, y); 0 for none.
int holding_tile(const std::vector<TileBox>& tiles, double x, double y);

// The detections of the stars: each star's GRF position plus a uniform
// offset in [-scatter_px, scatter_px) per axis drawn from `seed` in star
// order, its tile, and the rows sorted by tile (stars of one tile in their
// list order). A star whose position lies in no tile, or that the GRF
// cannot place, is left out and counted in *left_out.
std::vector<Detection> make_detections(const std::vector<TruthStar>& stars, const WorldCoor* grf,
                                       const std::vector<TileBox>& tiles, std::uint64_t seed,
                                       double scatter_px, int* left_out);

// The detection table (TARN): srcid, x, y, tileid.
std::string detection_table_text(const std::vector<Detection>& detections);
