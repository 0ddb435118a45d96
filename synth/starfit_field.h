// A point-source field for starfit and its neighbours (tilelink, the
// signal-to-noise step): isolated Gaussian stars of one width seen in a few
// dithered TAN-SIP frames, with their uncertainty images, the image and
// sigma lists, a GRF frame, a PRF image of the same Gaussian at a finer
// sampling with its PRF map, and the truth of every star (sky, GRF and
// flux) for the checks. Detection tables and the frames that contain a GRF
// position come with it.
//
// Coordinates: GRF and frame positions here are FITS pixel coordinates
// (first pixel centred on 1.0), as the detection tables hold them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "synth/fits_frames.h"
#include "synth/temp_dir.h"

namespace skyweave::synth {

struct StarfitFieldSpec {
  int stars = 40;
  int frames = 4;
  long nx = 128, ny = 128;  // every frame
  long grf_size = 160;      // the GRF: grf_size^2 pixels of 1" around the field
  double sigma_px = 1.2;    // the stars' Gaussian sigma [frame px]
  double flux_min = 400.0, flux_max = 3000.0;
  bool log_uniform_flux = false;  // fluxes uniform in log(flux) rather than in flux
  double noise_sigma = 1.0;       // per pixel, also the uncertainty images' value
  double field_half_px = 48.0;    // stars within this of the field's centre
  double min_separation_px = 10.0;
  double detection_jitter_px = 0.3;  // detections: the truth +- this (uniform)
  int sip_order = 2;                 // 0: plain TAN frames
  double sip_amplitude_px = 0.5;
  int prf_samples = 121;  // the PRF image: prf_samples^2 at prf_factor per px
  int prf_factor = 10;
  std::uint64_t seed = 7;
  // Called for every frame before it is written (extra stars, spikes).
  std::function<void(int frame, FrameDescription&)> edit;
};

struct FieldStar {
  double ra = 0.0, dec = 0.0;       // [deg]
  double grf_x = 0.0, grf_y = 0.0;  // true GRF position
  double flux = 0.0;
  double det_x = 0.0, det_y = 0.0;  // the detection: truth + jitter
};

struct StarfitField {
  FrameDescription grf;
  std::vector<FrameDescription> frames;
  std::vector<std::string> frame_paths, sigma_paths;
  std::string grf_path, image_list, sigma_list, prf_path, prf_map;
  std::vector<FieldStar> stars;
};

StarfitField write_starfit_field(const TempDir& dir, const StarfitFieldSpec& spec);

// GRF FITS position -> sky, and sky -> GRF FITS position.
void field_grf_to_sky(const StarfitField& field, double x, double y, double* ra, double* dec);
void field_sky_to_grf(const StarfitField& field, double ra, double dec, double* x, double* y);

// Moves the stars' GRF positions to another GRF (e.g. the one refgrid
// derives for the frames): each truth from its sky position, each
// detection keeping its offset from the truth.
void field_use_grf(StarfitField& field, const FrameDescription& grf);

// The 0-based frames whose pixel holding GRF position (x, y) lies at least
// `edge` pixels inside the frame, in ascending order (through libwcs and
// the frames' SIP).
std::vector<int> field_frames_containing(const StarfitField& field, double x, double y, int edge);

// One detection-table row; columns below 0 (tile, blend) are left out of
// the table when every row leaves them out.
struct DetectionRow {
  int srcid = 0;
  double x = 0.0, y = 0.0;
  int tile = -1;
  int blendid = -1, blend_size = -1;
};
// Writes dir/name with srcid, x, y and, when the first row has them,
// tileid and blendid/blend_size; returns its path.
std::string write_detection_table(const TempDir& dir, const std::string& name,
                                  const std::vector<DetectionRow>& rows);
// The field's stars as detections (srcid = index + 1, the jittered positions).
std::vector<DetectionRow> field_detections(const StarfitField& field);

}  // namespace skyweave::synth
