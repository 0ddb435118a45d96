// A dither of TAN-SIP frames over one star field, for pointing refinement:
// each frame's header carries a seeded pointing error (shift and twist), its
// source table the stars where the true pointing puts them, with seeded
// centroid noise. Frames, tables and their two list files are written into
// a temporary folder.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "synth/fits_frames.h"
#include "synth/temp_dir.h"

namespace skyweave::synth {

struct PointingDither {
  int side = 3;            // side x side frames, row by row
  long frame_px = 256;     // square frames
  double step_px = 160.0;  // frame centres apart
  int star_count = 60;     // stars of the field, at least min_separation_px apart
  double min_separation_px = 20.0;
  double shift_sigma_arcsec = 1.0;     // header pointing error on each sky axis
  double twist_sigma_deg = 0.05;       // header rotation error
  double centroid_noise_px = 0.05;     // added to each detected x and y
  double pixel_arcsec = 1.0;           // pixel scale of every frame
  int unperturbed_frame = -1;          // a frame whose header is its truth (-1: none)
  LinearForm form = LinearForm::kCd;   // how every header writes its linear part
  double table_uncertainty_px = 0.05;  // delta_x, delta_y written
  int sip_order = 3;
  double sip_corner_px = 1.4;
  std::uint64_t seed = 1;
  std::vector<std::string> extra_cards;  // written into every header
};

struct DitherFrames {
  std::vector<FrameDescription> truth;           // the true pointing of each frame
  std::vector<FrameDescription> header;          // the pointing its header claims
  std::vector<std::pair<double, double>> stars;  // sky positions [deg]
  std::vector<double> fluxes;                    // per star, the same in every table
  std::vector<std::vector<int>> seen;            // per frame, the stars of its table in row order
  std::vector<std::string> image_names, table_names;  // full paths
};

// Writes d<i>.fits and d<i>.tbl for every frame, images.lst and tables.lst.
DitherFrames write_pointing_dither(const TempDir& dir, const PointingDither& dither);

}  // namespace skyweave::synth
