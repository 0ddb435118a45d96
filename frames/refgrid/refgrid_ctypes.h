// Projection and coordinate-system names of the GRF: their normalisation,
// the axis types written into the GRF table, and the names handed to the
// WCS library.
#pragma once

#include <string>

// set_ctypes: normalises the projection (its first three characters, one
// of the 30 known codes) and the coordinate system (one of the ten known
// names it begins with), and forms CTYPE1/CTYPE2 as the axis prefix pair
// plus the projection code. A name refgrid does not know is reported with
// an error message; when the WCS library reads it (a projection code it
// implements, a sky system such as FK5, ICRS, B1950, FK4) the run goes on
// with the library's reading deciding the axis prefixes.
//   Given/Returned: projection, coord_system  the names, normalised in place
//   Returned:       ctype1, ctype2            the axis types
//   Result:  0  usable names
//           -1  a name neither refgrid nor the library can read (the run
//               must end)
int set_ctypes(std::string* projection, std::string* coord_system, std::string* ctype1,
               std::string* ctype2);

// refgrid_library_system: the system name to hand to the WCS library. The
// library reads every name that begins with "E" as ecliptic, so the
// equatorial names (any case, including the 8-character cut "Equatori" of
// the multi-frame table) become "J2000"; other names pass unchanged.
std::string refgrid_library_system(const std::string& name);

// refgrid_sky_system_code: the WCS library's code of a sky coordinate
// system (WCS_J2000, WCS_B1950, WCS_GALACTIC, WCS_ECLIPTIC or WCS_ICRS) for
// the name after refgrid_library_system; -1 when the library does not read
// it as a sky system.
int refgrid_sky_system_code(const std::string& name);
