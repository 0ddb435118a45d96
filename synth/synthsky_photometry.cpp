/*
 * Builds the photometric truth of the synthetic sky: the star list in image units and microjansky,
 * and a sampled PRF with the map table that points to it. Everything derives from the SynthSpec;
 * the stars come from synth_sky_stars. synth_write_prf sizes and samples the PRF, then hands it to
 * write_prf_image and names that same path in the map.
 */
#include "synth/synthsky_photometry.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "support/common/fits_file.h"
#include "synth/tarn_tables.h"
#include "synth/text_files.h"

namespace {

constexpr double kDeg = M_PI / 180.0;
constexpr double kMicroJanskyPerMegaJansky = 1e12;
// The PRF reaches this many sigma from its centre (a 1e-6 tail).
constexpr double kPrfReachSigmas = 5.0;

std::string real(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.15g", v);
  return text;
}

// The share of a unit Gaussian of `sigma` that falls in a pixel whose
// centre lies `offset` pixels from the Gaussian's.
double pixel_share(double offset, double sigma) {
  // With this scale, half the erf difference between the two pixel edges is the Gaussian's
  // integral over the pixel: offset 0 and sigma 1 give 0.383.
  const double k = 1.0 / (sigma * std::sqrt(2.0));
  return 0.5 * (std::erf((offset + 0.5) * k) - std::erf((offset - 0.5) * k));
}

void write_prf_image(const std::string& path, const std::vector<double>& samples, long n) {
  skyweave::FitsFile file;
  int status = 0;
  // The leading "!" makes CFITSIO replace an existing file. Each CFITSIO call does nothing once
  // status is nonzero, so one check at the end covers them all.
  fits_create_file(file.out(), ("!" + path).c_str(), &status);
  long axes[2] = {n, n};
  fits_create_img(file.get(), FLOAT_IMG, 2, axes, &status);
  std::vector<double> pixels = samples;
  fits_write_img(file.get(), TDOUBLE, 1, static_cast<LONGLONG>(pixels.size()), pixels.data(),
                 &status);
  // Closing can still flush data, so its result counts as a write error too.
  const int closed = file.close();
  if (status != 0 || closed != 0) throw std::runtime_error("cannot write " + path);
}

}  // namespace

double synth_flux_to_uJy(const SynthSpec& spec) {
  // For 1 arcsec pixels the solid angle is 2.35e-11 sr, so one image unit of flux is about 23.5
  // uJy.
  const double pixel_deg = spec.pixel_arcsec / 3600.0;
  return pixel_deg * pixel_deg * kDeg * kDeg * kMicroJanskyPerMegaJansky;
}

std::string synth_truth_table(const SynthSpec& spec) {
  skyweave::synth::TarnTableSpec table;
  // ra, dec and flux lead, in the earlier star list's places, for readers
  // that take them by position.
  table.columns = {{"ra", 18, "double"},
                   {"dec", 18, "double"},
                   {"flux", 18, "double"},
                   {"id", 8, "int"},
                   {"flux_uJy", 18, "double"}};
  const double to_uJy = synth_flux_to_uJy(spec);
  const std::vector<SynthStar> stars = synth_sky_stars(spec);
  for (std::size_t k = 0; k < stars.size(); ++k) {
    const SynthStar& s = stars[k];
    table.rows.emplace_back(std::vector<std::string>{real(s.ra), real(s.dec), real(s.flux),
                                                     std::to_string(k + 1), real(s.flux * to_uJy)});
  }
  return skyweave::synth::tarn_table_text(table);
}

std::vector<double> synth_prf_samples(double sigma, int resample, int half_px) {
  // half_px 6 and resample 10 give h = 60 and n = 121; the odd side puts sample 60 exactly at
  // offset 0. The Gaussian is separable, so one axis of shares serves both directions.
  const int h = half_px * resample;
  const int n = 2 * h + 1;
  std::vector<double> axis(static_cast<std::size_t>(n));
  for (int l = 0; l < n; ++l) axis[l] = pixel_share(static_cast<double>(l - h) / resample, sigma);
  std::vector<double> samples(static_cast<std::size_t>(n) * n);
  for (int m = 0; m < n; ++m) {
    for (int l = 0; l < n; ++l) samples[static_cast<std::size_t>(m) * n + l] = axis[m] * axis[l];
  }
  return samples;
}

void synth_write_prf(const SynthSpec& spec, const std::string& dir) {
  const double sigma = spec.star_sigma_min;
  const int half_px = static_cast<int>(std::ceil(kPrfReachSigmas * sigma));
  // Must equal the side that synth_prf_samples uses, since the image is written as n by n: sigma
  // 1.5 gives half_px 8 and n = 161.
  const long n = 2L * half_px * kSynthPrfResample + 1;
  write_prf_image(dir + "/prf.fits", synth_prf_samples(sigma, kSynthPrfResample, half_px), n);
  skyweave::synth::TarnTableSpec map;
  map.keyword_lines = {"\\int Number_PRF = 1", "\\int ImageX = " + std::to_string(spec.size),
                       "\\int ImageY = " + std::to_string(spec.size),
                       "\\char PRF_Filename_1 = " + dir + "/prf.fits"};
  for (const char* column : {"PRFNum", "NAXIS1", "NAXIS2", "PRFPos1", "PRFPos2"}) {
    map.columns.emplace_back(column, 8, "int");
  }
  map.rows.emplace_back(std::vector<std::string>{"1", std::to_string(spec.size),
                                                 std::to_string(spec.size), "1", "1"});
  skyweave::synth::write_text_file(dir + "/prfmap.tbl", skyweave::synth::tarn_table_text(map));
}
