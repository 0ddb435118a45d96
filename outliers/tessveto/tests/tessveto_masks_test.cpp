// tessveto runs with masks alone: the rejection masks against masks the
// test computes itself, their header (the frame's, with tessveto's cards),
// the statistics table, the output names, and what a failed write leaves.
#include <fitsio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "outliers/tessveto/tessveto.h"
#include "support/table/tarn.h"
#include "synth/fits_frames.h"
#include "synth/fits_readback.h"
#include "synth/regridded_frames.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/folder_files.h"
#include "tests/support/program_limits.h"
#include "tests/support/python_check.h"
#include "tests/support/run_program.h"

namespace {

using skyweave::synth::FrameDescription;
using skyweave::synth::MaskBits;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;

// The radiation-hit bit the runs look for in the input masks, given as -bm. Bit 3 has the value 8,
// so a mask value of 25 (8 + 1 + 16) is a hit and 21 (1 + 4 + 16) is not.
constexpr int kMaskRhBit = 3;
// The bit a hit gets in the rejection mask, given as -br: a hit pixel holds 1 << 2 = 4. It differs
// from the input bit, so a mask copied through without translation would fail the comparison.
constexpr int kOutRhBit = 2;

// The frames of the runs: a SIP frame in the CD form and a CDELT/CROTA2
// frame; their masks have the radiation-hit bit alone, with other bits
// (bit 15 too) and other bits alone.
struct MaskRun {
  // Parallel to masks: masks[k] lists the pixels set in the mask of frames[k].
  std::vector<FrameDescription> frames;
  std::vector<std::vector<MaskBits>> masks;
};

// Writes both frames, their masks and the two list files into dir. The lists pair frame and mask
// by position, so their order must stay the same. The returned descriptions let a test compute the
// expected result without reading tessveto's output.
MaskRun write_mask_run(const TempDir& dir) {
  MaskRun run;
  FrameDescription sip;
  sip.nx = 40;
  sip.ny = 30;
  sip.crota2 = 20.0;
  skyweave::synth::set_frame_sip(sip, 3, 1.5, 4, 7);
  FrameDescription plain;
  plain.nx = 24;
  plain.ny = 36;
  plain.form = skyweave::synth::LinearForm::kCdeltCrota;
  plain.crota2 = -35.0;
  plain.ra = 150.01;
  run.frames = {sip, plain};
  const long rh = 1L << kMaskRhBit;
  // Each entry is a 0-based x, a 0-based y and the mask value; {39, 29} is the last pixel of the
  // 40 x 30 frame. Bit 3 is set in three entries here and in two of the second mask, five in all.
  // Bit 15 (-32768) is set in one entry of each mask. The tests below count on these totals, so a
  // new entry may change them.
  run.masks = {{{0, 0, rh}, {5, 3, rh | 1 | 16}, {39, 29, rh}, {7, 7, 1 | 4 | 16}, {8, 2, -32768}},
               {{1, 1, rh | -32768}, {2, 30, 2}, {23, 35, rh | 2}, {10, 10, 7}}};
  for (std::size_t k = 0; k < run.frames.size(); ++k) {
    const std::string n = std::to_string(k + 1);
    skyweave::synth::write_frame(dir.file("img00" + n + ".fits"), run.frames[k]);
    skyweave::synth::write_mask(dir.file("mask" + n + ".fits"), run.frames[k], run.masks[k]);
  }
  skyweave::synth::write_list_file(dir.file("frames.lst"), {"img001.fits", "img002.fits"});
  skyweave::synth::write_list_file(dir.file("masks.lst"), {"mask1.fits", "mask2.fits"});
  return run;
}

// ((mask AND 2^MASK_RH_BIT) != 0) x 2^OUT_RH_BIT, from the fixture's mask.
std::vector<unsigned char> expected_rmask(const FrameDescription& frame,
                                          const std::vector<MaskBits>& bits, long* hits) {
  const std::vector<double> mask = skyweave::synth::mask_pixels(frame, bits);
  std::vector<unsigned char> out(mask.size(), 0);
  for (std::size_t i = 0; i < mask.size(); ++i) {
    // The fixture gives the mask as doubles, which have no bit operators. The cast keeps the sign:
    // -32768 | 8 is -32760, whose bit 3 is still set, while -32768 alone has it clear.
    const long value = static_cast<long>(mask[i]);
    if ((value & (1L << kMaskRhBit)) != 0) {
      out[i] = static_cast<unsigned char>(1 << kOutRhBit);
      // Adds to the caller's count and does not reset it, so one variable can gather the hits of
      // several frames. It must start at zero.
      ++*hits;
    }
  }
  return out;
}

// Reads a whole two-dimensional image as T, with CFITSIO converting from the type in the file. The
// type code must match T (TBYTE with unsigned char, TSHORT with short), because the library writes
// through an untyped pointer. The file's own pixel type goes to bitpix, whatever type was asked
// for.
template <typename T>
std::vector<T> read_pixels(const std::string& path, int type, int* bitpix) {
  fitsfile* f = nullptr;
  // CFITSIO's inherited status: once a call fails, the reading calls after it return without
  // working. The first error therefore survives to the single check at the end.
  int st = 0;
  fits_open_file(&f, path.c_str(), READONLY, &st);
  long axes[2] = {0, 0};
  fits_get_img_type(f, bitpix, &st);
  fits_get_img_size(f, 2, axes, &st);
  std::vector<T> values(static_cast<std::size_t>(axes[0] * axes[1]));
  int anynul = 0;
  fits_read_img(f, type, 1, static_cast<LONGLONG>(values.size()), nullptr, values.data(), &anynul,
                &st);
  fits_close_file(f, &st);
  EXPECT_EQ(st, 0) << path;
  return values;
}

// Position of the first card with this keyword, or npos when there is none. The key is padded to
// the eight columns of a FITS keyword, so SIGMA_T is compared as "SIGMA_T " and cannot match a
// longer name that starts the same way.
std::size_t card_index(const std::vector<std::string>& cards, const std::string& key) {
  for (std::size_t i = 0; i < cards.size(); ++i) {
    if (cards[i].compare(0, 8, (key + "        ").substr(0, 8)) == 0) return i;
  }
  return std::string::npos;
}

// The card's text after its first " / ", without the trailing blanks that fill a card. A missing
// card gives "<absent>", which keeps it apart from a card that has no comment. A string value that
// itself holds " / " would be cut there.
std::string card_comment(const std::vector<std::string>& cards, const std::string& key) {
  const std::size_t i = card_index(cards, key);
  if (i == std::string::npos) return "<absent>";
  const std::size_t slash = cards[i].find(" / ");
  std::string c = slash == std::string::npos ? "" : cards[i].substr(slash + 3);
  while (!c.empty() && c.back() == ' ') c.pop_back();
  return c;
}

// Runs the program inside dir, so the relative names in the lists and options resolve there. The
// bit options are fixed here; a test that needs other bits has to call run_program itself.
ProgramResult tessveto(const TempDir& dir, std::vector<std::string> more) {
  std::vector<std::string> args = {"-id", "frames.lst",
                                   "-im", "masks.lst",
                                   "-bm", std::to_string(kMaskRhBit),
                                   "-br", std::to_string(kOutRhBit)};
  args.insert(args.end(), more.begin(), more.end());
  return skyweave::testing::run_program("tessveto", args, dir.path(), 30);
}

TEST(TessvetoMasks, RejectionMasksCarryTheRadiationHitBitsOnly) {
  TempDir dir;
  const MaskRun run = write_mask_run(dir);
  std::filesystem::create_directories(dir.file("out"));
  // The prefix splits at its last separator: the folder out takes the files, and rmask becomes the
  // suffix after each frame's root name. So img001.fits gives out/img001_rmask.fits, and the table
  // goes to out/Stat.tbl.
  const ProgramResult r = tessveto(dir, {"-o", "out/rmask"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  // Kept outside the loop because Stat.tbl has one count for the whole run, not one for each
  // frame.
  long hits = 0;
  for (std::size_t k = 0; k < run.frames.size(); ++k) {
    SCOPED_TRACE(k);
    const std::string path = dir.file("out/img00" + std::to_string(k + 1) + "_rmask.fits");
    const std::vector<unsigned char> expected = expected_rmask(run.frames[k], run.masks[k], &hits);
    int bitpix = 0;
    EXPECT_EQ(read_pixels<unsigned char>(path, TBYTE, &bitpix), expected);
    EXPECT_EQ(bitpix, BYTE_IMG);
    // As the re-interpolation module reads them: 16-bit values.
    const std::vector<short> wide = read_pixels<short>(path, TSHORT, &bitpix);
    ASSERT_EQ(wide.size(), expected.size());
    for (std::size_t i = 0; i < wide.size(); ++i) ASSERT_EQ(wide[i], expected[i]) << i;
    // Checks the file's conformance to the FITS standard, header included, which the pixel reads
    // above would not show.
    EXPECT_EQ(skyweave::testing::run_program("/usr/bin/fitsverify", {"-q", path}, dir.path(), 20)
                  .exit_status,
              0);
  }
  // The rows are the output bits in use. Multiframe, dual and box keep their defaults 1, 2 and 3,
  // and no stage uses bit 0, so it has no row. Bit 2 is shared by radiation hits and dual
  // outliers; the row shows the radiation-hit count.
  EXPECT_EQ(skyweave::synth::read_text_file(dir.file("out/Stat.tbl")),
            "| bit number | number of pixels|\n"
            "|    int     |     int         |\n"
            "           1                 0\n"
            "           2                 " +
                std::to_string(hits) +
                "\n"
                "           3                 0\n");
  // A fixed total, three hits in the first mask and two in the second. Without it, a fixture that
  // set no hits would let the comparisons above pass on empty masks.
  EXPECT_EQ(hits, 5);
}

// Bit 15 of the masks is a bit like the others; an output bit of 8 to 15
// is counted in no row and does not reach the 8-bit file.
TEST(TessvetoMasks, HighBitsInAndOut) {
  TempDir dir;
  write_mask_run(dir);
  // The tessveto helper is not used here because it would add its own -bm and -br.
  const std::vector<std::string> lists = {"-id", "frames.lst", "-im", "masks.lst"};
  std::vector<std::string> args = lists;
  args.insert(args.end(), {"-bm", "15", "-br", "0"});
  ProgramResult r = skyweave::testing::run_program("tessveto", args, dir.path(), 30);
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const std::string stat = skyweave::synth::read_text_file(dir.file("Stat.tbl"));
  // Two pixels have bit 15: (8, 2) in the first mask and (1, 1) in the second. The sign bit of a
  // 16-bit value must count like the others.
  EXPECT_NE(stat.find("           0                 2\n"), std::string::npos) << stat;
  int bitpix = 0;
  const auto first = read_pixels<unsigned char>(dir.file("img001_rmask.fits"), TBYTE, &bitpix);
  // Pixels are stored row by row, 40 to a row, so this is x = 8, y = 2. Its mask value is bit 15
  // alone, and output bit 0 has the value 1.
  EXPECT_EQ(first[2 * 40 + 8], 1);
  args = lists;
  // Bit 3 does match five pixels, but output bit 9 has the value 512, beyond an 8-bit pixel. The
  // remaining rows are those of the other three stages, all zero.
  args.insert(args.end(), {"-bm", "3", "-br", "9"});
  r = skyweave::testing::run_program("tessveto", args, dir.path(), 30);
  ASSERT_EQ(r.exit_status, 0) << r.output;
  EXPECT_EQ(skyweave::synth::read_text_file(dir.file("Stat.tbl")),
            "| bit number | number of pixels|\n"
            "|    int     |     int         |\n"
            "           1                 0\n"
            "           2                 0\n"
            "           3                 0\n");
  for (const char* name : {"img001_rmask.fits", "img002_rmask.fits"}) {
    for (unsigned char v : read_pixels<unsigned char>(dir.file(name), TBYTE, &bitpix)) {
      ASSERT_EQ(v, 0) << name;
    }
  }
}

TEST(TessvetoMasks, HeaderIsTheFramesWithTessvetosCards) {
  TempDir dir;
  const MaskRun run = write_mask_run(dir);
  ASSERT_EQ(tessveto(dir, {}).exit_status, 0);
  // The second frame is the one in CDELT/CROTA2 form, which the checks of the CDELT1, CDELT2 and
  // CROTA2 cards below rely on.
  const auto cards = skyweave::synth::read_fits_cards(dir.file("img002_rmask.fits"));
  const auto frame = skyweave::synth::read_fits_cards(dir.file("img002.fits"));
  const std::vector<std::string> order = {"RHBITNUM", "MOBITNUM", "BOBITNUM", "DUBITNUM",
                                          "RMTHRESH", "SIGMA_B",  "SIGMA_T"};
  // Each card must come after the one before it, starting from the frame's CRPIX2. Other cards may
  // stand between them; only the relative order is held.
  std::size_t last = card_index(cards, "CRPIX2");
  ASSERT_NE(last, std::string::npos);
  for (const std::string& key : order) {
    const std::size_t at = card_index(cards, key);
    ASSERT_NE(at, std::string::npos) << key;
    EXPECT_GT(at, last) << key;
    last = at;
  }
  // This run gets no coverage map and no options beyond the lists and bits, so these optional
  // cards must be absent rather than written with default values.
  for (const char* key : {"MINCOVG", "MAXCOVG", "COVTHRSH", "ROTHRSH"}) {
    EXPECT_EQ(card_index(cards, key), std::string::npos) << key;
  }
  EXPECT_EQ(skyweave::synth::keyword_long(cards, "RHBITNUM"), kOutRhBit);
  EXPECT_EQ(skyweave::synth::keyword_long(cards, "DUBITNUM"), 2);
  EXPECT_EQ(skyweave::synth::keyword_double(cards, "RMTHRESH"), 1.0);
  EXPECT_EQ(card_comment(cards, "BITPIX"), "1 byte integer");
  EXPECT_EQ(card_comment(cards, "CROTA2"), "[deg] Orientation of axis 2 (W of N, +=CW)");
  EXPECT_EQ(card_comment(cards, "CDELT1"), "[deg/pix] Scale for axis 1");
  EXPECT_EQ(card_comment(cards, "CRVAL2"), "[deg] DEC at CRPIX1,CRPIX2");
  EXPECT_EQ(card_comment(cards, "CTYPE1"), "RA projection type");
  EXPECT_EQ(card_comment(cards, "CRPIX1"), "Reference pixel along axis 1");
  EXPECT_EQ(skyweave::synth::keyword_string(cards, "BUNIT"), "");
  // Only the start of the card is compared, since rfind with position 0 matches at the beginning
  // or not at all. Whatever follows "created" is free to change from run to run.
  EXPECT_NE(std::find_if(cards.begin(), cards.end(),
                         [](const std::string& c) {
                           return c.rfind("COMMENT TESSVETO Module Version 4.7 image created", 0) ==
                                  0;
                         }),
            cards.end());
  // Compared for exact equality with the frame's own values: the WCS numbers must pass through the
  // header without losing digits.
  for (const char* key : {"CRVAL1", "CRVAL2", "CROTA2", "CDELT1", "CDELT2", "CRPIX1"}) {
    EXPECT_EQ(skyweave::synth::keyword_double(cards, key),
              skyweave::synth::keyword_double(frame, key))
        << key;
  }
}

// The WCS of each mask is the frame's: astropy's pixel-to-sky at the
// corners of the mask and of the frame agree.
TEST(TessvetoMasks, AstropyReadsTheFramesWcsInEveryMask) {
  TempDir dir;
  const MaskRun run = write_mask_run(dir);
  ASSERT_EQ(tessveto(dir, {}).exit_status, 0);
  for (std::size_t k = 0; k < run.frames.size(); ++k) {
    const std::string n = std::to_string(k + 1);
    // FITS pixel centres are whole numbers starting at 1, so an image of nx pixels reaches from
    // 0.5 to nx + 0.5. For the 40 x 30 frame the far corner is (40.5, 30.5).
    const std::string nx = std::to_string(run.frames[k].nx + 0.5);
    const std::string ny = std::to_string(run.frames[k].ny + 0.5);
    // The leading 4 is the number of points, followed by their x, y pairs. The same block is
    // passed after the frame's name and after the mask's.
    std::vector<std::string> corners = {"4", "0.5", "0.5", nx, "0.5", nx, ny, "0.5", ny};
    std::vector<std::string> args = {"sky", dir.file("img00" + n + ".fits")};
    args.insert(args.end(), corners.begin(), corners.end());
    args.push_back(dir.file("img00" + n + "_rmask.fits"));
    args.insert(args.end(), corners.begin(), corners.end());
    const ProgramResult py = skyweave::testing::run_python(
        skyweave::testing::source_dir() + "/outliers/tessveto/tests/rmask_readback.py", args);
    if (py.exit_status == skyweave::testing::kPythonModuleMissing) GTEST_SKIP() << "no astropy";
    ASSERT_EQ(py.exit_status, 0) << py.output;
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < py.output.size()) {
      const std::size_t end = py.output.find('\n', at);
      lines.push_back(py.output.substr(at, end - at));
      at = end + 1;
    }
    ASSERT_EQ(lines.size(), 8u) << py.output;
    // The first four lines are the frame's corners and the last four the mask's, in the same
    // order. They are compared as text, so they must agree to every digit the script prints.
    for (int c = 0; c < 4; ++c) EXPECT_EQ(lines[c], lines[c + 4]) << c;
  }
}

// With a coverage map and the default (infinite) MAX_COVERAGE the run
// succeeds: MINCOVG and COVTHRSH are written, MAXCOVG only for a finite
// limit.
TEST(TessvetoMasks, CoverageCardsAndAnUnlimitedMaxCoverage) {
  TempDir dir;
  write_mask_run(dir);
  const FrameDescription grid = skyweave::synth::grf_grid(30, 20);
  // A flat map of 2.0, with 30 x 20 = 600 values to fill the grid.
  skyweave::synth::write_float_image(dir.file("cov.fits"), grid, std::vector<float>(600, 2.0f));
  ProgramResult r = tessveto(dir, {"-cm", "cov.fits", "-cl", "1.25"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  auto cards = skyweave::synth::read_fits_cards(dir.file("img001_rmask.fits"));
  EXPECT_EQ(skyweave::synth::keyword_double(cards, "MINCOVG"), 1.25);
  // No option sets this threshold, so 1.5 is the default. MINCOVG above is the 1.25 given with
  // -cl.
  EXPECT_EQ(skyweave::synth::keyword_double(cards, "COVTHRSH"), 1.5);
  EXPECT_EQ(card_index(cards, "MAXCOVG"), std::string::npos);
  EXPECT_LT(card_index(cards, "SIGMA_T"), card_index(cards, "MINCOVG"));
  EXPECT_LT(card_index(cards, "MINCOVG"), card_index(cards, "COVTHRSH"));
  // Runs again in the same folder, so the header has to be read afresh below. Now -ch gives a
  // finite limit and -cl is left out; MINCOVG is still written, and MAXCOVG must stand between it
  // and COVTHRSH.
  r = tessveto(dir, {"-cm", "cov.fits", "-ch", "7"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  cards = skyweave::synth::read_fits_cards(dir.file("img001_rmask.fits"));
  EXPECT_EQ(skyweave::synth::keyword_double(cards, "MAXCOVG"), 7.0);
  EXPECT_LT(card_index(cards, "MINCOVG"), card_index(cards, "MAXCOVG"));
  EXPECT_LT(card_index(cards, "MAXCOVG"), card_index(cards, "COVTHRSH"));
}

// A mask that cannot be written whole (the second, under a file-size limit
// the first fits) leaves no part of itself and no new statistics table; the
// first mask and an older Stat.tbl stay.
TEST(TessvetoMasks, FailedWriteLeavesNoPartialMaskAndTheOldStatTable) {
  TempDir dir;
  FrameDescription small;
  small.nx = 8;
  small.ny = 6;
  FrameDescription large;
  large.nx = 100;
  large.ny = 100;
  skyweave::synth::write_frame(dir.file("a.fits"), small);
  skyweave::synth::write_frame(dir.file("b.fits"), large);
  skyweave::synth::write_mask(dir.file("ma.fits"), small, {{1, 1, 1}});
  skyweave::synth::write_mask(dir.file("mb.fits"), large, {{1, 1, 1}});
  skyweave::synth::write_list_file(dir.file("frames.lst"), {"a.fits", "b.fits"});
  skyweave::synth::write_list_file(dir.file("masks.lst"), {"ma.fits", "mb.fits"});
  // Put in place before the snapshot below, so that the folder comparison also covers the old
  // table's contents.
  skyweave::synth::write_text_file(dir.file("Stat.tbl"), "older\n");
  const skyweave::testing::FolderFiles before = skyweave::testing::folder_files(dir.path());
  skyweave::testing::ProgramLimits limits;
  // FITS files grow in blocks of 2880 bytes. The 8 x 6 mask has 48 data bytes, so one header and
  // one data block make 5760. The 100 x 100 mask has 10000 bytes, so one header and four data
  // blocks make 14400. The limit has to stay between the two sizes for the second write alone to
  // fail.
  limits.file_size = 8000;  // a's mask takes 5760 bytes, b's 14400
  const skyweave::testing::LimitedResult r = skyweave::testing::run_program_limited(
      "tessveto", {"-id", "frames.lst", "-im", "masks.lst", "-bm", "0"}, dir.path(), limits);
  EXPECT_EQ(r.exit_status, 64) << r.output;
  EXPECT_NE(r.output.find("tessveto Error Message      0x001a: WRITE_DATA.\n"
                          "tessveto Error in Function  0x001f: OUTPUT.\n"),
            std::string::npos)
      << r.output;
  // Only the first mask may be new. A partial b_rmask.fits, a leftover working file or a changed
  // Stat.tbl fails the comparison.
  skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(dir.path()),
                                        {"a_rmask.fits"});
}

// Frames and masks that cannot serve, and a rejection mask that would
// replace an input: each row's status, decoded lines and message, and no
// rejection mask or statistics table left.
TEST(TessvetoMasks, BadFramesAndMasksStopTheRun) {
  TempDir dir;
  FrameDescription frame;
  frame.nx = 8;
  frame.ny = 6;
  // Differs from the frame in one dimension only, by a single row, so a check of the width alone
  // would not notice it.
  FrameDescription other = frame;
  other.ny = 7;
  skyweave::synth::write_frame(dir.file("f.fits"), frame);
  skyweave::synth::write_mask(dir.file("m16.fits"), frame, {{1, 1, 1}});
  // The same mask as m16.fits but with 32-bit pixels, so the pixel type is the only thing that can
  // be refused.
  skyweave::synth::write_mask(dir.file("m32.fits"), frame, {{1, 1, 1}}, 32);
  skyweave::synth::write_mask(dir.file("m_other.fits"), other, {{1, 1, 1}});
  struct Row {
    const char* frame;
    const char* mask;
    const char* decoded;
    const char* message;
  };
  // With the default prefix, this is also the name of the rejection mask for f.fits. The first row
  // uses it as the input mask, so the run has to stop at output instead of replacing it.
  skyweave::synth::write_mask(dir.file("f_rmask.fits"), frame, {{1, 1, 1}});
  const Row rows[] = {
      {"f.fits", "f_rmask.fits",
       "Message      0x0011: FOPEN_FAILED.\n"
       "tessveto Error in Function  0x001f: OUTPUT.\n",
       "Error opening Rmask file f_rmask.fits\n"},
      {"f.fits", "m32.fits",
       "Message      0x001b: BIT_ERROR.\n"
       "tessveto Error in Function  0x0005: READ_MASK.\n",
       ""},
      {"f.fits", "m_other.fits",
       "Message      0x001c: UNMATCHED DIMS IN INPUT FITS FILES.\n"
       "tessveto Error in Function  0x0005: READ_MASK.\n",
       " read_mask: Error - Mask and Image are different sizes\n"},
      {"f.fits", "none.fits",
       "Message      0x0011: FOPEN_FAILED.\n"
       "tessveto Error in Function  0x0005: READ_MASK.\n",
       " read_data: Warning there is no none.fits!!\n"},
      {"none.fits", "m16.fits",
       "Message      0x0011: FOPEN_FAILED.\n"
       "tessveto Error in Function  0x0014: READ_DATA.\n",
       "rmask_compute:Error in opening FITS File for none.fits\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.frame) + " " + row.mask);
    skyweave::synth::write_list_file(dir.file("frames.lst"), {row.frame});
    skyweave::synth::write_list_file(dir.file("masks.lst"), {row.mask});
    const ProgramResult r = skyweave::testing::run_program(
        "tessveto", {"-id", "frames.lst", "-im", "masks.lst", "-bm", "0"}, dir.path(), 20);
    EXPECT_EQ(r.exit_status, 64) << r.output;
    // The table leaves out the program name and "Error" that open the first decoded line; they are
    // put back here. The two lines must follow each other directly, the error first and then the
    // function that met it.
    EXPECT_NE(r.output.find(std::string("tessveto Error ") + row.decoded), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find(row.message), std::string::npos) << r.output;
    const auto files = skyweave::testing::folder_files(dir.path());
    // All rows share one folder, so a table written by an earlier row would also be caught in the
    // later ones.
    EXPECT_FALSE(files.count("Stat.tbl"));
    // The one rejection-mask name here is the first row's input mask, kept.
    EXPECT_EQ(skyweave::synth::read_fits_image(dir.file("f_rmask.fits")).bitpix, 16);
  }
}

// The output name takes its folder and suffix from the prefix and its root from the frame's last
// path component, less the last extension only: run.b.fits keeps run.b. The statistics name uses
// just the prefix's folder.
TEST(TessvetoNaming, OutputAndStatisticsNames) {
  struct Row {
    const char* frame;
    const char* prefix;
    const char* mask;
    const char* stat;
  };
  // Both slash and backslash separate folders. A prefix that ends in a separator has an empty
  // suffix, but the underscore stays: /abs/x.y.fits with /o/p/ gives /o/p/x.y_.fits.
  const Row rows[] = {
      {"dir/img001.fits", "out/rmask", "out/img001_rmask.fits", "out/Stat.tbl"},
      {"dir/img001.fits", "rmask", "img001_rmask.fits", "Stat.tbl"},
      {"run.b.fits", "rmask", "run.b_rmask.fits", "Stat.tbl"},
      {"img001", "rmask", "img001_rmask.fits", "Stat.tbl"},
      {"a\\b\\img.fits", "c\\v", "c\\img_v.fits", "c\\Stat.tbl"},
      {"/abs/x.y.fits", "/o/p/", "/o/p/x.y_.fits", "/o/p/Stat.tbl"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(tessveto_output_name(row.frame, row.prefix), row.mask) << row.frame;
    EXPECT_EQ(tessveto_stat_name(row.prefix), row.stat) << row.prefix;
  }
}

// The statistics table's text for bit numbers that reach no row, two stages
// on one bit, and refine mode with nothing to refine.
std::string stats_text(const TessvetoParams& p, const TessvetoCounts& c, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  tessveto_write_stats(f, &p, c);
  // Closed before the read below, since the text may still be in the stream's buffer until then.
  std::fclose(f);
  return skyweave::synth::read_text_file(path);
}

TEST(TessvetoStats, RowsForEveryMatchingBitFirstMatchCounting) {
  TempDir dir;
  TessvetoParams p;
  TessvetoFiles files;
  TessvetoLists lists;
  ModuleStatus status;
  // Sets the default output bits the expected rows rest on: radiation hit 0, multiframe 1, dual 2,
  // box 3. The file, list and status objects serve only this call.
  tessveto_init_const(&p, &files, &lists, &status);
  TessvetoCounts c;
  // Four different counts, so the number in a row tells which stage it came from.
  c.radhit = 11;
  c.multiframe = 22;
  c.dual = 33;
  c.box = 44;
  const std::string head = "| bit number | number of pixels|\n|    int     |     int         |\n";
  // Bit 9 gets no row, so the multiframe count of 22 appears nowhere and row 1 is missing.
  p.out_mo_bit = 9;
  EXPECT_EQ(stats_text(p, c, dir.file("a.tbl")), head +
                                                     "           0                11\n"
                                                     "           2                33\n"
                                                     "           3                44\n");
  // Multiframe and dual now share bit 1. The row shows 22, the multiframe count; the dual count of
  // 33 is neither added to it nor given a row of its own.
  p.out_mo_bit = 1;
  p.out_du_bit = 1;
  EXPECT_EQ(stats_text(p, c, dir.file("b.tbl")), head +
                                                     "           0                11\n"
                                                     "           1                22\n"
                                                     "           3                44\n");
  // Back to separate bits, so all four rows appear. In refine mode three keyword lines come before
  // the header, and with every count zero the ratio is 0 / 0, printed as nan.
  p.out_du_bit = 2;
  p.refine_outlier = 1;
  const std::string path = dir.file("Stat.tbl");
  EXPECT_EQ(stats_text(p, TessvetoCounts{}, path),
            "\\int N_Total = 0\n\\int Refined_Pixels = 0\n\\float Ratio = nan\n" + head +
                "           0                 0\n"
                "           1                 0\n"
                "           2                 0\n"
                "           3                 0\n");
  // Our reader takes it back, keywords and rows.
  TblFileInfo* info = nullptr;
  const int h = tbl_open(path.c_str(), &info);
  ASSERT_GE(h, 0);
  char value[kTblKeyTextSize];
  int k = 0;
  EXPECT_EQ(tbl_keyval(h, "Ratio", value, &k), 0);
  EXPECT_STREQ(value, "nan");
  EXPECT_EQ(tbl_keyval(h, "N_Total", value, &k), 0);
  EXPECT_STREQ(value, "0");
  int bit = -1;
  // Row 3 counted from 0, first column: the last of the four rows, whose bit number is also 3.
  EXPECT_EQ(tbl_colval(h, 3, 0, TBL_TYPE_INT, &bit), 0);
  EXPECT_EQ(bit, 3);
  tbl_close(h);
  // And astropy's reader of this format, which takes the rows and passes
  // over the typed keyword lines ("\int N_Total = 0") it does not know.
  const ProgramResult py = skyweave::testing::run_python(
      skyweave::testing::source_dir() + "/outliers/tessveto/tests/rmask_readback.py",
      {"table", path});
  if (py.exit_status == skyweave::testing::kPythonModuleMissing) GTEST_SKIP() << "no astropy";
  EXPECT_EQ(py.exit_status, 0) << py.output;
  EXPECT_EQ(py.output, "bit number,number of pixels\n0 0\n1 0\n2 0\n3 0\n");
}

}  // namespace
