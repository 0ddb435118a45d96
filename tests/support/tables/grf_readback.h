// Reads a GRF table back with the TARN reader (test-support tables
// library), and makes the libwcs record of its grid.
#pragma once

#include <map>
#include <string>

#include "support/common/wcstools.h"

namespace skyweave::testing {

struct GrfReadback {
  bool opened = false;
  int ncols = -1;
  int nkeys = -1;
  std::map<std::string, std::string> keys;  // first value of every keyword

  double real(const std::string& name) const;
  int integer(const std::string& name) const;
  const std::string& text(const std::string& name) const;
};

GrfReadback read_grf_table(const std::string& path);

// The GRF as a WCS library record built from the table's keywords alone
// (axis types, reference pixel and value, increments, rotation, size,
// equinox), written as FITS cards so the library reads the coordinate
// system from the axis types as it does for any image.
WcsPtr grf_wcs_from_table(const GrfReadback& grf);

}  // namespace skyweave::testing
