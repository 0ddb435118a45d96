/*
 * Settles which projection and sky system the grid uses and builds the two axis types from them.
 * set_ctypes runs each name through its normaliser, which first tries refgrid's own table and,
 * failing that, prints a message and asks the WCS library. The library is probed with a throwaway
 * grid for projections and with its system parser for sky systems. Equatorial names are translated
 * to J2000 before they reach that parser.
 */
#include "frames/refgrid/refgrid_ctypes.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <vector>

#include "frames/refgrid/refgrid_wcs.h"
#include "support/common/wcstools.h"

namespace {

const char* const kProjections[] = {"LIN", "AZP", "TAN", "SIN", "STG", "ARC", "ZPN", "ZEA",
                                    "AIR", "CYP", "CAR", "MER", "CEA", "COP", "COD", "COE",
                                    "COO", "BON", "PCO", "GLS", "PAR", "AIT", "MOL", "CSC",
                                    "QSC", "TSC", "NCP", "DSS", "PLT", "TNX"};

// Both prefixes are five characters long, so adding a three-letter projection code gives an
// eight-character axis type such as GLON-TAN.
struct SystemName {
  const char* name;
  const char* prefix1;
  const char* prefix2;
};

// Tried in this order; the first name the value begins with wins.
const SystemName kSystems[] = {
    {"J2000", "RA---", "DEC--"},      {"Equatorial", "RA---", "DEC--"},
    {"EQUATORIAL", "RA---", "DEC--"}, {"equatorial", "RA---", "DEC--"},
    {"Galactic", "GLON-", "GLAT-"},   {"GALACTIC", "GLON-", "GLAT-"},
    {"galactic", "GLON-", "GLAT-"},   {"Ecliptic", "ELON-", "ELAT-"},
    {"ECLIPTIC", "ELON-", "ELAT-"},   {"ecliptic", "ELON-", "ELAT-"}};

// Text that can stand as one value of a GRF table line.
bool is_plain_word(const std::string& s) {
  if (s.empty()) return false;
  for (unsigned char c : s) {
    // Rejects blanks and control characters. The unsigned type matters, as isgraph is undefined
    // for negative values.
    if (!std::isgraph(c)) return false;
  }
  return true;
}

// Whether the WCS library implements a projection of this code (it takes
// codes it does not know as linear).
bool library_reads_projection(const std::string& code) {
  if (code.size() != 3 || !is_plain_word(code)) return false;
  // The library takes a writable C string, so the code is copied into a buffer with its own
  // terminator.
  std::vector<char> text(code.begin(), code.end());
  text.push_back('\0');
  const skyweave::WcsPtr w(wcsxinit(0.0, 0.0, 1.0, 1.0, 1.0, 2, 2, 0.0, 2000, 0.0, text.data()));
  // A code taken as linear does not pass, and neither does a failed setup, which leaves the
  // pointer null.
  return w && w->prjcode > WCS_LIN;
}

// Normalises the projection; false when neither refgrid nor the library
// reads it.
bool normalise_projection(std::string* projection) {
  // Three characters decide, so "TAN-SIP" becomes "TAN". A shorter name matches no entry in the
  // table.
  const std::string code = projection->substr(0, 3);
  for (const char* known : kProjections) {
    if (code == known) {
      *projection = code;
      return true;
    }
  }
  std::printf("\n* * * E R R O R:  Projection type %s is not recognized\n", projection->c_str());
  if (!library_reads_projection(code)) return false;
  *projection = code;
  return true;
}

// Normalises the system and picks the axis prefixes; false when neither
// refgrid nor the library reads it as a sky system.
bool normalise_system(std::string* system, std::string* prefix1, std::string* prefix2) {
  for (const SystemName& s : kSystems) {
    // The value must begin with the whole table name: "J2000.0" is shortened to "J2000", while the
    // cut form "Equatori" matches nothing here and goes on to the library check.
    if (system->compare(0, std::char_traits<char>::length(s.name), s.name) == 0) {
      *system = s.name;
      *prefix1 = s.prefix1;
      *prefix2 = s.prefix2;
      return true;
    }
  }
  std::printf("\n* * * E R R O R:  Coordinate system %s is not recognized\n", system->c_str());
  if (!is_plain_word(*system)) return false;
  // Only the prefixes are set from here on; the name keeps the spelling it came with.
  switch (refgrid_sky_system_code(*system)) {
    case WCS_J2000: case WCS_B1950: case WCS_ICRS:
      *prefix1 = "RA---", *prefix2 = "DEC--";
      return true;
    case WCS_GALACTIC:
      *prefix1 = "GLON-", *prefix2 = "GLAT-";
      return true;
    case WCS_ECLIPTIC:
      *prefix1 = "ELON-", *prefix2 = "ELAT-";
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string refgrid_library_system(const std::string& name) {
  static const char kEquatorial[] = "equatori";
  const std::size_t n = sizeof kEquatorial - 1;
  // Shorter names cannot match, and returning early keeps the index below in range.
  if (name.size() < n) return name;
  for (std::size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(name[i])) != kEquatorial[i]) return name;
  }
  return "J2000";
}

int refgrid_sky_system_code(const std::string& name) {
  std::string lib = refgrid_library_system(name);
  std::vector<char> text(lib.begin(), lib.end());
  text.push_back('\0');
  const int code = wcscsys(text.data());
  switch (code) {
    // Other codes the library may return are not sky systems refgrid can use, so they all become
    // -1.
    case WCS_J2000: case WCS_B1950: case WCS_GALACTIC: case WCS_ECLIPTIC: case WCS_ICRS:
      return code;
    default:
      return -1;
  }
}

int set_ctypes(std::string* projection, std::string* coord_system, std::string* ctype1,
               std::string* ctype2) {
  std::string prefix1 = "RA---", prefix2 = "DEC--";
  // Both normalisers run before their results are combined, so one run reports a bad projection
  // and a bad system together.
  const bool projection_ok = normalise_projection(projection);
  const bool system_ok = normalise_system(coord_system, &prefix1, &prefix2);
  // The axis types are formed even after a failure, from default prefixes if need be, so a caller
  // has to check the result before using them.
  const std::string code = projection->substr(0, 3);
  *ctype1 = prefix1 + code;
  *ctype2 = prefix2 + code;
  return projection_ok && system_ok ? 0 : -1;
}
