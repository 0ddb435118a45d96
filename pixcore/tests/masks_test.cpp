// Bit masks, their overlays onto images, numbered masks and mask lists,
// output masks and the sigma-to-weight conversion.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "pixcore/masks.h"
#include "pixcore/tests/fits_image_fixtures.h"
#include "pixcore/tests/test_support.h"
#include "synth/temp_dir.h"

namespace {

using namespace pixcore;
using pixcore_test::Argv;
using pixcore_test::FitsFixture;
using pixcore_test::literal;
using pixcore_test::write_fixture;

// Writes small FITS files into a temporary directory, loads them through the mask classes and
// checks which pixels survive. Data goes from write_image through ReadImage and an overlay call
// into the typed pixel arrays, where the result is read back. Calls that take descriptors find
// their file names and values in the shared object::Buffer, object::Argc and object::Argv, so
// run_with has to come before them. Cases that end the run execute in a child process under
// EXPECT_EXIT, with stdout sent to stderr because that is the stream the matcher reads.
const double kNan = std::numeric_limits<double>::quiet_NaN();

// The first entry is the key looked up in the namelist text and the second is the option word
// without its dash, so "m" answers to "-m" on the command line.
char const* kMaskDescriptor[] = {"Mask_Filename", "m", "TSTMASK"};
char const* kValueDescriptor[] = {"Mask_Value", "mv", "TSTMV"};
char const* kNumberedMask[] = {"Mask_Filename_", "m", "TSTMSK"};
char const* kNumberedValue[] = {"Mask_Value_", "mv", "TSTMV"};
char const* kMaskList[] = {"Mask_List_", "ml", "TSTML"};
// The count sets how many numbered keys are looked up: N_Masks = 2 asks for numbers 1 and 2, and
// each of them must then be present.
char const* kCount[] = {"N_Masks", "nm", ""};

class PixcoreMasks : public pixcore_test::PixcoreTest {
 protected:
  skyweave::synth::TempDir dir;
  // Owns the characters that object::Buffer points into. A new assignment may move them, so the
  // pointer has to be taken again each time.
  std::string namelist_text;

  // The height is the pixel count divided by nx in whole numbers: six values give 2 x 3 with the
  // default width and 3 x 2 with nx = 3. The count must be a multiple of nx, or the axes would not
  // describe all the pixels.
  std::string write_image(const std::string& name, int bitpix, std::vector<double> pixels,
                          long nx = 2) {
    FitsFixture f;
    f.bitpix = bitpix;
    // The size is read before the vector is moved from in the next statement; in the other order
    // the height would come out as 0.
    f.axes = {nx, static_cast<long>(pixels.size()) / nx};
    f.pixels = std::move(pixels);
    write_fixture(dir.file(name), f);
    return dir.file(name);
  }
  // Makes `text` the tool's namelist section and `words` its command line.
  void run_with(const std::string& text, Argv& argv) {
    namelist_text = text;
    object::Buffer = namelist_text.data();
    // Only what argv hands out is stored here, so the caller's Argv has to stay alive until the
    // last parse that uses it.
    object::Argc = argv.argc();
    object::Argv = argv.argv();
  }
};

// A pixel is accepted when it shares no set bit with mask_value. With 5 (binary 101), pixel 2
// (010) passes, while 4 (100) and 7 (111) are rejected.
TEST_F(PixcoreMasks, AcceptanceByMaskValue) {
  const std::string path = write_image("m.fits", 16, {0, 2, 4, 7});
  struct Row {
    short value;
    std::vector<bool> accepted;
  };
  // The row with value 0 has no bits to test, so even pixel 7 is accepted. With value 2, pixel 4
  // passes but 2 and 7 do not.
  const Row rows[] = {{5, {true, true, false, false}},
                      {0, {true, true, true, true}},
                      {2, {true, false, true, false}}};
  for (const Row& r : rows) {
    InputMask mask(path.c_str(), kOptionalQuiet);
    mask.ReadImage();
    mask.mask_value = r.value;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mask.Accepted(i), r.accepted[i]) << r.value << " #" << i;
    // The mask has indexes 0 to 3; one outside that range on either side counts as rejected.
    EXPECT_FALSE(mask.Accepted(4));
    EXPECT_FALSE(mask.Accepted(-1));
  }
  // The top bit of an 8-bit pixel must survive reading: 255 & 128 is 128, so it is rejected, while
  // 127 & 128 is 0 and passes.
  const std::string bytes = write_image("b.fits", 8, {255, 127});
  InputMask byte_mask(bytes.c_str(), kOptionalQuiet);
  byte_mask.ReadImage();
  // No type was given to the constructor, so this one comes from the file's BITPIX of 8.
  EXPECT_EQ(byte_mask.data_type, kPixelByte);
  byte_mask.mask_value = 128;
  EXPECT_FALSE(byte_mask.Accepted(0));
  EXPECT_TRUE(byte_mask.Accepted(1));
}

TEST_F(PixcoreMasks, ParseTakesTheValueOnlyForANamedMask) {
  const std::string path = write_image("m.fits", 16, {0, 1});
  {
    Argv argv({"tool", "-m", path, "-mv", "5"});
    run_with("", argv);
    InputMask mask(kMaskDescriptor, kValueDescriptor, kOptionalQuiet);
    mask.Parse();
    EXPECT_EQ(mask.essential, kRequired);  // required once named
    EXPECT_EQ(mask.mask_value, 5);
  }
  {
    Argv argv({"tool", "-x"});
    // The namelist gives a value but nothing names a mask. Parse then leaves the value unread and
    // prints nothing, so mask_value stays 0 and its cell stays empty.
    run_with("\n Mask_Value = 3", argv);
    InputMask absent(kMaskDescriptor, kValueDescriptor, kOptionalQuiet);
    EXPECT_EQ(pixcore_test::captured_stdout([&] { absent.Parse(); }), "");
    EXPECT_EQ(absent.mask_value, 0);
    EXPECT_FALSE(absent.mask_value_cell->have_value);
  }
  {
    Argv argv({"tool", "-m", path});
    run_with("\n Mask_Value = 0", argv);  // 0 is a valid mask value
    InputMask zero(kMaskDescriptor, kValueDescriptor, kOptionalQuiet);
    zero.Parse();
    EXPECT_EQ(zero.mask_value, 0);
    // have_value is what tells a given 0 from a value that was not given at all.
    EXPECT_TRUE(zero.mask_value_cell->have_value);
  }
  struct Fatal {
    const char* namelist;
    const char* message;
    int exit_status;
  };
  // Once a mask is named, its value must be present and not negative. The two failures have
  // different exit statuses, so they cannot be mistaken for each other.
  for (const Fatal& f : {Fatal{"\n Mask_Value = -1", "mask value should be positive", 0x49},
                         Fatal{"\n Other = 1", "mask value is not given", 0x40}}) {
    // Flushing before dup2 keeps earlier buffered text out of the stream being matched. The exit
    // with 0 is reached only if Parse returns, and that status then fails the test. The other exit
    // tests here use the same steps.
    EXPECT_EXIT(
        {
          Argv argv({"tool", "-m", path});
          run_with(f.namelist, argv);
          InputMask mask(kMaskDescriptor, kValueDescriptor, kOptionalQuiet);
          std::fflush(stdout);
          dup2(2, 1);
          mask.Parse();
          std::exit(0);
        },
        ::testing::ExitedWithCode(f.exit_status),
        literal(std::string("ERROR: TESTTOOL: ") + f.message + "  in " + path));
  }
}

TEST_F(PixcoreMasks, OverlayTurnsRejectedPixelsIntoBlanks) {
  const std::string mask_path = write_image("m.fits", 16, {0, 4, 1, 0});
  const std::string data_path = write_image("d.fits", -32, {1, 2, 3, 4});
  struct Row {
    int type;
    std::vector<double> expected;
  };
  const Row rows[] = {
      {kPixelFloat, {1, kNan, kNan, 4}},
      {kPixelDouble, {1, kNan, kNan, 4}},
      {kPixelInt, {1, 0, 0, 4}},  // integer images get 0
      {kPixelShort, {1, 0, 0, 4}},
  };
  for (const Row& r : rows) {
    // The file holds floats, but r.type decides how they are stored, so one file serves all four
    // pixel types.
    FitsInputImage image(data_path.c_str(), r.type, kRequired);
    image.ReadImage();
    InputMask mask(mask_path.c_str(), kRequired);
    mask.ReadImage();
    // With 5, the mask pixels 4 and 1 each share one bit with the value and the two zeros share
    // none, so the middle two image pixels are blanked.
    mask.mask_value = 5;
    image.OverlayMask(mask);
    for (int i = 0; i < 4; ++i) {
      // Picks the view that is in use by testing the pointers in turn, with short as the last
      // resort. This relies on the views of the other types being null.
      const double got = image.fdata   ? image.fdata[i]
                         : image.ddata ? image.ddata[i]
                         : image.idata ? image.idata[i]
                                       : image.sdata[i];
      if (std::isnan(r.expected[i]))
        EXPECT_TRUE(std::isnan(got)) << r.type << " #" << i;
      else
        EXPECT_EQ(got, r.expected[i]) << r.type << " #" << i;
    }
  }
  // A smaller mask rejects every pixel beyond its last.
  const std::string small = write_image("small.fits", 16, {0, 0});
  // The mask covers pixels 0 and 1 of four. Its own pixels are 0 and so pass for any mask value;
  // pixels 2 and 3 are blanked only because the mask has nothing for them.
  FitsInputImage image(data_path.c_str(), kPixelFloat, kRequired);
  image.ReadImage();
  InputMask mask(small.c_str(), kRequired);
  mask.ReadImage();
  image.OverlayMask(mask);
  EXPECT_EQ(image.fdata[1], 2.0f);
  EXPECT_TRUE(std::isnan(image.fdata[2]) && std::isnan(image.fdata[3]));
}

TEST_F(PixcoreMasks, OneOptionalMaskFromDescriptors) {
  const std::string mask_path = write_image("m.fits", 16, {0, 8, 0, 0});
  const std::string data_path = write_image("d.fits", -32, {1, 2, 3, 4});
  FitsInputImage image(data_path.c_str(), kPixelFloat, kRequired);
  image.ReadImage();
  Argv none({"tool", "-x"});
  run_with("", none);
  image.OverlayMask(kMaskDescriptor, kValueDescriptor);  // not named: skipped
  EXPECT_EQ(image.fdata[1], 2.0f);
  // The same image is used again, now with a mask named on the command line. Mask pixel 1 is 8 and
  // 8 & 8 is not 0, so only that pixel is blanked.
  Argv argv({"tool", "-m", mask_path, "-mv", "8"});
  run_with("", argv);
  image.OverlayMask(kMaskDescriptor, kValueDescriptor);
  EXPECT_TRUE(std::isnan(image.fdata[1]));
  EXPECT_EQ(image.fdata[0], 1.0f);
}

// The descriptor form insists on equal sizes, unlike the overlay of a ready mask object, which
// takes a smaller one. Here the mask is 2 x 3 and the image 2 x 2; the mask is all zeros, so the
// size alone ends the run.
TEST_F(PixcoreMasks, MaskOfAnotherSizeEndsTheRun) {
  const std::string mask_path = write_image("m.fits", 16, {0, 0, 0, 0, 0, 0});
  const std::string data_path = write_image("d.fits", -32, {1, 2, 3, 4});
  EXPECT_EXIT(
      {
        Argv argv({"tool", "-m", mask_path, "-mv", "1"});
        run_with("", argv);
        FitsInputImage image(data_path.c_str(), kPixelFloat, kRequired);
        image.ReadImage();
        std::fflush(stdout);
        dup2(2, 1);
        image.OverlayMask(kMaskDescriptor, kValueDescriptor);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0x48),
      literal("ERROR: TESTTOOL: input image and  a Mask are of different sizes  in " + mask_path));
}

TEST_F(PixcoreMasks, NumberedMasksAndMaskLists) {
  const std::string m1 = write_image("m1.fits", 16, {1, 0, 0, 0});
  const std::string m2 = write_image("m2.fits", 16, {0, 0, 2, 0});
  const std::string data_path = write_image("d.fits", -32, {1, 2, 3, 4});
  // The keys formed by appending 1 and 2 to the descriptor strings.
  const std::string text = "\n Mask_Filename_1 = " + m1 + ",\n Mask_Filename_2 = " + m2 +
                           ",\n Mask_Value_1 = 1,\n Mask_Value_2 = 2,\n N_Masks = 2";
  Argv argv({"tool", "-v0"});
  run_with(text, argv);
  FitsInputImage image(data_path.c_str(), kPixelFloat, kRequired);
  image.ReadImage();
  // The masks are applied one after another and their blanks add up: 1 & 1 rejects pixel 0 through
  // the first mask, 2 & 2 rejects pixel 2 through the second.
  image.OverlayMask(kNumberedMask, kNumberedValue, kCount);
  EXPECT_TRUE(std::isnan(image.fdata[0]));
  EXPECT_EQ(image.fdata[1], 2.0f);
  EXPECT_TRUE(std::isnan(image.fdata[2]));
  // Mask lists: line 2 of each list names this image's mask.
  const std::string list1 = dir.file("list1.txt"), list2 = dir.file("list2.txt");
  // The unnamed stream is closed at the end of the statement, so the list is complete on disk
  // before it is read.
  std::ofstream(list1) << "none.fits\n" << m2 << "\n";
  std::ofstream(list2) << "none.fits\n" << m1 << "\n";
  // The lists name the masks crosswise, so the values are swapped too: list 1 leads to m2, whose
  // marked pixel is 2. With the old values 2 & 1 would be 0 and nothing would be blanked.
  const std::string list_text = "\n Mask_List_1 = " + list1 + ",\n Mask_List_2 = " + list2 +
                                ",\n Mask_Value_1 = 2,\n Mask_Value_2 = 1,\n N_Masks = 2";
  run_with(list_text, argv);
  FitsInputImage listed(data_path.c_str(), kPixelFloat, kRequired);
  listed.ReadImage();
  listed.OverlayMask(kMaskList, kNumberedValue, kCount, 2);
  EXPECT_TRUE(std::isnan(listed.fdata[0]));
  EXPECT_TRUE(std::isnan(listed.fdata[2]));
  EXPECT_EQ(listed.fdata[3], 4.0f);
  // A list line beyond the longest name is refused, never opened cut.
  std::ofstream(list1) << "none.fits\n" << std::string(1025, 'm') << "\n";
  EXPECT_EXIT(
      {
        run_with(list_text, argv);
        FitsInputImage img(data_path.c_str(), kPixelFloat, kRequired);
        img.ReadImage();
        std::fflush(stdout);
        dup2(2, 1);
        img.OverlayMask(kMaskList, kNumberedValue, kCount, 2);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0x49), literal("line 2 of " + list1 + " is longer than 1024"));
  // A numbered mask that is not named ends the run.
  EXPECT_EXIT(
      {
        Argv words({"tool", "-v0"});
        run_with("\n Mask_Filename_1 = " + m1 + ",\n Mask_Value_1 = 1,\n N_Masks = 2", words);
        FitsInputImage img(data_path.c_str(), kPixelFloat, kRequired);
        img.ReadImage();
        std::fflush(stdout);
        dup2(2, 1);
        img.OverlayMask(kNumberedMask, kNumberedValue, kCount);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0x57), literal("missing input filename  in Mask_Filename_2"));
}

TEST_F(PixcoreMasks, OutputMaskSetsBits) {
  OutputMask mask(dir.file("out.fits").c_str(), kOptionalQuiet);
  mask.Allocate(2, 2);
  short one = 1;
  mask.SetData(&one);
  // The bit is combined by OR with the 1 set above: 1 | 4 is 5. Repeating the call leaves 5, where
  // adding would give 9.
  EXPECT_EQ(mask.SetBit(3, 4), 5);
  EXPECT_EQ(mask.SetBit(3, 4), 5);
  mask.mask_value = 4;
  // Pixel 3 holds 5 and shares bit 4 with the value; pixel 2 still holds 1 and does not.
  EXPECT_FALSE(mask.Accepted(3));
  EXPECT_TRUE(mask.Accepted(2));
  EXPECT_FALSE(mask.Accepted(4));  // beyond the mask: reported (level 0) and false
  // Index 4 is one past the last pixel of a 2 x 2 mask, so no bit is set and 0 comes back. The
  // error code below stays 0 as well.
  EXPECT_EQ(mask.SetBit(4, 1), 0);
  EXPECT_EQ(object::Stat.code, 0u);
  ASSERT_EQ(mask.Open("w"), 0);
  mask.WriteAll(nullptr);
  mask.Close();
  EXPECT_TRUE(pixcore_test::passes_fitsverify(dir.file("out.fits")));
}

TEST_F(PixcoreMasks, SigmasBecomeWeightsOnce) {
  const std::string path = write_image("s.fits", -32, {2, 0.5, 0, kNan});
  SigmaMask sigma(path.c_str(), kRequired);
  sigma.ReadImage();
  sigma.Convert();
  // A weight is 1 / sigma²: 2 gives 0.25 and 0.5 gives 4. Sigma 0 gives weight 0 instead of a
  // division by zero, and NaN gives -1. These values are exact in float, so comparing with == is
  // sound.
  const std::vector<float> weights = {0.25f, 4.0f, 0.0f, -1.0f};
  EXPECT_EQ(std::vector<float>(sigma.fdata, sigma.fdata + 4), weights);
  sigma.Convert();  // a second conversion must not turn -1 into the weight 1
  EXPECT_EQ(std::vector<float>(sigma.fdata, sigma.fdata + 4), weights);
  // Reading again also clears the memory of the earlier conversion; otherwise Convert would leave
  // the raw sigmas as they are.
  sigma.ReadImage();  // fresh sigmas convert again
  sigma.Convert();
  EXPECT_EQ(std::vector<float>(sigma.fdata, sigma.fdata + 4), weights);
}

TEST_F(PixcoreMasks, SigmaMarksFromMasksAndData) {
  const std::string path = write_image("s.fits", -32, {2, 2, 2, 2});
  const std::string mask_path = write_image("m.fits", 16, {0, 1, 0, 0});
  const std::string data_path = write_image("d.fits", -32, {1, 1, kNan, 1});
  SigmaMask sigma(path.c_str(), kRequired);
  sigma.ReadImage();
  sigma.Convert();
  InputMask mask(mask_path.c_str(), kRequired);
  mask.ReadImage();
  mask.mask_value = 1;
  // A rejected pixel gets -1 here, the same mark that Convert gives a NaN sigma.
  sigma.OverlayMask(mask);
  FitsInputImage data(data_path.c_str(), kPixelFloat, kRequired);
  data.ReadImage();
  // Pixels that are NaN in the data are marked in the same way, so pixel 2 joins pixel 1 and the
  // outer two keep 0.25.
  sigma.OverlayImage(data);
  EXPECT_EQ(std::vector<float>(sigma.fdata, sigma.fdata + 4),
            (std::vector<float>{0.25f, -1, -1, 0.25f}));
  // The descriptor form applies the sigma rule (-1), not NaN.
  Argv argv({"tool", "-m", mask_path, "-mv", "1"});
  run_with("", argv);
  SigmaMask again(path.c_str(), kRequired);
  again.ReadImage();
  // This sigma image was not converted, so the mark does not depend on Convert having run.
  again.OverlayMask(kMaskDescriptor, kValueDescriptor);
  EXPECT_EQ(again.fdata[1], -1.0f);
  // Six pixels in rows of three make a 3 x 2 image, against the 2 x 2 sigma image.
  const std::string wide = write_image("w.fits", -32, {1, 1, 1, 1, 1, 1}, 3);
  FitsInputImage other(wide.c_str(), kPixelFloat, kRequired);
  other.ReadImage();
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(2, 1);
        sigma.OverlayImage(other);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0x48),
      literal("data image and sigma image are of different sizes"));
}

}  // namespace
