/*
 * Builds a seeded star field, writes it as dithered frames with uncertainty images, lists and a
 * PRF, and returns the truth for later queries. Stars are drawn in GRF pixels, converted to sky
 * once and projected from there into each frame, so the sky position ties the images together. One
 * random generator serves the stars first and the dithers afterwards, so the order of draws
 * decides the data. The queries project through the stored GRF and frames; exchange the GRF
 * through field_use_grf, or the stars' pixel positions no longer match it.
 */
#include "synth/starfit_field.h"

#include <cmath>
#include <cstdio>

#include "synth/prf_maps.h"
#include "synth/regridded_frames.h"
#include "synth/seeded_random.h"
#include "synth/tarn_tables.h"
#include "synth/text_files.h"

namespace skyweave::synth {

namespace {

// Dithers of the frames' reference pixels [px]; frames beyond the table
// take seeded ones.
const double kDither[][2] = {{0.0, 0.0}, {6.3, -4.7}, {-5.6, 5.2}, {3.4, 7.9}};

// Only the size is set. Pointing and scale keep the FrameDescription defaults, as in
// dithered_frame, so the GRF and the frames look at the same sky.
FrameDescription grf_frame(const StarfitFieldSpec& spec) {
  FrameDescription grf;
  grf.nx = grf.ny = spec.grf_size;
  return grf;
}

FrameDescription dithered_frame(const StarfitFieldSpec& spec, int k, SeededRandom& random) {
  FrameDescription f;
  f.nx = spec.nx;
  f.ny = spec.ny;
  const bool listed = k < 4;
  // Frames 0 to 3 read the table and draw nothing; later ones draw twice, crpix1 first. For nx =
  // 128, frame 1 gets 64.5 + 6.3 = 70.8.
  f.crpix1 = (spec.nx + 1) / 2.0 + (listed ? kDither[k][0] : random.uniform(-8.0, 8.0));
  f.crpix2 = (spec.ny + 1) / 2.0 + (listed ? kDither[k][1] : random.uniform(-8.0, 8.0));
  f.crota2 = 0.3 * k;
  f.noise_sigma = spec.noise_sigma;
  // The factor keeps the noise of neighbouring field seeds apart for up to 101 frames: seed 7
  // gives 707, 708 and so on, seed 8 starts at 808.
  f.noise_seed = spec.seed * 101 + static_cast<std::uint64_t>(k);
  // SIP offsets are counted from the reference pixel, so crpix1 and crpix2 have to be final by
  // now.
  if (spec.sip_order > 0) {
    set_frame_sip(f, spec.sip_order, spec.sip_amplitude_px, 3,
                  spec.seed + static_cast<std::uint64_t>(k));
  }
  return f;
}

// Positions at least min_separation_px apart around the GRF's centre.
std::vector<FieldStar> place_stars(const StarfitFieldSpec& spec, const FrameDescription& grf,
                                   SeededRandom& random) {
  std::vector<FieldStar> stars;
  const double cx = (grf.nx + 1) / 2.0, cy = (grf.ny + 1) / 2.0;
  const double min2 = spec.min_separation_px * spec.min_separation_px;
  // Rejection sampling with a cap: if the separation leaves too little room, the result holds
  // fewer than spec.stars stars, so count the returned vector.
  for (int attempt = 0; static_cast<int>(stars.size()) < spec.stars && attempt < 100000;
       ++attempt) {
    FieldStar s;
    s.grf_x = cx + random.uniform(-spec.field_half_px, spec.field_half_px);
    s.grf_y = cy + random.uniform(-spec.field_half_px, spec.field_half_px);
    bool apart = true;
    for (const FieldStar& o : stars) {
      const double dx = o.grf_x - s.grf_x, dy = o.grf_y - s.grf_y;
      apart = apart && dx * dx + dy * dy >= min2;
    }
    if (!apart) continue;
    // The logarithmic draw needs flux_min above zero. Between 100 and 10000 it puts half of the
    // stars below 1000, where the linear draw puts about 9 percent.
    s.flux = spec.log_uniform_flux
                 ? std::exp(random.uniform(std::log(spec.flux_min), std::log(spec.flux_max)))
                 : random.uniform(spec.flux_min, spec.flux_max);
    s.det_x = s.grf_x + random.uniform(-spec.detection_jitter_px, spec.detection_jitter_px);
    s.det_y = s.grf_y + random.uniform(-spec.detection_jitter_px, spec.detection_jitter_px);
    frame_pixel_to_sky(grf, s.grf_x, s.grf_y, &s.ra, &s.dec);
    stars.push_back(s);
  }
  return stars;
}

// The flux share of a unit Gaussian of width sigma in the pixel whose
// centre lies d pixels from it.
double pixel_share(double d, double sigma) {
  // Integrates the Gaussian from d - 0.5 to d + 0.5. For sigma 1.2 and d = 0 the share is about
  // 0.323.
  const double w = std::sqrt(2.0) * sigma;
  return 0.5 * (std::erf((d + 0.5) / w) - std::erf((d - 0.5) / w));
}

// The PRF: the pixel-integrated Gaussian sampled prf_factor times per
// frame pixel, sample i centred (i + 0.5 - n / 2) / factor pixels off.
void write_prf(const StarfitFieldSpec& spec, const std::string& path) {
  const int n = spec.prf_samples;
  std::vector<double> axis(static_cast<size_t>(n));
  // The Gaussian separates, so one axis serves both directions. With 121 samples at factor 10,
  // index 0 lies 6 pixels before the centre and index 60 exactly on it; an even count has no
  // central sample.
  for (int i = 0; i < n; ++i) {
    axis[static_cast<size_t>(i)] =
        pixel_share((i + 0.5 - n / 2.0) / spec.prf_factor, spec.sigma_px);
  }
  std::vector<float> pixels(static_cast<size_t>(n) * static_cast<size_t>(n));
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      // Each value is the share of a whole frame pixel, so samples prf_factor apart sum to about
      // one, while the full default image sums to about 100.
      pixels[static_cast<size_t>(j) * n + i] =
          static_cast<float>(axis[static_cast<size_t>(i)] * axis[static_cast<size_t>(j)]);
    }
  }
  FrameDescription prf;
  prf.nx = prf.ny = n;
  write_float_image(path, prf, pixels);
}

}  // namespace

StarfitField write_starfit_field(const TempDir& dir, const StarfitFieldSpec& spec) {
  StarfitField field;
  SeededRandom random(spec.seed);
  field.grf = grf_frame(spec);
  field.grf_path = dir.file("field_grf.fits");
  write_frame(field.grf_path, field.grf);
  // Has to come before the frame loop, which takes draws from the same generator once there are
  // more than four frames.
  field.stars = place_stars(spec, field.grf, random);
  for (int k = 0; k < spec.frames; ++k) {
    FrameDescription f = dithered_frame(spec, k, random);
    for (const FieldStar& s : field.stars) {
      f.stars.push_back(star_at_sky(f, s.ra, s.dec, s.flux, spec.sigma_px));
    }
    // Runs after the stars are projected, so a hook that changes the WCS does not move them. Its
    // changes reach both images and the stored frame.
    if (spec.edit) spec.edit(k, f);
    const std::string stem = dir.file("field_frame" + std::to_string(k + 1));
    field.frame_paths.push_back(stem + ".fits");
    field.sigma_paths.push_back(stem + "_unc.fits");
    write_frame(field.frame_paths.back(), f);
    write_uncertainty_image(field.sigma_paths.back(), f);
    field.frames.push_back(f);
  }
  field.image_list = dir.file("field_images.lst");
  field.sigma_list = dir.file("field_sigmas.lst");
  write_list_file(field.image_list, field.frame_paths);
  write_list_file(field.sigma_list, field.sigma_paths);
  field.prf_path = dir.file("field_prf.fits");
  write_prf(spec, field.prf_path);
  const std::string nx = std::to_string(spec.nx), ny = std::to_string(spec.ny);
  field.prf_map =
      write_prf_map(dir, "field_prfmap.tbl",
                    {"\\int Number_PRF = 1", "\\char PRF_Filename_1 = " + field.prf_path,
                     "\\int ImageX = " + nx, "\\int ImageY = " + ny},
                    {{1, static_cast<int>(spec.nx), static_cast<int>(spec.ny), 1, 1}});
  return field;
}

void field_grf_to_sky(const StarfitField& field, double x, double y, double* ra, double* dec) {
  frame_pixel_to_sky(field.grf, x, y, ra, dec);
}

void field_sky_to_grf(const StarfitField& field, double ra, double dec, double* x, double* y) {
  frame_sky_to_pixel(field.grf, ra, dec, x, y);
}

void field_use_grf(StarfitField& field, const FrameDescription& grf) {
  // Stored first because field_sky_to_grf below projects through field.grf.
  field.grf = grf;
  for (FieldStar& s : field.stars) {
    // Taken before grf_x and grf_y are overwritten. The offset is kept in pixels, so its angle on
    // the sky changes with the GRF's scale.
    const double dx = s.det_x - s.grf_x, dy = s.det_y - s.grf_y;
    field_sky_to_grf(field, s.ra, s.dec, &s.grf_x, &s.grf_y);
    s.det_x = s.grf_x + dx;
    s.det_y = s.grf_y + dy;
  }
}

std::vector<int> field_frames_containing(const StarfitField& field, double x, double y, int edge) {
  double ra = 0.0, dec = 0.0;
  field_grf_to_sky(field, x, y, &ra, &dec);
  std::vector<int> inside;
  for (size_t k = 0; k < field.frames.size(); ++k) {
    const FrameDescription& f = field.frames[k];
    double u = 0.0, v = 0.0;
    if (!frame_sky_to_pixel(f, ra, dec, &u, &v)) continue;
    // The pixel that holds the point, 0-based.
    const long px = static_cast<long>(std::floor(u - 0.5));
    const long py = static_cast<long>(std::floor(v - 0.5));
    // For nx = 128 and edge = 3 the accepted columns are 3 to 124.
    if (px >= edge && px <= f.nx - 1 - edge && py >= edge && py <= f.ny - 1 - edge) {
      inside.push_back(static_cast<int>(k));
    }
  }
  return inside;
}

std::string write_detection_table(const TempDir& dir, const std::string& name,
                                  const std::vector<DetectionRow>& rows) {
  // The first row decides the columns for the whole table; a later row with -1 is then written as
  // -1. Without rows only srcid, x and y remain.
  const bool tiles = !rows.empty() && rows[0].tile >= 0;
  const bool blends = !rows.empty() && rows[0].blend_size >= 0;
  TarnTableSpec spec;
  spec.columns = {{"srcid", 8, "int"}, {"x", 12, "real"}, {"y", 12, "real"}};
  if (tiles) spec.columns.emplace_back("tileid", 7, "int");
  if (blends) {
    spec.columns.emplace_back("blendid", 8, "int");
    spec.columns.emplace_back("blend_size", 10, "int");
  }
  char x[32], y[32];
  for (const DetectionRow& r : rows) {
    std::snprintf(x, sizeof x, "%.4f", r.x);
    std::snprintf(y, sizeof y, "%.4f", r.y);
    std::vector<std::string> cells = {std::to_string(r.srcid), x, y};
    if (tiles) cells.push_back(std::to_string(r.tile));
    if (blends) {
      cells.push_back(std::to_string(r.blendid));
      cells.push_back(std::to_string(r.blend_size));
    }
    spec.rows.emplace_back(cells);
  }
  return write_tarn_table(dir, name, spec);
}

std::vector<DetectionRow> field_detections(const StarfitField& field) {
  std::vector<DetectionRow> rows;
  for (size_t i = 0; i < field.stars.size(); ++i) {
    DetectionRow r;
    // A result with srcid n can thus be checked against field.stars[n - 1].
    r.srcid = static_cast<int>(i) + 1;
    r.x = field.stars[i].det_x;
    r.y = field.stars[i].det_y;
    rows.push_back(r);
  }
  return rows;
}

}  // namespace skyweave::synth
