/*
 * Turns slit positions into frame descriptions and writes frames as numbered FITS files plus one
 * list of their paths. The slit overload only builds the descriptions and hands them on, so both
 * overloads name and order the files alike.
 */
#include "synth/slit_exposures.h"

#include "synth/text_files.h"

namespace skyweave::synth {

FrameDescription slit_exposure_frame(const SlitExposure& e) {
  FrameDescription f;
  f.nx = 100;
  f.ny = 8;
  f.form = LinearForm::kCdeltCrota;
  f.ra = 0.0;
  f.dec = 7.5;  // wavelength reference of the second axis
  f.cdelt1 = 0.0005;
  f.cdelt2 = 0.02;
  // The slit values reach the file only as extra cards; ra and dec above stay fixed, so exposures
  // with different slits share one WCS.
  f.extra_cards = {fits_card("RA_SLT", e.ra), fits_card("DEC_SLT", e.dec),
                   fits_card("PA_SLT", e.pa)};
  return f;
}

std::string write_exposure_set(const TempDir& dir, const std::string& stem,
                               const std::vector<FrameDescription>& frames) {
  std::vector<std::string> names;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    names.push_back(dir.file(stem + "_" + std::to_string(k) + ".fits"));
    write_frame(names.back(), frames[k]);
  }
  const std::string list = dir.file(stem + ".lis");
  write_list_file(list, names);
  return list;
}

std::string write_exposure_set(const TempDir& dir, const std::string& stem,
                               const std::vector<SlitExposure>& exposures) {
  std::vector<FrameDescription> frames;
  for (const SlitExposure& e : exposures) frames.push_back(slit_exposure_frame(e));
  return write_exposure_set(dir, stem, frames);
}

}  // namespace skyweave::synth
