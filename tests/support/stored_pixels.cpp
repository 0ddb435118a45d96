/*
 * Reads an image's pixels through CFITSIO and compares them byte for byte with what a Python
 * script reads from the same file. The script's pixels come back in a raw file beside the image,
 * which is removed once loaded.
 */
#include "tests/support/stored_pixels.h"

#include <fitsio.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "synth/text_files.h"
#include "tests/support/python_check.h"

namespace skyweave::testing {

std::vector<float> read_stored_floats(const std::string& path) {
  fitsfile* f = nullptr;
  int status = 0;
  fits_open_file(&f, path.c_str(), READONLY, &status);
  long axes[2] = {0, 0};
  // CFITSIO calls do nothing once status is nonzero: after a failed open the axes stay 0, the
  // vector is empty and the check at the end reports the error.
  fits_get_img_size(f, 2, axes, &status);
  std::vector<float> pixels(static_cast<size_t>(axes[0] * axes[1]));
  float no_null = 0;  // no null test: NaN pixels come back as stored
  int any = 0;
  fits_read_img(f, TFLOAT, 1, static_cast<LONGLONG>(pixels.size()), &no_null, pixels.data(), &any,
                &status);
  int close_status = 0;
  if (f != nullptr) fits_close_file(f, &close_status);
  EXPECT_EQ(status, 0) << path;
  return pixels;
}

void expect_outside_readers_agree(const std::string& path) {
  const ProgramResult v = run_program("/usr/bin/fitsverify", {"-q", path});
  EXPECT_EQ(v.exit_status, 0) << v.output;
  const std::string raw_path = path + ".raw";
  const ProgramResult py =
      run_python(source_dir() + "/tests/support/image_readback.py", {path, raw_path});
  if (py.exit_status == kPythonModuleMissing) return;
  ASSERT_EQ(py.exit_status, 0) << py.output;
  const std::string raw = skyweave::synth::read_text_file(raw_path);
  std::remove(raw_path.c_str());
  const std::vector<float> ours = read_stored_floats(path);
  // Stops on unequal sizes, since memcmp below reads raw.size() bytes from both buffers.
  ASSERT_EQ(raw.size(), ours.size() * sizeof(float)) << path;
  // Bytes are compared because, as floats, NaN differs from itself and -0.0 equals 0.0.
  EXPECT_EQ(std::memcmp(raw.data(), ours.data(), raw.size()), 0) << path;
}

}  // namespace skyweave::testing
