// The stdio and FITS forms of the output-file writer: a write that fails
// (a file-size limit standing in for a full disk, a keyword the FITS
// library refuses) leaves the older file and no temporary, and the error
// names the file and the library's reason.
#include "support/output/output_stream.h"
#include "support/output/fits_output.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/program_limits.h"

namespace {

using skyweave::synth::read_text_file;
using skyweave::synth::TempDir;
using skyweave::synth::write_text_file;
using skyweave::testing::ScopedFileSizeLimit;

std::set<std::string> folder_names(const std::string& dir) {
  std::set<std::string> names;
  DIR* d = opendir(dir.c_str());
  for (dirent* e = readdir(d); e != nullptr; e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.insert(n);
  }
  closedir(d);
  return names;
}

TEST(OutputStream, WriteBeyondTheSizeLimitKeepsTheOlderFile) {
  TempDir tmp;
  const std::string target = tmp.file("geometry.tbl");
  write_text_file(target, "older table\n");
  skyweave::OutputStream out;
  std::string error;
  bool committed = true;
  {
    ScopedFileSizeLimit limit(100);
    ASSERT_TRUE(out.open(target, &error)) << error;
    for (int i = 0; i < 1000; ++i) std::fprintf(out.get(), "%8d row of the table\n", i);
    committed = out.commit(&error);
  }
  EXPECT_FALSE(committed);
  EXPECT_EQ(error, target + ": File too large");
  EXPECT_EQ(read_text_file(target), "older table\n");
  EXPECT_EQ(folder_names(tmp.path()), std::set<std::string>{"geometry.tbl"});

  ASSERT_TRUE(out.open(target, &error)) << error;
  std::fputs("new table\n", out.get());
  ASSERT_TRUE(out.commit(&error)) << error;
  EXPECT_EQ(read_text_file(target), "new table\n");
}

TEST(OutputStream, InputOfTheRunIsRefusedUnlessUpdatedOnPurpose) {
  TempDir tmp;
  const std::string input = tmp.file("frames.lst");
  write_text_file(input, "a.fits\n");
  skyweave::forget_input_files();
  skyweave::record_input_file(input);
  skyweave::OutputStream out;
  std::string error;
  EXPECT_FALSE(out.open(tmp.path() + "/./frames.lst", &error));
  EXPECT_EQ(error, tmp.path() + "/./frames.lst: names an input of this run");
  EXPECT_EQ(read_text_file(input), "a.fits\n");

  // A later file that takes the name (and perhaps the inode) is no input.
  std::remove(input.c_str());
  write_text_file(input, "b.fits\n");
  EXPECT_TRUE(out.open(input, &error)) << error;
  out.discard();

  skyweave::record_input_file(input);
  ASSERT_EQ(chmod(input.c_str(), 0640), 0);
  skyweave::record_input_file(input);
  skyweave::OutputFile update;
  ASSERT_TRUE(update.begin_update(input, &error)) << error;
  write_text_file(update.temp_path(), "c.fits\n");
  ASSERT_TRUE(update.commit(&error)) << error;
  struct stat st {};
  ASSERT_EQ(stat(input.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(read_text_file(input), "c.fits\n");
  skyweave::forget_input_files();
}

// Writes a 64 x 64 float image with one keyword; false and the library's
// status when a step fails.
bool write_image(skyweave::FitsOutput* out, double keyword, int* status) {
  long axes[2] = {64, 64};
  std::vector<float> pixels(64 * 64, 1.5f);
  fits_create_img(out->get(), FLOAT_IMG, 2, axes, status);
  fits_update_key(out->get(), TDOUBLE, "ALPHA", &keyword, "free parameter", status);
  fits_write_img(out->get(), TFLOAT, 1, 64 * 64, pixels.data(), status);
  return *status == 0;
}

TEST(FitsOutput, FailedKeywordOrPixelWriteLeavesNoImage) {
  TempDir tmp;
  const std::string target = tmp.file("interp_frame.fits");
  write_text_file(target, "older");
  std::string error;
  {
    skyweave::FitsOutput out;
    ASSERT_TRUE(out.create(target, &error)) << error;
    int status = 0;
    EXPECT_FALSE(write_image(&out, std::nan(""), &status));
  }
  EXPECT_EQ(read_text_file(target), "older");
  EXPECT_EQ(folder_names(tmp.path()), std::set<std::string>{"interp_frame.fits"});

  skyweave::FitsOutput out;
  bool committed = true;
  int status = 0;
  {
    ScopedFileSizeLimit limit(8000);
    ASSERT_TRUE(out.create(target, &error)) << error;
    // The library may report the failure at the pixel write or at the close.
    if (write_image(&out, 0.5, &status)) {
      committed = out.commit(&error);
    } else {
      committed = false;
      error = skyweave::fits_status_text(status);
    }
  }
  EXPECT_FALSE(committed);
  EXPECT_NE(error.find("(File too large)"), std::string::npos) << error;
  out.discard();
  EXPECT_EQ(read_text_file(target), "older");
  EXPECT_EQ(folder_names(tmp.path()), std::set<std::string>{"interp_frame.fits"});

  ASSERT_TRUE(out.create(target, &error)) << error;
  status = 0;
  ASSERT_TRUE(write_image(&out, 0.5, &status));
  ASSERT_TRUE(out.commit(&error)) << error;
  fitsfile* back = nullptr;
  ASSERT_EQ(fits_open_file(&back, target.c_str(), READONLY, &status), 0);
  double alpha = 0.0;
  fits_read_key(back, TDOUBLE, "ALPHA", &alpha, nullptr, &status);
  fits_close_file(back, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(alpha, 0.5);
}

// Only the zeros that fill the last block fail to reach the disk: the
// library's close reports nothing, the writer still finds the file short.
TEST(FitsOutput, CutLastBlockLeavesNoImage) {
  TempDir tmp;
  const std::string target = tmp.file("tile.fits");
  write_text_file(target, "older");
  skyweave::FitsOutput out;
  std::string error;
  bool committed = true;
  {
    // One header block, then 16384 bytes of pixels end at 19264; the block
    // they end in is filled to 20160.
    ScopedFileSizeLimit limit(19500);
    ASSERT_TRUE(out.create(target, &error)) << error;
    int status = 0;
    ASSERT_TRUE(write_image(&out, 0.5, &status)) << status;
    committed = out.commit(&error);
  }
  EXPECT_FALSE(committed);
  EXPECT_EQ(read_text_file(target), "older");
  EXPECT_EQ(folder_names(tmp.path()), std::set<std::string>{"tile.fits"});
}

}  // namespace
