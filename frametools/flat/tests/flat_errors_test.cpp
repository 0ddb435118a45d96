// flat's usage, its unknown-argument warnings, and the errors that end a
// run, each with its status, its message and the files it leaves.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frametools/flat/tests/flat_fixtures.h"
#include "synth/fits_readback.h"
#include "synth/seeded_random.h"
#include "synth/text_files.h"
#include "tests/support/status_log.h"

namespace {

namespace fs = std::filesystem;
using flat_test::ProgramResult;
using flat_test::TempDir;

// Compared byte for byte with the start of the output, trailing blanks included, so a change to
// the usage table must be repeated here.
const char* const kUsage =
    "Usage: flat\n"
    "       -n <input_namelist_fname> (Optional)\n"
    "       -i ImageListName (Optional)\n"
    "       -im MedianListName (Optional)\n"
    "       -o OutputListName (Optional)\n"
    "       -pm PMaskFileName (Optional)\n"
    "       -ff FlatField_Filename (Optional)\n"
    "       -ffu FlatFieldUnc_Filename (Optional)\n"
    "       -ffc FlatFieldCov_Filename (Optional)\n"
    "       -pv PMask_Value (Namelist or required if P-mask file is given)\n"
    "       -nmask N_Masks (Optional, doesnot include PMask)\n"
    "       -m# Mask_Filename_List_# (# runs from 1 to N_Masks)\n"
    "       -mv# Mask_Value_# (Required for each Mask_Filename_List_#)\n"
    "       -cal Calibration (Optional, the default is flat)\n"
    "       -mode Mode (Optional, the default is median)\n"
    "       -top Top (Optional, the default is 1.000000)\n"
    "       -bottom Bottom (Optional, the default is 1.000000)\n"
    "       -log Log_Filename (Optional)\n"
    "       -a Ancillary_File_Path (Optional)\n"
    "       -ir Glazesetk_Filename (Optional)\n"
    "       -ib Glazeset_Bit (Optional)\n"
    "       -d  (prints debug statements) \n"
    "       -v  (verbose output)          \n";

// Small 16 x 16 frames (20 x 16 for those of another size) and the lists
// the rows use; an older flat that a failure before the flat must leave.
struct Files {
  // The lists and arguments name their files relative to this directory, so messages show bare
  // names such as big.fits.
  TempDir d;
  Files() {
    // The fixed seed gives the same frames in each Files, as long as the calls of frame() keep
    // their order.
    skyweave::synth::SeededRandom random(9);
    // Values from 90 to 110 hold no NaN and keep the sum well above zero, so normalising the flat
    // never divides by zero.
    auto frame = [&](const std::string& name, long nx) {
      std::vector<float> v(static_cast<size_t>(nx * 16));
      for (float& x : v) x = static_cast<float>(random.uniform(90, 110));
      return flat_test::write_image(d, name, nx, 16, v);
    };
    for (const char* name : {"m0.fits", "m1.fits", "m2.fits", "i0.fits", "i1.fits", "i2.fits"}) {
      frame(name, 16);
    }
    // Only the width differs, so the size checks must catch nx alone.
    for (const char* name : {"big.fits", "b0.fits", "b1.fits", "b2.fits"}) frame(name, 20);
    flat_test::write_mask(d, "k0.fits", 16, 16, {}, 1);
    flat_test::write_mask(d, "k1.fits", 16, 16, {5}, 1);
    flat_test::write_mask(d, "pm.fits", 16, 16, {7}, 1);
    // Two lists are short on purpose: out2.lst and short_masks.lst have 2 lines for 3 frames. In
    // over.lst the second line spells i1.fits as ./i1.fits, so the refusal has to recognise the
    // same file and not just the same text.
    const std::vector<std::pair<const char*, std::vector<std::string>>> lists = {
        {"median.lst", {"m0.fits", "m1.fits", "m2.fits"}},
        {"odd_median.lst", {"m0.fits", "big.fits", "m2.fits"}},
        {"images.lst", {"i0.fits", "i1.fits", "i2.fits"}},
        {"big_images.lst", {"b0.fits", "b1.fits", "b2.fits"}},
        {"out2.lst", {"c0.fits", "c1.fits"}},
        {"out3.lst", {"c0.fits", "c1.fits", "c2.fits"}},
        {"over.lst", {"c0.fits", "./i1.fits", "c2.fits"}},
        {"short_masks.lst", {"k0.fits", "k1.fits"}},
    };
    for (const auto& [name, lines] : lists) skyweave::synth::write_list_file(d.file(name), lines);
    skyweave::synth::write_text_file(d.file("bottom.nl"),
                                     skyweave::synth::class_namelist("FLAT", {{"Bottom", "-0.1"}}));
    // Plain text, not FITS, so any write to flat.fits shows up in a comparison of bytes.
    skyweave::synth::write_text_file(d.file("flat.fits"), "older flat");
  }
};

TEST(FlatRun, UsageUnknownArgumentsAndNothingToDo) {
  Files f;
  const ProgramResult usage = skyweave::testing::run_program("flat", {}, f.d.path(), 30);
  // Only the beginning is compared, as more may follow the usage text; an output shorter than
  // kUsage fails here without throwing.
  EXPECT_EQ(usage.output.substr(0, std::strlen(kUsage)), kUsage);
  skyweave::testing::expect_status_logged(usage, 0x1C004B);
  // No output asked for and no median list: nothing to do, nothing written.
  // -ir and -ib are accepted; -vv is warned about and works.
  const ProgramResult idle =
      flat_test::run(f.d, {"-i", "images.lst", "-ir", "glaze.fits", "-ib", "3", "-vv", "-m1x"});
  // The image list is read, but with no median frames and no output named require_median_frames
  // passes and ComputeFlatField is skipped, so the run ends normally.
  EXPECT_EQ(idle.exit_status, 0) << idle.output;
  // The quotes are those of the unknown-argument warning, so this looks for the warning and not
  // for any mention of the option.
  EXPECT_EQ(idle.output.find("\"-ir\""), std::string::npos) << idle.output;
  EXPECT_EQ(idle.output.find("\"-ib\""), std::string::npos) << idle.output;
  EXPECT_NE(idle.output.find("argument on the command line \"-vv\" is not known\n"),
            std::string::npos);
  // A numbered mask option with a letter after its number is not taken for -m1.
  EXPECT_NE(idle.output.find("argument on the command line \"-m1x\" is not known\n"),
            std::string::npos);
  // The spelling is the program's own and has to stay as printed.
  EXPECT_NE(idle.output.find("expand enviroment var"), std::string::npos) << idle.output;
  EXPECT_FALSE(fs::exists(f.d.file("glaze.fits")));
  EXPECT_EQ(flat_test::file_bytes(f.d.file("flat.fits")), "older flat");
}

TEST(FlatRun, ErrorsAndWhatTheyLeave) {
  struct Row {
    const char* what;
    std::vector<std::string> args;
    // Rows can share a status: a missing median list and an output over an input both give
    // 0x270040, so the message is what tells them apart.
    long code;
    std::string message;
    // True where the run fails after ComputeFlatField, that is, while the image list is corrected
    // or written; reading the median stack and parsing its parameters come earlier.
    bool flat_written;  // else the older flat stays
  };
  // A good run with all three outputs, to which a row adds its one mistake; rows that need another
  // median list, or none, spell out their arguments.
  const std::vector<std::string> base = {"-im",  "median.lst", "-ff",  "flat.fits",
                                         "-ffu", "unc.fits",   "-ffc", "cov.fits"};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> all = base;
    all.insert(all.end(), extra.begin(), extra.end());
    return all;
  };
  // WriteOutputStack prints its count of 2 against 3 without a final newline, hence "output
  // listERROR". Frame numbers in messages start at 0, so big.fits, the second line, is Image 1.
  // The Top and Bottom rows need trim_ave, because Parse returns before reading either when the
  // mode is median.
  const std::vector<Row> rows = {
      {"an output list of 2 for 3 frames", with({"-i", "images.lst", "-o", "out2.lst"}), 0x270048,
       "ERROR, number of images 3 in the input list doesnot match\nthe number of images 2 in the "
       "output listERROR: FLAT: Number of images mismatch \n",
       true},
      {"a mask list one line short", with({"-nmask", "1", "-m1", "short_masks.lst", "-mv1", "1"}),
       0x44005E, "don't have so many lines in the file", false},
      {"median frame 2 of another size",
       {"-im", "odd_median.lst", "-ff", "flat.fits"}, 0x270048,
       "Image 1 has wrong dimensions: 20 16\nERROR: FLAT: input images are of different sizes  in "
       "big.fits\n",
       false},
      {"image-list frames of another size", with({"-i", "big_images.lst", "-o", "out3.lst"}),
       0x270048,
       "Image 0 has wrong dimensions: 20 16\nERROR: FLAT: input images are of different sizes  in "
       "b0.fits\n",
       true},
      {"-top 1.5", with({"-mode", "trim_ave", "-top", "1.5"}), 0x270049,
       "ERROR: FLAT: TOP should be from 0 to 1 \n", false},
      {"Bottom -0.1 in the namelist", with({"-mode", "trim_ave", "-n", "bottom.nl"}), 0x270049,
       "ERROR: FLAT: BOTTOM should be from 0 to 1 \n", false},
      {"-mode mean", with({"-mode", "mean"}), 0x270051, "ERROR: FLAT: MODE mean is not known \n",
       false},
      {"-ff without -im", {"-ff", "flat.fits"}, 0x270040,
       "ERROR: FLAT: no frames in the median list \n", false},
      {"-o with an empty median list", {"-i", "images.lst", "-o", "out3.lst"}, 0x270040,
       "ERROR: FLAT: no frames in the median list \n", false},
      {"-pm without -pv", with({"-pm", "pm.fits"}), 0x260040, "mask value is not given", false},
      {"an output list naming an image-list frame", with({"-i", "images.lst", "-o", "over.lst"}),
       0x270040, "ERROR: FLAT: output would replace its input ./i1.fits\n", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Made anew for each row, since a row that writes the flat replaces the older one that later
    // rows compare with.
    Files f;
    // This is the frame over.lst names as an output, so its bytes are kept from before the run.
    const std::string frame_before = flat_test::file_bytes(f.d.file("i1.fits"));
    const ProgramResult r = flat_test::run(f.d, row.args);
    EXPECT_NE(r.output.find(row.message), std::string::npos) << r.output;
    skyweave::testing::expect_status_logged(r, row.code);
    if (row.flat_written) {
      for (const char* name : {"flat.fits", "unc.fits", "cov.fits"}) {
        // A width of 16 shows that the older text was replaced by a readable image of the median
        // frames' size, also in the row whose image list is 20 wide.
        EXPECT_EQ(skyweave::synth::read_fits_image(f.d.file(name)).nx(), 16) << name;
      }
    } else {
      EXPECT_EQ(flat_test::file_bytes(f.d.file("flat.fits")), "older flat");
      // Files makes no unc.fits, so its absence proves that the failure came before any output of
      // the flat was written.
      EXPECT_FALSE(fs::exists(f.d.file("unc.fits")));
    }
    // Holds for every row: the count, the names and the frame sizes are checked before the first
    // corrected frame is written. With over.lst even c0.fits, listed ahead of the refused name,
    // must be absent.
    for (const char* name : {"c0.fits", "c1.fits", "c2.fits"}) {
      EXPECT_FALSE(fs::exists(f.d.file(name))) << name;
    }
    EXPECT_EQ(flat_test::file_bytes(f.d.file("i1.fits")), frame_before);
    for (const auto& e : fs::directory_iterator(f.d.path())) {
      // rfind with position 0 matches only at the start of the name, so this rejects names that
      // begin with a dot; the iterator itself skips "." and "..".
      EXPECT_NE(e.path().filename().string().rfind(".", 0), 0u) << "a temporary is left";
    }
  }
}

}  // namespace
