// Projection and coordinate-system names: normalisation, axis types, and
// the names the WCS library receives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frames/refgrid/refgrid_ctypes.h"
#include "support/common/wcstools.h"

namespace {

struct CtypeCase {
  const char* projection;
  const char* system;
  int result;
  const char* projection_out;
  const char* system_out;
  const char* ctype1;
  const char* ctype2;
  bool reported = false;  // an "is not recognized" error is printed
};

TEST(SetCtypes, NormalisesNamesAndFormsAxisTypes) {
  const std::vector<CtypeCase> cases = {
      {"TAN", "J2000", 0, "TAN", "J2000", "RA---TAN", "DEC--TAN"},
      {"SIN-SIP", "J2000.0", 0, "SIN", "J2000", "RA---SIN", "DEC--SIN"},
      {"TAN", "Equatorial", 0, "TAN", "Equatorial", "RA---TAN", "DEC--TAN"},
      {"TAN", "EQUATORIAL", 0, "TAN", "EQUATORIAL", "RA---TAN", "DEC--TAN"},
      {"ZEA", "equatorial coordinates", 0, "ZEA", "equatorial", "RA---ZEA", "DEC--ZEA"},
      {"CAR", "GALACTIC", 0, "CAR", "GALACTIC", "GLON-CAR", "GLAT-CAR"},
      {"AIT", "ecliptic", 0, "AIT", "ecliptic", "ELON-AIT", "ELAT-AIT"},
      // Names only the library reads: the run goes on with its reading.
      {"TAN", "FK5", 0, "TAN", "FK5", "RA---TAN", "DEC--TAN", true},
      {"TAN", "ICRS", 0, "TAN", "ICRS", "RA---TAN", "DEC--TAN", true},
      {"TAN", "B1950", 0, "TAN", "B1950", "RA---TAN", "DEC--TAN", true},
      {"TAN", "FK4", 0, "TAN", "FK4", "RA---TAN", "DEC--TAN", true},
      {"SFL", "J2000", 0, "SFL", "J2000", "RA---SFL", "DEC--SFL", true},
      // Names neither reads.
      {"XYZ", "J2000", -1, "XYZ", "J2000", nullptr, nullptr, true},
      {"TAN", "XYZ", -1, "TAN", "XYZ", nullptr, nullptr, true},
      {"TAN", "linear", -1, "TAN", "linear", nullptr, nullptr, true},
      {"TAN", "FK5\nJ2000", -1, "TAN", "FK5\nJ2000", nullptr, nullptr, true},
      {"TAN", "", -1, "TAN", "", nullptr, nullptr, true},
  };
  for (const CtypeCase& c : cases) {
    std::string projection = c.projection, system = c.system, ctype1, ctype2;
    testing::internal::CaptureStdout();
    const int result = set_ctypes(&projection, &system, &ctype1, &ctype2);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, c.result) << c.projection << " " << c.system;
    EXPECT_EQ(projection, c.projection_out);
    EXPECT_EQ(system, c.system_out);
    if (c.ctype1 != nullptr) {
      EXPECT_EQ(ctype1, c.ctype1) << c.system;
      EXPECT_EQ(ctype2, c.ctype2) << c.system;
    }
    EXPECT_EQ(output.find("is not recognized\n") != std::string::npos, c.reported)
        << c.projection << " " << c.system;
  }
}

TEST(LibrarySystemName, EquatorialNamesReachTheLibraryAsJ2000) {
  for (const char* name : {"Equatorial", "EQUATORIAL", "equatorial", "Equatori", "equatori"}) {
    EXPECT_EQ(refgrid_library_system(name), "J2000") << name;
    EXPECT_EQ(refgrid_sky_system_code(name), WCS_J2000) << name;
  }
  // The library itself takes these names for ecliptic ones.
  EXPECT_EQ(wcscsys(const_cast<char*>("Equatorial")), WCS_ECLIPTIC);
  for (const char* name : {"J2000", "Galactic", "Ecliptic", "FK5", "B1950"})
    EXPECT_EQ(refgrid_library_system(name), name);
  EXPECT_EQ(refgrid_sky_system_code("Galactic"), WCS_GALACTIC);
  EXPECT_EQ(refgrid_sky_system_code("Ecliptic"), WCS_ECLIPTIC);
  EXPECT_EQ(refgrid_sky_system_code("B1950"), WCS_B1950);
  EXPECT_EQ(refgrid_sky_system_code("XYZ"), -1);
  // Other names keep the library's reading, which then also decides the
  // axis types: "Equ" is ecliptic to it.
  EXPECT_EQ(refgrid_sky_system_code("Equ"), WCS_ECLIPTIC);
}

}  // namespace
