// The GRF step of the outlier and co-addition modules: a usable grid gives
// its record and CD matrix; a table without a usable grid stops the step
// with INCRT_PARAMS naming the table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "outliers/common/mosaic_grf.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

namespace {

struct GrfCase {
  const char* what;
  std::vector<std::string> changes;  // keyword lines replacing or adding to the base
  int code;
  std::string shown;
};

// Builds the table from a usable base grid. A change replaces the base line with the same text
// before " = ", type word included, so "\int NAXIS1 = 0" takes the place of "\int NAXIS1 = 100".
std::string grf_text(const std::vector<std::string>& changes) {
  std::vector<std::string> lines = {
      "\\real CRVAL1 = 150.0", "\\real CRVAL2 = 2.0",     "\\real CRPIX1 = 50.5",
      "\\real CRPIX2 = 40.5",  "\\real CDELT1 = -0.0002", "\\real CDELT2 = 0.0002",
      "\\real CROTA2 = 30.0",  "\\int NAXIS1 = 100",      "\\int NAXIS2 = 80"};
  for (const std::string& c : changes) {
    const std::string key = c.substr(0, c.find(" = "));
    bool replaced = false;
    for (std::string& l : lines) {
      if (l.substr(0, l.find(" = ")) == key) {
        l = c;
        replaced = true;
      }
    }
    // Keywords that the base lacks, such as CTYPE1 and CTYPE2, are added at the end.
    if (!replaced) lines.push_back(c);
  }
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

TEST(MosaicGrf, UsableGridsOnly) {
  const std::vector<GrfCase> cases = {
      {"a usable grid", {}, 0, ""},
      {"no pixels along x", {"\\int NAXIS1 = 0"}, 0x040019, "does not define a usable grid"},
      {"no increment along y", {"\\real CDELT2 = 0"}, 0x040019, "does not define a usable grid"},
      {"an unknown projection",
       {"\\char CTYPE1 = RA---QQQ", "\\char CTYPE2 = DEC--QQQ"},
       0x040019,
       "does not define a usable grid"},
  };
  for (const GrfCase& c : cases) {
    skyweave::synth::TempDir dir;
    const std::string path = dir.file("grf.tbl");
    skyweave::synth::write_text_file(path, grf_text(c.changes));
    double cd[4] = {};
    ModuleStatus status;
    testing::internal::CaptureStdout();
    skyweave::WcsPtr wcs = mosaic_grf_read(path.c_str(), cd, &status);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status.code, c.code) << c.what << "\n" << out;
    // A record must come back exactly when the code is 0.
    EXPECT_EQ(wcs != nullptr, c.code == 0) << c.what;
    if (c.code != 0) {
      // The message has to name the table, so its path is put in here and `shown` holds only the
      // ending.
      EXPECT_NE(out.find("GRF table " + path + " " + c.shown), std::string::npos) << out;
      continue;
    }
    // The base grid is turned by CROTA2 = 30 degrees.
    const double r = 30.0 * M_PI / 180.0;
    // With cos 30 = 0.8660, the diagonal elements are about -1.732e-4 and 1.732e-4.
    EXPECT_NEAR(cd[0], -0.0002 * std::cos(r), 1e-15);
    EXPECT_NEAR(cd[3], 0.0002 * std::cos(r), 1e-15);
    // With sin 30 = 0.5 the size is 1e-4. Only the magnitude is compared, so the test does not fix
    // the sign of this element.
    EXPECT_NEAR(std::fabs(cd[1]), 0.0002 * std::sin(r), 1e-15);
  }
}

}  // namespace
