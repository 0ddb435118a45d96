// InputImage and OutputImage choose FITS or a TARN table by the file's
// extension: which file appears (or none) for x.fits, x.tbl, x.fit, x.FITS,
// x and an empty name, what is read back, and the report for an input of
// another extension.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>

#include "pixcore/image_dispatch.h"
#include "pixcore/output_list.h"
#include "pixcore/tests/test_support.h"
#include "support/table/tarn.h"
#include "synth/fits_frames.h"
#include "synth/fits_readback.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

using pixcore::InputImage;
using pixcore::object;
using pixcore::OutputImage;
using pixcore_test::captured_stdout;
using pixcore_test::literal;
using skyweave::synth::TempDir;

namespace {

// Writes and reads small images under various file names and checks that the extension alone picks
// the format. Output cases go through write_output, which fills a 3 x 2 float image and writes it
// with a one-entry parameter list; the tests then look at the directory, the file contents and the
// printed report. The input test reads such a table back through InputImage, next to a FITS frame
// of another size. The matching of extensions is exact, so case and spelling count.
class PixcoreImageDispatch : public pixcore_test::PixcoreTest {
 protected:
  TempDir dir;
  // Label, option and keyword, in that order. It is declared before the cell because members are
  // initialised in order of declaration and the cell's constructor reads it.
  char const* threshold_descriptor[3] = {"Threshold", "t", "TSTTHR"};
  pixcore::ListElement<double> threshold{threshold_descriptor};
  pixcore::OutputList list;

  void SetUp() override {
    PixcoreTest::SetUp();
    // A cell without a value writes no echo line, so it needs one before the list is written.
    threshold.set_value(0.8);
    list.Add(&threshold, pixcore::kTypeDouble);
  }

  // Writes a 3 x 2 float image through an OutputImage named dir/name (an
  // empty name: the empty file name) and returns what Open gave.
  int write_output(const std::string& name) {
    // The empty name is passed on as it is; joined to the directory it would no longer be empty.
    const std::string path = name.empty() ? std::string() : dir.file(name);
    OutputImage out(path.c_str(), 42, pixcore::kRequired);
    out.Allocate(3, 2);
    // Gives -1.0 to 1.5 in steps of 0.5, which floats hold exactly, so the tests can compare with
    // plain equality.
    for (int i = 0; i < 6; ++i) out.fdata[i] = 0.5f * i - 1.0f;
    const int result = out.Open("w");
    // Called whatever Open returned, so unknown extensions and the empty name are also taken
    // through the write step.
    out.WriteAll(&list);
    return result;
  }
};

TEST_F(PixcoreImageDispatch, OutputFormatByExtension) {
  object::Stat.verbose = 1;
  // Open returns 0 even for an extension it does not know, and -1 only for the empty name. The
  // result alone therefore does not show that nothing will be written.
  struct Case {
    std::string name;
    int open_result;
    std::string file;  // the file that appears, or none
  } cases[] = {{"x.fits", 0, "x.fits"}, {"x.tbl", 0, "x.tbl"}, {"x.fit", 0, ""},
               {"x.FITS", 0, ""},       {"x", 0, ""},          {"", -1, ""}};
  for (const Case& c : cases) {
    // Emptied before each case, so that a file left by the previous one cannot be mistaken for
    // this one's output.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      std::filesystem::remove(entry.path());
    }
    // Starts at a value that no case expects, so a result that was never assigned fails.
    int result = 1;
    const std::string printed = captured_stdout([&] { result = write_output(c.name); });
    EXPECT_EQ(result, c.open_result) << c.name;
    const std::set<std::string> expected =
        c.file.empty() ? std::set<std::string>{} : std::set<std::string>{c.file};
    EXPECT_EQ(pixcore_test::files_in(dir.path()), expected) << c.name;
    // The report is due only for a name with an unknown extension; the empty name must not cause
    // it.
    const bool other = !c.name.empty() && c.file.empty();
    EXPECT_EQ(printed.find("output image format is not known, nothing is written in " +
                           dir.file(c.name)) != std::string::npos,
              other)
        << c.name << ": " << printed;
  }
  EXPECT_EQ(object::Stat.code, 0u);
}

TEST_F(PixcoreImageDispatch, WrittenFilesHoldTheImageAndTheEcho) {
  write_output("x.fits");
  write_output("x.tbl");
  const skyweave::synth::FitsImageData fits = skyweave::synth::read_fits_image(dir.file("x.fits"));
  EXPECT_EQ(fits.bitpix, -32);
  ASSERT_EQ(fits.pixels.size(), 6u);
  EXPECT_EQ(fits.pixels[5], 1.5);
  EXPECT_EQ(skyweave::synth::keyword_double(fits.cards, "TSTTHR"), 0.8);
  const std::string table = skyweave::synth::read_text_file(dir.file("x.tbl"));
  EXPECT_NE(table.find("\\float Threshold = 0.800000\n\\int X_size = 3\n\\int Y_size = 2\n"),
            std::string::npos)
      << table;
  // SIMPLE opens every FITS header, so its absence shows that the table was not written as FITS.
  EXPECT_EQ(table.find("SIMPLE"), std::string::npos);
}

TEST_F(PixcoreImageDispatch, InputFormatByExtension) {
  // The 4 x 3 frame differs in size from the 3 x 2 table, so the dimensions tell which file was
  // read. Its last pixel has index 11.
  skyweave::synth::FrameDescription frame;
  frame.nx = 4;
  frame.ny = 3;
  frame.background = 7.0;
  skyweave::synth::write_frame(dir.file("x.fits"), frame);
  write_output("x.tbl");
  // FITS in the requested type; a table always as float pixels.
  for (int type : {42, 31}) {
    InputImage fits(dir.file("x.fits").c_str(), type, pixcore::kRequired);
    ASSERT_EQ(fits.Open("r"), 0);
    EXPECT_EQ(fits.format, pixcore::kFormatFits);
    fits.ReadImage();
    ASSERT_TRUE(fits.haveData());
    EXPECT_EQ(fits.data_type, type);
    EXPECT_EQ(fits.getX(), 4);
    if (type == 42)
      EXPECT_EQ(fits.fdata[11], 7.0f);
    else
      EXPECT_EQ(fits.idata[11], 7);

    InputImage table(dir.file("x.tbl").c_str(), type, pixcore::kRequired);
    ASSERT_EQ(table.Open("r"), 0);
    EXPECT_EQ(table.format, pixcore::kFormatTable);
    table.ReadImage();
    ASSERT_TRUE(table.haveData());
    // A request for type 31 is not honoured for a table: the pixels are in fdata both times.
    EXPECT_EQ(table.data_type, 42);
    EXPECT_EQ(table.getX(), 3);
    EXPECT_EQ(table.getY(), 2);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(table.fdata[i], 0.5f * i - 1.0f);
    // The table's keywords through the table base.
    int x_size = 0;
    table.ReadKey("X_size", &x_size);
    EXPECT_EQ(x_size, 3);
  }
  // Other extensions: reported, fatal unless the level is 0.
  object::Stat.verbose = 1;
  for (const std::string name : {"x.fit", "x.FITS", "x"}) {
    const std::string path = dir.file(name);
    // With a valid frame in place, the refusal can come only from the name, not from a missing
    // file.
    skyweave::synth::write_frame(path, frame);  // present, but not read
    InputImage quiet(path.c_str(), 42, pixcore::kOptionalQuiet);
    int result = 0;
    EXPECT_EQ(
        captured_stdout([&] { result = quiet.Open("r"); }),
        "TESTTOOL: ASCII input image format is not implemented " + path + " in " + path + "\n");
    // The low byte, 0x59, is also the exit code expected from the required image below.
    EXPECT_EQ(result, 0x490059);
    quiet.ReadImage();
    EXPECT_FALSE(quiet.haveData());
    // There is no exit call after Open: if Open returned, the death test would fail.
    EXPECT_EXIT(
        {
          InputImage required(path.c_str(), 42, pixcore::kRequired);
          std::fflush(stdout);
          dup2(2, 1);
          required.Open("r");
        },
        ::testing::ExitedWithCode(0x59),
        literal("ERROR: TESTTOOL: ASCII input image format is not implemented " + path + " in " +
                path + "\n"));
  }
  // No file name: nothing happens.
  char const* d[] = {"Input_Image", "i", "TSTIMG"};
  InputImage absent(d, 42, pixcore::kOptionalQuiet);
  EXPECT_EQ(absent.Open("r"), -1);
  absent.ReadImage();
  EXPECT_FALSE(absent.haveData());
  InputImage empty("", 42, pixcore::kOptionalQuiet);
  EXPECT_EQ(empty.Open("r"), -1);
  // None of the quiet failures above may leave an error in the shared status.
  EXPECT_EQ(object::Stat.code, 0u);
}

}  // namespace
