/*
 * Builds WCS library records and sets their coordinate systems by name, passing each name as a
 * writable, terminated copy. A record is created first, then given its input system, and only then
 * can that system be adopted as native.
 */
#include "frames/refgrid/refgrid_wcs.h"

#include <cstring>
#include <vector>

#include "frames/refgrid/refgrid_ctypes.h"

namespace {

// The library takes names as char*; it does not change them, but a copy
// keeps our strings const.
std::vector<char> c_text(const std::string& s) {
  std::vector<char> text(s.begin(), s.end());
  text.push_back('\0');
  return text;
}

}  // namespace

skyweave::WcsPtr refgrid_wcs_create(double cra, double cdec, double scale, double crpix1,
                                    double crpix2, int naxis1, int naxis2, double crota2,
                                    const std::string& projection) {
  std::vector<char> proj = c_text(projection);
  return skyweave::WcsPtr(wcsxinit(cra, cdec, scale, crpix1, crpix2, naxis1, naxis2, crota2,
                                   2000, 0.0, proj.data()));
}

void refgrid_wcs_set_input(WorldCoor* w, const std::string& system) {
  std::vector<char> name = c_text(refgrid_library_system(system));
  wcsininit(w, name.data());
}

void refgrid_wcs_set_output(WorldCoor* w, const std::string& system) {
  std::vector<char> name = c_text(refgrid_library_system(system));
  wcsoutinit(w, name.data());
}

// Call refgrid_wcs_set_input first: the fields copied here are the ones that describe the input
// system.
void refgrid_wcs_adopt_input_as_native(WorldCoor* w) {
  w->syswcs = w->sysin;
  // Without a positive input equinox the record keeps the one it has.
  if (w->eqin > 0.0) w->equinox = w->eqin;
  // strncpy adds no terminator when the source fills the space, hence the explicit zero in the
  // last byte.
  std::strncpy(w->radecsys, w->radecin, sizeof w->radecsys - 1);
  w->radecsys[sizeof w->radecsys - 1] = '\0';
}
