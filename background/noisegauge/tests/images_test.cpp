// noisegauge's images end to end: reading, box checks, masks, plane
// selection and the S/N and noise images with their keywords.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "background/noisegauge/tests/noisegauge_runner.h"
#include "synth/fits_frames.h"
#include "synth/fits_readback.h"
#include "synth/temp_dir.h"
#include "tests/support/folder_files.h"

namespace {

using noisegauge_testing::run_noisegauge;
using skyweave::synth::FitsImageData;
using skyweave::synth::FrameDescription;
using skyweave::synth::read_fits_image;
using skyweave::synth::TempDir;

// Runs the whole program in a temporary folder and judges it by its exit status, its printed text
// and the FITS images it leaves there. The tests describe a frame, mostly through noise_frame, and
// write it as the input. Where the division itself is checked, frame_pixels supplies the same
// pixels again for expect_snr_is_image_over_noise. Runs that must fail are also checked for output
// images, which must not exist.
FrameDescription noise_frame(long nx, long ny, long nz = 0) {
  FrameDescription frame;
  frame.nx = nx;
  frame.ny = ny;
  frame.nz = nz;
  frame.background = 100.0;
  frame.noise_sigma = 5.0;
  return frame;
}

long count_cards(const std::vector<std::string>& cards, const std::string& start) {
  long n = 0;
  // Compares only the start of a card, so the value after a keyword does not matter. Each match
  // adds 1, and a keyword written twice therefore shows up as 2.
  for (const std::string& card : cards) n += card.compare(0, start.size(), start) == 0;
  return n;
}

bool exists(const std::string& path) {
  // Tests by opening for reading, which leaves the file unchanged; a file that cannot be read
  // counts as missing.
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (f != nullptr) std::fclose(f);
  return f != nullptr;
}

// Every S/N value is the image value over the noise, to float precision.
void expect_snr_is_image_over_noise(const std::vector<double>& image, const FitsImageData& snr,
                                    const FitsImageData& noise, long offset = 0) {
  // Must hold before the loop, which uses an index from one image in the other.
  ASSERT_EQ(snr.pixels.size(), noise.pixels.size());
  for (std::size_t k = 0; k < snr.pixels.size(); ++k) {
    // The offset picks the plane of a cube: the third plane of 64 x 64 images starts at 2 * 64 *
    // 64 = 8192.
    const double expected = image[offset + k] / noise.pixels[k];
    // The tolerance scales with the value because the outputs hold 32-bit floats, whose rounding
    // error is relative.
    ASSERT_NEAR(snr.pixels[k], expected, 1e-6 * std::fabs(expected)) << k;
  }
}

TEST(NoisegaugeImages, BoxSizesMustTileTheImageLessItsEdge) {
  struct Row {
    const char* box;
    int exit_status;
    long written_box;  // SNRBOXX of the output
  };
  // An edge of 8 on both sides leaves 256 - 16 = 240 pixels. Boxes of 16 fit 15 times, and 0
  // stands for one box of the full 240. Boxes of 31 fit seven times with 23 pixels left over, so
  // that run is refused.
  const Row rows[] = {{"16", 0, 16}, {"0", 0, 240}, {"31", 0x54, 0}};
  TempDir dir;
  skyweave::synth::write_frame(dir.file("in.fits"), noise_frame(256, 256));
  for (const Row& row : rows) {
    // Each row has its own output name, so a file from an earlier row cannot upset the check that
    // nothing was written.
    const std::string output = std::string("snr") + row.box + ".fits";
    const auto result = run_noisegauge(dir.path(), {"-i", "in.fits", "-o", output, "-den", "1",
                                                    "-e", "8", "-sx", row.box, "-sy", row.box});
    EXPECT_EQ(result.exit_status, row.exit_status) << row.box << "\n" << result.output;
    if (row.exit_status != 0) {
      EXPECT_FALSE(exists(dir.file(output)));
      continue;
    }
    const FitsImageData snr = read_fits_image(dir.file(output));
    EXPECT_EQ(skyweave::synth::keyword_long(snr.cards, "SNRBOXX"), row.written_box);
    EXPECT_EQ(skyweave::synth::keyword_long(snr.cards, "SNRBOXY"), row.written_box);
    EXPECT_EQ(skyweave::synth::keyword_long(snr.cards, "SNREDGPX"), 8);
  }
}

// The input image is an input of the run: a log named like it goes to
// standard output and the image stays as it was.
TEST(NoisegaugeImages, ALogNamedLikeTheInputLeavesTheInputWhole) {
  TempDir dir;
  skyweave::synth::write_frame(dir.file("in.fits"), noise_frame(64, 64));
  // Reads the file anew at each call, in binary mode so that no byte is translated, which lets one
  // lambda serve before and after the run.
  const auto bytes = [&] {
    std::ifstream in(dir.file("in.fits"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string before = bytes();
  const auto result =
      run_noisegauge(dir.path(), {"-i", "in.fits", "-o", "snr.fits", "-den", "1", "-l", "in.fits"});
  // The clash of names is not an error: the run goes on and ends with 0.
  EXPECT_EQ(result.exit_status, 0) << result.output;
  EXPECT_EQ(bytes(), before);
  // The first line of the parameter log turns up in the printed text, which shows that the log was
  // diverted and not dropped.
  EXPECT_NE(result.output.find("Program NOISEGAUGE"), std::string::npos) << result.output;
}

TEST(NoisegaugeImages, LastOfThreePlanes) {
  TempDir dir;
  const FrameDescription frame = noise_frame(64, 64, 3);
  skyweave::synth::write_frame(dir.file("cube.fits"), frame);
  const auto result =
      run_noisegauge(dir.path(), {"-i", "cube.fits", "-o", "snr.fits", "-on", "noise.fits", "-den",
                                  "2", "-sx", "16", "-sy", "16", "-z", "3"});
  ASSERT_EQ(result.exit_status, 0) << result.output;
  const FitsImageData snr = read_fits_image(dir.file("snr.fits"));
  const FitsImageData noise = read_fits_image(dir.file("noise.fits"));
  // The third axis is kept with length 1, although only one plane was computed.
  EXPECT_EQ(snr.naxes, (std::vector<long>{64, 64, 1}));
  EXPECT_EQ(noise.naxes, (std::vector<long>{64, 64, 1}));
  EXPECT_EQ(count_cards(snr.cards, "COMMENT COMPUTATION PERFORMED ON LAST PLANE ONLY"), 1);
  // The offset skips two planes, so a run that used the first or second plane would fail here.
  expect_snr_is_image_over_noise(skyweave::synth::frame_pixels(frame), snr, noise, 2 * 64 * 64);
  EXPECT_EQ(skyweave::synth::keyword_string(snr.cards, "SNRNFUNC"), "DATASCALE");
  EXPECT_EQ(skyweave::synth::keyword_string(snr.cards, "SNRINTRP"), "BiLinear");
}

TEST(NoisegaugeImages, ModelNoiseAndReadNoiseImage) {
  TempDir dir;
  FrameDescription flat = noise_frame(16, 16);
  flat.background = 1000.0;
  // Without noise each pixel is exactly 1000, so one expected value holds for the whole image.
  flat.noise_sigma = 0.0;
  skyweave::synth::write_frame(dir.file("flat.fits"), flat);
  // Copied from flat to get the same 16 x 16 size; its pixels all hold the read noise 10.
  FrameDescription read_noise = flat;
  read_noise.background = 10.0;
  skyweave::synth::write_frame(dir.file("rn.fits"), read_noise);
  // Two planes make the read noise image unfit, and the last row expects 0x56 for it.
  read_noise.nz = 2;
  skyweave::synth::write_frame(dir.file("rn2.fits"), read_noise);
  struct Row {
    std::vector<std::string> extra;
    int exit_status;
  };
  // The first two rows give the same read noise, once as a number and once as an image, so both
  // must lead to the same results.
  const Row rows[] = {{{"-r", "10"}, 0}, {{"-ri", "rn.fits"}, 0}, {{"-ri", "rn2.fits"}, 0x56}};
  for (const Row& row : rows) {
    std::vector<std::string> args = {"-i",   "flat.fits", "-o", "snr.fits", "-on", "noise.fits",
                                     "-den", "4",         "-g", "5",        "-c",  "20"};
    args.insert(args.end(), row.extra.begin(), row.extra.end());
    // Removes the noise image of the row before; otherwise the failing last row would find that
    // old file and the check would go wrong.
    std::remove(dir.file("noise.fits").c_str());
    const auto result = run_noisegauge(dir.path(), args);
    ASSERT_EQ(result.exit_status, row.exit_status) << result.output;
    if (row.exit_status != 0) {
      EXPECT_FALSE(exists(dir.file("noise.fits")));
      continue;
    }
    const FitsImageData noise = read_fits_image(dir.file("noise.fits"));
    const FitsImageData snr = read_fits_image(dir.file("snr.fits"));
    // 14.8324 is sqrt(220), the figure the ModelNoise test gets from the same inputs, and 1000 /
    // 14.8324 = 67.420.
    for (double v : noise.pixels) ASSERT_NEAR(v, 14.8324, 1e-4);
    for (double v : snr.pixels) ASSERT_NEAR(v, 67.420, 1e-3);
    EXPECT_EQ(skyweave::synth::keyword_string(snr.cards, "SNRNFUNC"), "MODEL");
    // The run was given a single gain, and it must show up for channel 3 as well.
    EXPECT_EQ(skyweave::synth::keyword_double(snr.cards, "SNRGNCH3"), 5.0);
    // The model works without boxes, so no box size may be recorded.
    EXPECT_FALSE(skyweave::synth::find_card(snr.cards, "SNRBOXX"));
  }
}

TEST(NoisegaugeImages, PmaskAloneMarksOnlyItsBits) {
  TempDir dir;
  const FrameDescription frame = noise_frame(32, 32);
  skyweave::synth::write_frame(dir.file("in.fits"), frame);
  // Each entry is column, row and bits. Bit 16384 at column 3, row 4 must mask its pixel, while
  // bit 1 at column 20, row 21 must not.
  skyweave::synth::write_mask(dir.file("pmask.fits"), frame, {{3, 4, 16384}, {20, 21, 1}});
  const auto result = run_noisegauge(dir.path(), {"-i", "in.fits", "-o", "snr.fits", "-den", "1",
                                                  "-sx", "8", "-sy", "8", "-p", "pmask.fits"});
  ASSERT_EQ(result.exit_status, 0) << result.output;
  const FitsImageData snr = read_fits_image(dir.file("snr.fits"));
  for (long k = 0; k < 32 * 32; ++k) {
    // The one masked pixel has index 4 * 32 + 3 = 131. The test covers both directions: that pixel
    // is NaN and no other is.
    EXPECT_EQ(std::isnan(snr.pixels[k]), k == 4 * 32 + 3) << k;
  }
}

TEST(NoisegaugeImages, TooManyMaskedPixelsWriteNothing) {
  struct Row {
    int masked;  // of the 25 pixels of the first 5 x 5 box
    int exit_status;
    const char* status_line;
  };
  // 13 of 25 pixels are more than half of the box. 24 leave a single value, which has no standard
  // deviation, and that ends with a different status.
  const Row rows[] = {{13, 0x57, "0x0057"}, {24, 0x23, "0x0023"}};
  for (const Row& row : rows) {
    TempDir dir;
    const FrameDescription frame = noise_frame(10, 10);
    skyweave::synth::write_frame(dir.file("in.fits"), frame);
    std::vector<skyweave::synth::MaskBits> bits;
    // Fills the first box column by column: k = 12 gives column 2, row 2. Up to 25 entries stay
    // inside the 5 x 5 box.
    for (int k = 0; k < row.masked; ++k) bits.push_back({k / 5, k % 5, 16384});
    skyweave::synth::write_mask(dir.file("pmask.fits"), frame, bits);
    const auto result =
        run_noisegauge(dir.path(), {"-i", "in.fits", "-o", "snr.fits", "-on", "noise.fits", "-den",
                                    "1", "-sx", "5", "-sy", "5", "-p", "pmask.fits"});
    EXPECT_EQ(result.exit_status, row.exit_status) << result.output;
    // The log prints the status with four hexadecimal digits, so 0x57 is looked up as "0x0057".
    EXPECT_NE(result.output.find(row.status_line), std::string::npos) << result.output;
    EXPECT_FALSE(exists(dir.file("snr.fits")));
    EXPECT_FALSE(exists(dir.file("noise.fits")));
  }
}

// An output name that no file can take (a folder entry holds 255 bytes) is
// refused before either image is written, whichever of the two it is.
TEST(NoisegaugeImages, OutputNameTooLongWritesNothing) {
  // 256 letters and ".fits" make 261 bytes, over the limit of a folder entry.
  const std::string long_name = std::string(256, 'n') + ".fits";
  // The bad name is tried in both places, because a check made only when the second file is
  // created would come after the first image.
  const std::vector<std::vector<std::string>> outputs = {{"-o", "snr.fits", "-on", long_name},
                                                         {"-o", long_name, "-on", "noise.fits"}};
  for (const auto& names : outputs) {
    SCOPED_TRACE(names[1] + " " + names[3].substr(0, 12));
    TempDir dir;
    skyweave::synth::write_frame(dir.file("in.fits"), noise_frame(32, 32));
    // Taken after the input is written, so that only what the run itself adds or changes makes a
    // difference.
    const auto before = skyweave::testing::folder_files(dir.path());
    std::vector<std::string> args = {"-i", "in.fits", "-den", "1", "-sx", "8", "-sy", "8"};
    args.insert(args.end(), names.begin(), names.end());
    const auto result = run_noisegauge(dir.path(), args);
    EXPECT_EQ(result.exit_status, 105) << result.output;  // CFITSIO's FILE_NOT_CREATED
    EXPECT_NE(result.output.find("Error creating " + long_name + ": File name too long"),
              std::string::npos)
        << result.output;
    // The log must also name the output step as the place of the failure.
    EXPECT_NE(result.output.find("Function 0x0015: NOISEGAUGE_OUTPUT"), std::string::npos)
        << result.output;
    skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(dir.path()));
  }
}

// An integer input's scaling keywords are not carried into the float
// outputs, and a second run on an output updates its SNR keywords in place.
TEST(NoisegaugeImages, IntegerInputAndSecondRun) {
  TempDir dir;
  FrameDescription frame = noise_frame(32, 32);
  frame.bitpix = 16;
  // FITS has no unsigned 16-bit type; such data are stored as signed values with a BZERO offset,
  // which gives the input a scaling keyword to drop.
  frame.unsigned16 = true;
  frame.background = 1000.0;
  skyweave::synth::write_frame(dir.file("in.fits"), frame);
  // The frame has no third axis, yet -z 2 must be accepted.
  auto result = run_noisegauge(dir.path(), {"-i", "in.fits", "-o", "snr.fits", "-on", "noise.fits",
                                            "-den", "1", "-sx", "8", "-sy", "8", "-z", "2"});
  ASSERT_EQ(result.exit_status, 0) << result.output;
  const FitsImageData snr = read_fits_image(dir.file("snr.fits"));
  const FitsImageData noise = read_fits_image(dir.file("noise.fits"));
  for (const FitsImageData* image : {&snr, &noise}) {
    // -32 is the FITS code for 32-bit floating point.
    EXPECT_EQ(image->bitpix, -32);
    // If copied, these keywords would make a reader rescale values that are already physical.
    for (const char* key : {"BZERO", "BSCALE", "BLANK"}) {
      EXPECT_FALSE(skyweave::synth::find_card(image->cards, key)) << key;
    }
  }
  expect_snr_is_image_over_noise(skyweave::synth::frame_pixels(frame), snr, noise);

  // The second run differs in noise type and plane option, so keywords left over from the first
  // can be told from new ones.
  result =
      run_noisegauge(dir.path(), {"-i", "snr.fits", "-o", "snr2.fits", "-den", "4", "-z", "3"});
  ASSERT_EQ(result.exit_status, 0) << result.output;
  const std::vector<std::string> cards = skyweave::synth::read_fits_cards(dir.file("snr2.fits"));
  EXPECT_EQ(count_cards(cards, "SNRVERSN"), 1);
  EXPECT_EQ(count_cards(cards, "SNRNFUNC"), 1);
  // Counts every wording of the comment. Together with the next check it shows that the first
  // run's comment was replaced, not joined by a second one.
  EXPECT_EQ(count_cards(cards, "COMMENT COMPUTATION PERFORMED ON"), 1);
  EXPECT_EQ(count_cards(cards, "COMMENT COMPUTATION PERFORMED ON LAST PLANE ONLY"), 1);
  EXPECT_EQ(skyweave::synth::keyword_string(cards, "SNRNFUNC"), "MODEL");
  EXPECT_EQ(skyweave::synth::keyword_string(cards, "SNRINPUT"), "snr.fits");
  // The first run used boxes and the model does not, so the box size carried in by the input must
  // be removed.
  EXPECT_FALSE(skyweave::synth::find_card(cards, "SNRBOXX"));
}

TEST(NoisegaugeImages, OutputsPassFitsverify) {
  // The test needs the external fitsverify program; where the shell cannot find it, the test is
  // skipped instead of failing.
  if (std::system("command -v fitsverify >/dev/null 2>&1") != 0) GTEST_SKIP() << "no fitsverify";
  TempDir dir;
  skyweave::synth::write_frame(dir.file("cube.fits"), noise_frame(32, 32, 2));
  const auto result = run_noisegauge(dir.path(), {"-i", "cube.fits", "-o", "snr.fits", "-on",
                                                  "noise.fits", "-den", "3", "-t", "0.8"});
  ASSERT_EQ(result.exit_status, 0) << result.output;
  for (const char* name : {"snr.fits", "noise.fits"}) {
    const std::string command = "fitsverify -q " + dir.file(name) + " >/dev/null 2>&1";
    // Only the exit status counts, since the command discards what fitsverify prints.
    EXPECT_EQ(std::system(command.c_str()), 0) << name;
  }
  const FitsImageData snr = read_fits_image(dir.file("snr.fits"));
  // No -z is given, so both planes are computed and the third axis keeps its length of 2.
  EXPECT_EQ(snr.naxes, (std::vector<long>{32, 32, 2}));
  // The tolerance allows for a fraction that has passed through a float, where 0.8 is off by about
  // 1e-8.
  EXPECT_NEAR(*skyweave::synth::keyword_double(snr.cards, "SNRTRMFR"), 0.8, 1e-6);
}

}  // namespace
