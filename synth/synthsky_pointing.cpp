// The pointing-refinement part of the synthetic data set.
#include "synth/synthsky_pointing.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "synth/seeded_random.h"
#include "synth/tarn_tables.h"
#include "synth/text_files.h"

using skyweave::synth::FrameDescription;

namespace {

constexpr double kDeg = M_PI / 180.0;

// A standard normal deviate within +-clip (drawn again beyond it).
double clipped_gaussian(skyweave::synth::SeededRandom* random, double clip) {
  // Drawing again, instead of cutting to the limit, keeps values from piling up at +-clip. The
  // clip must be positive for the loop to end, and a rejected draw still advances the sequence.
  for (;;) {
    const double g = random->gaussian();
    if (std::fabs(g) <= clip) return g;
  }
}

// The format must hold exactly one conversion, for a double; text beyond 47 characters is cut.
std::string number(const char* format, double v) {
  char text[48];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

}  // namespace

std::vector<FrameDescription> synth_header_pointing(const SynthSpec& spec,
                                                    const std::vector<FrameDescription>& truth,
                                                    const SynthPointingError& error) {
  // A fixed seed offset makes the errors repeatable for a given spec and separate from the source
  // tables' noise, whose seeds start at spec.seed + 9100.
  skyweave::synth::SeededRandom random(spec.seed + 9000);
  std::vector<FrameDescription> headers = truth;
  for (FrameDescription& f : headers) {
    // All frames share one sequence, so the order of the draws (RA, Dec, twist, frame by frame) is
    // part of the result; changing it changes every later header.
    const double dra = error.shift_sigma_arcsec * clipped_gaussian(&random, error.clip_sigmas);
    const double ddec = error.shift_sigma_arcsec * clipped_gaussian(&random, error.clip_sigmas);
    const double twist = error.twist_sigma_deg * clipped_gaussian(&random, error.clip_sigmas);
    // dra is an angle on the sky, so it grows by 1 / cos(dec) as a coordinate: at dec 60, 1 arcsec
    // becomes 2 arcsec of RA. This must run before f.dec moves, as it needs the true declination.
    f.ra += dra / 3600.0 / std::cos(f.dec * kDeg);
    f.dec += ddec / 3600.0;
    f.crota2 += twist;
  }
  return headers;
}

std::string synth_source_table_name(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%02d_sources.tbl", i + 1);
  return name;
}

std::string synth_source_table(const SynthSpec& spec, const FrameDescription& truth, int i,
                               const SynthPointingError& error) {
  // Each frame has its own seed, so its table comes out the same whether or not the other frames'
  // tables are made.
  skyweave::synth::SeededRandom random(spec.seed + 9100 + static_cast<std::uint64_t>(i));
  skyweave::synth::TarnTableSpec table;
  table.columns = {{"x", 0, "real"},
                   {"y", 0, "real"},
                   {"flux", 0, "real"},
                   {"delta_x", 0, "real"},
                   {"delta_y", 0, "real"}};
  const skyweave::WcsPtr wcs = skyweave::synth::frame_wcs(truth);
  const std::string unc = number("%.4f", error.centroid_noise_px);
  for (const SynthStar& s : synth_sky_stars(spec)) {
    double x = 0.0, y = 0.0;
    if (!skyweave::synth::frame_sky_to_pixel(truth, wcs.get(), s.ra, s.dec, &x, &y)) continue;
    // Pixel centres are whole numbers, so a 256-pixel axis runs from 0.5 to 256.5. The test uses
    // the true position, before noise, so a listed star can end up slightly outside; skipped stars
    // use no draws.
    if (x < 0.5 || x > truth.nx + 0.5 || y < 0.5 || y > truth.ny + 0.5) continue;
    x += error.centroid_noise_px * random.gaussian();
    y += error.centroid_noise_px * random.gaussian();
    // The noise is relative: with flux_noise 0.005, a deviate of 2 turns a flux of 1000 into 1010.
    const double flux = s.flux * (1.0 + error.flux_noise * random.gaussian());
    table.rows.push_back(skyweave::synth::TarnRow{number("%.6f", x), number("%.6f", y),
                                                  number("%.3f", flux), unc, unc});
  }
  return skyweave::synth::tarn_table_text(table);
}

std::string synth_absolute_list(const SynthSpec& spec, const SynthPointingError& error) {
  // This list has a bar header but plain blank-separated rows, so it is written directly and not
  // through tarn_table_text. Its positions and fluxes carry no noise, only the stated uncertainty.
  std::string text = "| RA | Dec | UncRA | UncDec | Flux_Density |\n";
  for (const SynthStar& s : synth_sky_stars(spec)) {
    char line[160];
    std::snprintf(line, sizeof line, "%.10f %.10f %g %g %.3f\n", s.ra, s.dec,
                  error.absolute_unc_deg, error.absolute_unc_deg, s.flux);
    text += line;
  }
  return text;
}

std::string synth_field_grf_table(const SynthSpec& spec) {
  // The frames' centres lie within 1.5 and 1 dither steps of the field
  // centre; a frame's corner reaches half a diagonal further.
  const double reach_px = 1.5 * spec.step_arcsec / spec.pixel_arcsec + M_SQRT1_2 * spec.size;
  SynthGrid grid;
  grid.ra = spec.ra;
  grid.dec = spec.dec;
  // Doubling the rounded reach keeps the side even. The default spec reaches 120 + 181.02 px,
  // which gives 302 and a side of 604; the reference pixel is then 302.5, the grid's centre when
  // the first pixel's centre is 1.
  grid.naxis1 = grid.naxis2 = 2 * static_cast<int>(std::ceil(reach_px));
  grid.crpix1 = grid.crpix2 = (grid.naxis1 + 1) / 2.0;
  grid.cdelt1 = -spec.pixel_arcsec / 3600.0;
  grid.cdelt2 = spec.pixel_arcsec / 3600.0;
  // The table reader wants a column under the keyword lines.
  return synth_grf_table(grid) + "|frame|\n|int  |\n 1     \n";
}

std::string synth_pointing_truth_table(const std::vector<FrameDescription>& truth) {
  skyweave::synth::TarnTableSpec table;
  table.columns = {{"frame", 0, "int"},    {"crval1", 0, "double"}, {"crval2", 0, "double"},
                   {"cd1_1", 0, "double"}, {"cd1_2", 0, "double"},  {"cd2_1", 0, "double"},
                   {"cd2_2", 0, "double"}};
  for (std::size_t i = 0; i < truth.size(); ++i) {
    // The elements are in the order cd1_1, cd1_2, cd2_1, cd2_2. They are small (about 3e-4 for 1
    // arcsec pixels), so they are printed in exponent form to keep their digits.
    const std::array<double, 4> cd = skyweave::synth::frame_cd_matrix(truth[i]);
    table.rows.push_back(skyweave::synth::TarnRow{
        std::to_string(i + 1), number("%.12f", truth[i].ra), number("%.12f", truth[i].dec),
        number("%.15e", cd[0]), number("%.15e", cd[1]), number("%.15e", cd[2]),
        number("%.15e", cd[3])});
  }
  return skyweave::synth::tarn_table_text(table);
}

// Expects the true frames, not the output of synth_header_pointing; otherwise the source tables
// and the truth table would follow the perturbed pointing. The tables are made with the default
// SynthPointingError.
void synth_write_pointing_set(const SynthSpec& spec, const std::vector<FrameDescription>& truth,
                              const std::string& dir) {
  std::vector<std::string> tables;
  for (std::size_t i = 0; i < truth.size(); ++i) {
    const int k = static_cast<int>(i);
    tables.push_back(dir + "/" + synth_source_table_name(k));
    skyweave::synth::write_text_file(tables.back(), synth_source_table(spec, truth[i], k));
  }
  skyweave::synth::write_list_file(dir + "/tables.lst", tables);
  skyweave::synth::write_text_file(dir + "/abs.lst", synth_absolute_list(spec));
  skyweave::synth::write_text_file(dir + "/field_grf.tbl", synth_field_grf_table(spec));
  skyweave::synth::write_text_file(dir + "/pointing_truth.tbl", synth_pointing_truth_table(truth));
}
