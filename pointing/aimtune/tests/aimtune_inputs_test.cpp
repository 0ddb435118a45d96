// The input step: image and table lists, image headers and the absolute
// source list, in whole runs and in process.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pointing/aimtune/aimtune.h"
#include "pointing/aimtune/tests/aimtune_fixture.h"
#include "synth/fits_frames.h"
#include "synth/text_files.h"
#include "tests/support/fits_patch.h"
#include "tests/support/folder_files.h"

namespace {

using aimtune_test::RunDir;
using skyweave::synth::write_text_file;

// `times` lines, each a name of its own ("f1.fits", "f2.fits", ...): none of
// them exists, and the list is refused before any is opened.
std::string numbered_names(int times) {
  // The names must differ because an image listed twice is refused with a code of its own, 0x55 in
  // the rows below. With `times` = 2 the text is two lines, f1.fits and f2.fits; with 0 it is
  // empty.
  std::string text;
  for (int i = 1; i <= times; ++i) text += "f" + std::to_string(i) + ".fits\n";
  return text;
}

struct InputRow {
  // Shown by SCOPED_TRACE when a check of the row fails.
  const char* what;
  std::string images;    // images.lst
  std::string tables;    // tables.lst
  std::string absolute;  // abs.lst; absolute mode when not empty
  int exit_status;
  // Looked for as a substring of the run's output, so a row may give part of a line or a whole
  // message with its line ends.
  std::string printed;
};

TEST(AimtuneInputs, ListAndHeaderFailuresEndWithTheirCode) {
  // One character more than the 255 that the messages name, so it is the shortest name to be
  // refused.
  const std::string long_name(256, 'n');
  // Exit 86 (a source table that cannot be opened) shows that the inputs
  // were read and the run reached the solution, which reads the tables.
  const std::vector<InputRow> rows = {
      {"5000 names", numbered_names(5000), "x\n", "", 85,
       "Table list file has wrong number of files."},
      {"5001 names", numbered_names(5001), "x\n", "", 78,
       "\naimtune_read_data: *** Error: Maximum number of images must be <= 5000; quitting...\n\n"},
      {"names on one line without a final newline", "a.fits  b.fits\tc.fits", "t1 t2\nt3", "", 86,
       "aimtune_read_data: image file 3 =  c.fits\n"},
      {"table list longer than the image list", "a.fits\n", "t1 t2 t3\n", "", 86,
       "aimtune_read_data: Total number of tables = 1\n"},
      {"table list shorter than the image list", "a.fits\nb.fits\n", "t1\n", "", 85,
       "aimtune_read_data: Table list file has wrong number of files.\n"},
      {"empty image list", " \n\n", "t1\n", "", 64,
       "aimtune_read_data: ***Input FITS image list (images.lst) has no entries; quitting...\n"},
      {"name too long", "a.fits\n" + long_name + "\n", "t1 t2\n", "", 78,
       "aimtune_read_data: name longer than 255 characters in images.lst\n"},
      {"table name too long", "a.fits\n", long_name + "\n", "", 78,
       "aimtune_read_data: name longer than 255 characters in tables.lst\n"},
      {"one image listed twice (headers are updated in place)", "cube.fits\nb.fits\ncube.fits\n",
       "t1 t2 t3\n", "", 0x55,
       "aimtune_read_data: lines 1 and 3 of images.lst name one image (cube.fits)\n"},
      {"missing image", "a.fits\nmissing.fits\n", "t1 t2\n", "", 104,
       "Input FITS file: missing.fits"},
      // The library would expand the prefix itself and read through a null
      // entry for a user that does not exist.
      {"an image under an unknown user's home", "a.fits\n~nosuchuser_of_this_machine/b.fits\n",
       "t1 t2\n", "", 104, "Input FITS file: ~nosuchuser_of_this_machine/b.fits"},
      // A URL would be downloaded, "-" read from standard input: either can block.
      {"an image named by a URL", "a.fits\nhttp://127.0.0.1:9/b.fits\n", "t1 t2\n", "", 104,
       "Input FITS file: http://127.0.0.1:9/b.fits"},
      {"an image named \"-\"", "a.fits\n-\n", "t1 t2\n", "", 104, "Input FITS file: -"},
      {"third axis of 2", "a.fits\ncube.fits\n", "t1 t2\n", "", 82, ""},
      {"absolute line of four numbers", "a.fits\n", "t1\n", "|ra|\n1.0 2.0 0.1 0.1\n", 64,
       "\n\n***Error: Missing \"Flux_Density\" data in abs.lst; quitting...\n\n"},
      {"absolute list of header lines only", "a.fits\n", "t1\n", "\\fixlen = T\n|ra |dec|\n", 86,
       ""},
  };
  for (const auto& row : rows) {
    // Every row has a folder of its own, so files left by one run cannot change the result of the
    // next.
    SCOPED_TRACE(row.what);
    RunDir dir;
    // Two planes of 4 x 4 pixels: the row "third axis of 2" needs an image that can be read but
    // has NAXIS3 = 2, and expects 82. The row that lists cube.fits twice expects 0x55 instead, so
    // the repeated name has to be found before the third axis is judged.
    skyweave::synth::FrameDescription cube;
    cube.nx = 4;
    cube.ny = 4;
    cube.nz = 2;
    skyweave::synth::write_frame(dir.file("cube.fits"), cube);
    // The row with three names on one line needs a third image. A copy of a.fits under another
    // name is neither a repeated name (0x55) nor a cube (82), so that row gets as far as the
    // tables and ends with 86.
    std::filesystem::copy_file(dir.file("a.fits"), dir.file("c.fits"));
    // The row's texts take the place of the lists that RunDir brings; the next test uses those as
    // they are.
    write_text_file(dir.file("images.lst"), row.images);
    write_text_file(dir.file("tables.lst"), row.tables);
    std::vector<std::string> args = {"-f1", "images.lst", "-f2", "tables.lst", "-a", "codes", "-v"};
    if (!row.absolute.empty()) {
      write_text_file(dir.file("abs.lst"), row.absolute);
      args.insert(args.end(), {"-f3", "grf.tbl", "-f4", "abs.lst"});
    }
    const auto result = dir.run(args);
    EXPECT_EQ(result.exit_status, row.exit_status) << result.output.substr(0, 2000);
    // The whole output is searched. The cut to 2000 characters is for the failure text alone,
    // which a list of 5000 names could make very long.
    EXPECT_NE(result.output.find(row.printed), std::string::npos) << result.output.substr(0, 2000);
  }
}

// A header that claims more pixels than its file holds (NAXIS1 2147483647,
// 2^32) is refused when it is read, naming the file, before the header
// update could copy and rewrite it; no frame is touched and no copy is left.
TEST(AimtuneInputs, AHeaderClaimingMorePixelsThanItsFileIsRefusedAtRead) {
  // The first value is the largest signed 32-bit number. The second needs 33 bits and would become
  // 0 if it were narrowed to 32, so a check made after such a narrowing would miss it.
  for (const char* value : {"2147483647", "4294967296"}) {
    SCOPED_TRACE(value);
    RunDir dir;
    // A FITS card in fixed format has its number right-aligned in columns 11 to 30. The prefix
    // fills columns 1 to 10, and a value of 10 digits gets 10 blanks before it, so the card ends
    // at column 30.
    std::string card = "NAXIS1  = ";
    card += std::string(20 - std::string(value).size(), ' ') + value;
    skyweave::testing::patch_header_card(dir.file("b.fits"), "NAXIS1", card);
    // Taken after the card is patched, so that the damaged b.fits itself counts as the state to be
    // kept.
    const auto before = skyweave::testing::folder_files(dir.path());
    const auto result = dir.run({"-f1", "images.lst", "-f2", "tables.lst", "-a", "codes"});
    EXPECT_EQ(result.exit_status, 213) << result.output;  // BAD_NAXES in the image-header step
    EXPECT_NE(result.output.find("aimtune_read_image: b.fits: an image of "), std::string::npos)
        << result.output;
    // The QA file is excepted because a run opens it whatever happens to its images; a changed
    // frame or a leftover copy would still show.
    skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(dir.path()),
                                          {"QAlogfile.txt"});
  }
}

// Reads two frames in process, one with the four keywords and one without, to tell values that
// were read from defaults. The sides 6 and 5 differ so that swapped axes would show, and so do the
// four keyword values.
TEST(AimtuneInputs, AprioriKeywordsAndTheirDefaults) {
  skyweave::synth::TempDir dir;
  skyweave::synth::FrameDescription frame;
  frame.nx = 6;
  frame.ny = 5;
  frame.extra_cards = {skyweave::synth::fits_card("CRDER1", 0.001, "ra unc"),
                       skyweave::synth::fits_card("CRDER2", 0.002),
                       skyweave::synth::fits_card("UNCRTPA", 0.5),
                       skyweave::synth::fits_card("PA", 12.5)};
  skyweave::synth::write_frame(dir.file("with.fits"), frame);
  // The second frame is the same but for the missing cards, so a difference in the results comes
  // from the keywords alone.
  frame.extra_cards.clear();
  skyweave::synth::write_frame(dir.file("without.fits"), frame);
  AimtuneFiles files;
  files.image_names = {dir.file("with.fits"), dir.file("without.fits")};
  AimtuneImages images;
  AimtuneStatus status;
  // The first argument is the place in `image_names` and also in the result vectors: 0 is
  // with.fits, 1 is without.fits.
  aimtune_read_image(0, files, &images, &status);
  aimtune_read_image(1, files, &images, &status);
  // Stops here on a failed read, before the vectors are indexed.
  ASSERT_EQ(status.code, 0);
  EXPECT_EQ(images.naxis1, 6);
  EXPECT_EQ(images.naxis2, 5);
  EXPECT_EQ(images.naxis3, 1);
  EXPECT_DOUBLE_EQ(images.crder1[0], 0.001);
  EXPECT_DOUBLE_EQ(images.crder2[0], 0.002);
  EXPECT_DOUBLE_EQ(images.uncrtpa[0], 0.5);
  EXPECT_DOUBLE_EQ(images.pa[0], 12.5);
  EXPECT_EQ(images.crder1[1], 0.0);
  EXPECT_EQ(images.crder2[1], 0.0);
  EXPECT_EQ(images.uncrtpa[1], 0.0);
  // A missing PA gives a filler and not 0, since 0 is a valid angle; the missing uncertainties
  // above do read as 0.
  EXPECT_EQ(images.pa[1], 99999999.0);
}

TEST(AimtuneInputs, AbsoluteListLinesOfAnyLengthAndHeaderLines) {
  skyweave::synth::TempDir dir;
  // More than 400 characters long, with the declination behind the blanks: a reader that cut lines
  // at 256 characters would lose four of the five numbers. The words after the fifth number must
  // be ignored.
  const std::string wide = "10.5 " + std::string(400, ' ') + "-2.25 0.1 0.2 300 extra words\n";
  // The backslash line, the bar line and the blank line are skipped, which leaves two sources. The
  // last one is split by tabs, has an exponent (5e2 is 500) and ends without a newline.
  write_text_file(dir.file("abs.lst"),
                  "\\char title = x.y\n| RA | Dec |\n\n" + wide + "11\t-3.0\t0.3\t0.4\t5e2");
  AimtuneFiles files;
  files.absolute_list = dir.file("abs.lst");
  AimtuneAbsolute absolute;
  AimtuneStatus status;
  aimtune_read_absolute_list(files, &absolute, &status);
  ASSERT_EQ(status.code, 0);
  ASSERT_EQ(absolute.count, 2);
  EXPECT_EQ(absolute.ra, (std::vector<double>{10.5, 11}));
  EXPECT_EQ(absolute.dec, (std::vector<double>{-2.25, -3.0}));
  EXPECT_EQ(absolute.unc_ra, (std::vector<double>{0.1, 0.3}));
  EXPECT_EQ(absolute.unc_dec, (std::vector<double>{0.2, 0.4}));
  EXPECT_EQ(absolute.flux_density, (std::vector<double>{300, 500}));

  // Names such as "RA.0" and a row of types must not be taken for data. The same `absolute` is
  // passed again, so its count has to go from 2 back to 0, and a list without sources is no error
  // at this step.
  write_text_file(dir.file("headers.lst"), "\\fixlen = T\n|  RA.0  | Dec |\n| double | double |\n");
  files.absolute_list = dir.file("headers.lst");
  aimtune_read_absolute_list(files, &absolute, &status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(absolute.count, 0);

  files.absolute_list = dir.file("none.lst");
  // Started just before the call, so the exact comparison covers what this one call prints.
  testing::internal::CaptureStdout();
  aimtune_read_absolute_list(files, &absolute, &status);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "aimtune_read_data: Absolute source list file could not be opened.\n");
  // The status in process is wider than a program's exit status: its low byte is 0x46, the part
  // that an exit status could carry.
  EXPECT_EQ(status.code, 0x140046);
}

}  // namespace
