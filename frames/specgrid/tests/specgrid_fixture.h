// Spectral exposures for specgrid's tests: a FITS frame (through the
// test-support frame writer) whose header holds the slit keywords, and
// the list files that name a set of them.
#pragma once

#include <string>
#include <vector>

#include "tests/support/fits_frames.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_files.h"

namespace specgrid_test {

// One exposure's slit keywords: centre (RA, Dec) and position angle [deg].
struct Exposure {
  double ra = 0.0, dec = 0.0, pa = 0.0;
};

// The frame of a spectral exposure: 100 x 8 pixels, CDELT1 0.0005 deg,
// CRVAL/CRPIX/CDELT/CROTA2 cards, and RA_SLT, DEC_SLT, PA_SLT.
inline skyweave::testing::FrameDescription exposure_frame(const Exposure& e) {
  skyweave::testing::FrameDescription f;
  f.nx = 100;
  f.ny = 8;
  f.form = skyweave::testing::LinearForm::kCdeltCrota;
  f.ra = 0.0;
  f.dec = 7.5;  // wavelength reference of the second axis
  f.cdelt1 = 0.0005;
  f.cdelt2 = 0.02;
  f.extra_cards = {skyweave::testing::fits_card("RA_SLT", e.ra),
                   skyweave::testing::fits_card("DEC_SLT", e.dec),
                   skyweave::testing::fits_card("PA_SLT", e.pa)};
  return f;
}

// Writes the exposures as <stem>_<k>.fits and the list <stem>.lis; returns
// the list's path.
inline std::string write_set(const skyweave::testing::TempDir& dir, const std::string& stem,
                             const std::vector<skyweave::testing::FrameDescription>& frames) {
  std::vector<std::string> names;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    names.push_back(dir.file(stem + "_" + std::to_string(k) + ".fits"));
    skyweave::testing::write_frame(names.back(), frames[k]);
  }
  const std::string list = dir.file(stem + ".lis");
  skyweave::testing::write_list_file(list, names);
  return list;
}

inline std::string write_set(const skyweave::testing::TempDir& dir, const std::string& stem,
                             const std::vector<Exposure>& exposures) {
  std::vector<skyweave::testing::FrameDescription> frames;
  for (const Exposure& e : exposures) frames.push_back(exposure_frame(e));
  return write_set(dir, stem, frames);
}

}  // namespace specgrid_test
