/*
 * Builds a mosaic of overlapping frames whose true pointing is known, and writes headers that
 * deviate from it. Stars are placed on one flat pixel grid, the corner frame, and converted to sky
 * positions; each frame's centre is found through the same grid, so frames and stars agree. For
 * each frame the true pointing is stored, a copy is perturbed for the header, and the source table
 * is computed from the truth. Stars, pointing errors and centroid noise share one random stream,
 * so the order of these steps decides the values.
 */
#include "synth/pointing_dither.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "synth/seeded_random.h"
#include "synth/tarn_tables.h"
#include "synth/text_files.h"

namespace skyweave::synth {
namespace {

constexpr double kDegToRad = 0.017453292519943295;

// Stars uniform over the dither's extent, kept only when far enough from
// every earlier one that no two can be confused by a matcher.
void place_stars(const PointingDither& d, const FrameDescription& corner, SeededRandom* random,
                 DitherFrames* out) {
  // From the first frame's near edge to the last one's far edge: 160 * 2 + 256 = 576 px with the
  // defaults.
  const double extent = d.step_px * (d.side - 1) + static_cast<double>(d.frame_px);
  std::vector<std::pair<double, double>> placed;
  // The cap on tries ends the loop when the field is too crowded; the result then has fewer stars
  // than asked for, with no error.
  for (int tries = 0; static_cast<int>(placed.size()) < d.star_count && tries < 100000; ++tries) {
    const double x = random->uniform(1.0, extent), y = random->uniform(1.0, extent);
    bool clear = true;
    for (const auto& [px, py] : placed)
      clear = clear && std::hypot(x - px, y - py) >= d.min_separation_px;
    if (!clear) continue;
    placed.emplace_back(x, y);
    double ra = 0, dec = 0;
    frame_pixel_to_sky(corner, x, y, &ra, &dec);
    out->stars.emplace_back(ra, dec);
    // Pushed along with the star, so both lists share one index.
    out->fluxes.push_back(random->uniform(200.0, 2000.0));
  }
}

FrameDescription dither_frame(const PointingDither& d, const FrameDescription& corner, int i) {
  FrameDescription frame = corner;
  frame.crpix1 = frame.crpix2 = std::numeric_limits<double>::quiet_NaN();  // the centre
  // Pixels count from 1, so a 256 px frame has its centre at 128.5. With side 3 and step 160,
  // frame 4 is in the middle column and row, centred at 288.5 on both axes.
  const double cx = (i % d.side) * d.step_px + (static_cast<double>(d.frame_px) + 1) / 2;
  const double cy = (i / d.side) * d.step_px + (static_cast<double>(d.frame_px) + 1) / 2;
  frame_pixel_to_sky(corner, cx, cy, &frame.ra, &frame.dec);
  set_frame_sip(frame, d.sip_order, d.sip_corner_px, d.sip_order,
                d.seed * 97 + static_cast<std::uint64_t>(i));
  frame.extra_cards = d.extra_cards;
  return frame;
}

// Reads truth[i] and appends to the output lists, so it must run once per frame, in order, after
// that frame's truth is stored.
void write_table(const TempDir& dir, const PointingDither& d, int i, SeededRandom* random,
                 DitherFrames* out) {
  TarnTableSpec table;
  table.columns = {{"x"}, {"y"}, {"flux"}, {"delta_x"}, {"delta_y"}};
  std::vector<int> seen;
  const auto& truth = out->truth[static_cast<std::size_t>(i)];
  // Pixel 1 is centred on 1 and starts at 0.5, so the last one ends half a pixel past frame_px.
  const double edge = static_cast<double>(d.frame_px) + 0.5;
  for (std::size_t s = 0; s < out->stars.size(); ++s) {
    double x = 0, y = 0;
    if (!frame_sky_to_pixel(truth, out->stars[s].first, out->stars[s].second, &x, &y)) continue;
    // Tested before the noise is added, so the noise cannot change which stars a table holds,
    // though a centroid may end up slightly over the edge.
    if (x < 0.5 || x > edge || y < 0.5 || y > edge) continue;
    x += d.centroid_noise_px * random->gaussian();
    y += d.centroid_noise_px * random->gaussian();
    char xs[40], ys[40], fs[40], us[40];
    std::snprintf(xs, sizeof xs, "%.9f", x);
    std::snprintf(ys, sizeof ys, "%.9f", y);
    std::snprintf(fs, sizeof fs, "%.4f", out->fluxes[s]);
    // The stated uncertainty is a setting of its own and need not match the noise added above.
    std::snprintf(us, sizeof us, "%.6f", d.table_uncertainty_px);
    table.rows.push_back(TarnRow{xs, ys, fs, us, us});
    seen.push_back(static_cast<int>(s));
  }
  out->seen.push_back(seen);
  const std::string name = "d" + std::to_string(i);
  out->table_names.push_back(write_tarn_table(dir, name + ".tbl", table));
}

}  // namespace

DitherFrames write_pointing_dither(const TempDir& dir, const PointingDither& d) {
  DitherFrames out;
  SeededRandom random(d.seed);
  FrameDescription corner;  // the field's pixel grid, first pixel at the first frame's corner
  corner.nx = corner.ny = d.frame_px;
  corner.crpix1 = corner.crpix2 = 1.0;
  corner.cdelt1 = -d.pixel_arcsec / 3600.0;
  corner.cdelt2 = d.pixel_arcsec / 3600.0;
  corner.form = d.form;
  place_stars(d, corner, &random, &out);
  std::string images, tables;
  for (int i = 0; i < d.side * d.side; ++i) {
    out.truth.push_back(dither_frame(d, corner, i));
    FrameDescription header = out.truth.back();
    const double cosdec = std::cos(header.dec * kDegToRad);
    // The errors are drawn for every frame, so the unperturbed one leaves
    // the others' as they are.
    const double dra = d.shift_sigma_arcsec * random.gaussian() / 3600.0 / cosdec;
    const double ddec = d.shift_sigma_arcsec * random.gaussian() / 3600.0;
    const double dtwist = d.twist_sigma_deg * random.gaussian();
    if (i != d.unperturbed_frame) {
      header.ra += dra;
      header.dec += ddec;
      header.crota2 += dtwist;
    }
    out.header.push_back(header);
    const std::string name = "d" + std::to_string(i);
    write_frame(dir.file(name + ".fits"), header);
    out.image_names.push_back(dir.file(name + ".fits"));
    write_table(dir, d, i, &random, &out);
    // The list files hold bare names, while the returned image names are full paths.
    images += name + ".fits\n";
    tables += name + ".tbl\n";
  }
  write_text_file(dir.file("images.lst"), images);
  write_text_file(dir.file("tables.lst"), tables);
  return out;
}

}  // namespace skyweave::synth
