/*
 * Loads a table's keywords into a map and builds a WCS record from them. The header for wcsinit is
 * put together in memory as 80-character cards, using the table's own value texts without
 * converting them to numbers. A keyword that is absent from the map stops the build with an
 * exception from text().
 */
#include "tests/support/tables/grf_readback.h"

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "support/table/tarn.h"

namespace skyweave::testing {

// A missing keyword throws in text(), but a value that does not begin with a number gives 0.
double GrfReadback::real(const std::string& name) const { return std::atof(text(name).c_str()); }

int GrfReadback::integer(const std::string& name) const { return std::atoi(text(name).c_str()); }

const std::string& GrfReadback::text(const std::string& name) const {
  const auto it = keys.find(name);
  if (it == keys.end()) throw std::runtime_error("GRF keyword missing: " + name);
  return it->second;
}

GrfReadback read_grf_table(const std::string& path) {
  GrfReadback g;
  TblFileInfo* info = nullptr;
  const int h = tbl_open(path.c_str(), &info);
  // On failure the caller gets opened == false and both counts at -1, not an exception.
  if (h < 0) return g;
  g.opened = true;
  g.ncols = info->ncols;
  g.nkeys = info->nkeys;
  for (int k = 0; k < info->nkeys; ++k) {
    TblKeyword rec{};
    // The count test keeps the first value when a keyword is repeated.
    if (tbl_keystruc(h, k, &rec) == TBL_OK && g.keys.count(rec.name) == 0)
      g.keys[rec.name] = rec.value;
  }
  tbl_close(h);
  return g;
}

namespace {

// Pads the key to 8 characters and the whole card to 80: NAXIS with value 2 starts "NAXIS   = 2".
// Longer text is cut, which would also lose a closing quote.
std::string card(const std::string& key, const std::string& value) {
  std::string c = key;
  c.resize(8, ' ');
  c += "= " + value;
  c.resize(80, ' ');
  return c;
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

}  // namespace

WcsPtr grf_wcs_from_table(const GrfReadback& g) {
  // As a FITS header, so the library reads the axis types (and with them
  // the coordinate system) the way it reads any image's.
  std::string header = card("SIMPLE", "T") + card("BITPIX", "-32") + card("NAXIS", "2");
  for (const char* key : {"NAXIS1", "NAXIS2", "CRPIX1", "CRPIX2", "CRVAL1", "CRVAL2", "CDELT1",
                          "CDELT2", "CROTA2", "EQUINOX"})
    header += card(key, g.text(key));
  header += card("CTYPE1", quoted(g.text("CTYPE1"))) + card("CTYPE2", quoted(g.text("CTYPE2")));
  std::string end = "END";
  // END is a card too and needs the full 80 characters, but has no "= ", so card() cannot make it.
  end.resize(80, ' ');
  header += end;
  std::vector<char> text(header.begin(), header.end());
  // wcsinit takes a plain C string, so the terminator is added to the writable copy.
  text.push_back('\0');
  return WcsPtr(wcsinit(text.data()));
}

}  // namespace skyweave::testing
