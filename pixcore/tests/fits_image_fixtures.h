// Exact-valued FITS fixtures for the image-class tests: a primary image of
// given BITPIX, size and pixel values (physical values; BZERO/BSCALE, BLANK,
// extra keywords and checksums as asked), written with CFITSIO into a
// test's TempDir.
#pragma once

#include <fitsio.h>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/common/fits_file.h"

namespace pixcore_test {

struct KeyCard {
  std::string name;
  double value;  // written as a double keyword
};

struct FitsFixture {
  int bitpix = -32;
  std::vector<long> axes = {3, 2};  // NAXIS1, NAXIS2, ...
  std::vector<double> pixels;       // physical values, nx*ny*... of them
  double bzero = 0.0;               // written with BSCALE 1 when not 0
  bool blank = false;               // write BLANK (-32768 for 16 bits, 0 for 8, INT32_MIN for 32)
  std::vector<KeyCard> keys;        // extra double keywords
  std::vector<std::pair<std::string, long>> int_keys;  // extra integer keywords
  bool checksum = false;            // CHECKSUM and DATASUM of the written HDU
};

inline void fixture_check(int status, const std::string& what) {
  if (status == 0) return;
  char text[FLEN_STATUS] = {0};
  fits_get_errstatus(status, text);
  throw std::runtime_error(what + ": CFITSIO " + std::to_string(status) + " " + text);
}

// Writes `f` to `path`, replacing a file there.
inline void write_fixture(const std::string& path, const FitsFixture& f) {
  skyweave::FitsFile file;
  int status = 0;
  fits_create_file(file.out(), ("!" + path).c_str(), &status);
  fixture_check(status, "create " + path);
  std::vector<long> axes = f.axes;
  fits_create_img(file.get(), f.bitpix, static_cast<int>(axes.size()), axes.data(), &status);
  if (f.bzero != 0.0) {
    double one = 1.0, zero = f.bzero;
    fits_write_key(file.get(), TDOUBLE, "BSCALE", &one, "", &status);
    fits_write_key(file.get(), TDOUBLE, "BZERO", &zero, "", &status);
    fits_set_bscale(file.get(), 1.0, f.bzero, &status);
  }
  if (f.blank) {
    long blank = f.bitpix == 8 ? 0 : (f.bitpix == 16 ? -32768 : -2147483647L - 1);
    fits_write_key(file.get(), TLONG, "BLANK", &blank, "", &status);
  }
  for (const KeyCard& k : f.keys) {
    double v = k.value;
    fits_write_key(file.get(), TDOUBLE, k.name.c_str(), &v, "", &status);
  }
  for (const auto& k : f.int_keys) {
    long v = k.second;
    fits_write_key(file.get(), TLONG, k.first.c_str(), &v, "", &status);
  }
  if (!f.pixels.empty()) {
    std::vector<double> px = f.pixels;
    fits_write_img(file.get(), TDOUBLE, 1, static_cast<LONGLONG>(px.size()), px.data(), &status);
  }
  if (f.checksum) fits_write_chksum(file.get(), &status);
  fixture_check(status, "write " + path);
  fixture_check(file.close(), "close " + path);
}

// Integer pixels written raw (no scaling), for blank patterns.
inline void write_raw_shorts(const std::string& path, long nx, long ny, const std::vector<short>& px) {
  skyweave::FitsFile file;
  int status = 0;
  fits_create_file(file.out(), ("!" + path).c_str(), &status);
  long axes[2] = {nx, ny};
  fits_create_img(file.get(), SHORT_IMG, 2, axes, &status);
  std::vector<short> copy = px;
  fits_write_img(file.get(), TSHORT, 1, static_cast<LONGLONG>(copy.size()), copy.data(), &status);
  fixture_check(status, "write " + path);
  fixture_check(file.close(), "close " + path);
}

// fitsverify's verdict on a file: success when it reports no errors.
inline ::testing::AssertionResult passes_fitsverify(const std::string& path) {
  const std::string command = "fitsverify -q -e '" + path + "' 2>&1";
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return ::testing::AssertionFailure() << "cannot run fitsverify";
  std::string out;
  char buf[512];
  while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
  const int rc = pclose(p);
  // fitsverify exits with the number of errors (warnings ignored with -e).
  if (rc == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "fitsverify on " << path << " (rc " << rc << "):\n" << out;
}

}  // namespace pixcore_test
