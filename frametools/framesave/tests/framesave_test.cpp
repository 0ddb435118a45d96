// framesave's placeholders: the pixels, the pixel type and the cards of
// each mode over a plain frame (a cube header) and a regridded one, read
// back here, by fitsverify and by astropy; the frame's pixels are never read.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "synth/fits_frames.h"
#include "synth/fits_readback.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/python_check.h"
#include "tests/support/run_program.h"

namespace {

using skyweave::synth::FrameDescription;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;

// In the order in which CreateInterp writes them; check_cards compares new cards against this
// sequence, so reordering either side fails the test.
const char* const kPlaceholderKeys[] = {"TWRPOFFX", "TWRPOFFY", "REFINED", "INT_MTHD"};

// A 3-plane float cube with OBJECT and a CD matrix.
FrameDescription cube_frame() {
  // Unequal sides make swapped axes show up, and a background of 5 matches no pixel value the
  // tests expect. The third axis must be gone from the output.
  FrameDescription f;
  f.nx = 40;
  f.ny = 30;
  f.nz = 3;
  f.cd = std::array<double, 4>{-3.1e-4, 0.4e-4, 0.5e-4, 3.0e-4};
  f.background = 5.0;
  f.extra_cards.push_back(skyweave::synth::fits_card("OBJECT", "field 12"));
  return f;
}

// A regridded frame that holds the four regridding cards already.
FrameDescription regridded_frame() {
  FrameDescription f;
  f.nx = 36;
  f.ny = 28;
  f.crota2 = 20.0;
  f.background = 1.0;
  // None of 7, -3, 1 and 2 equals the value mode 1 writes (0, 0, 0, 1), so a card that was not
  // replaced is noticed. In mode 2 the same four must survive unchanged.
  f.extra_cards = {skyweave::synth::fits_card("TWRPOFFX", 7L, "X offset"),
                   skyweave::synth::fits_card("TWRPOFFY", -3L, "Y offset"),
                   skyweave::synth::fits_card("REFINED", 1L, "refined"),
                   skyweave::synth::fits_card("INT_MTHD", 2L, "drizzle"),
                   skyweave::synth::fits_card("OBJECT", "regridded")};
  return f;
}

// The keyword is the first eight characters without trailing blanks: "OBJECT  " is cut from index
// 6. For a blank card find_last_not_of gives npos, npos + 1 wraps to 0, and the key comes out
// empty.
std::string key_of(const std::string& card) {
  std::string k = card.substr(0, 8);
  return k.erase(k.find_last_not_of(' ') + 1);
}

bool is_placeholder_key(const std::string& key) {
  for (const char* k : kPlaceholderKeys) {
    if (key == k) return true;
  }
  return false;
}

// These cards describe the array itself, so their text may differ from the input's: BITPIX becomes
// 16 in mode 2, and NAXIS drops from 3 to 2 for the cube. Only their presence and order are
// compared.
bool is_structural(const std::string& key) {
  return key == "SIMPLE" || key == "BITPIX" || key == "NAXIS" || key == "NAXIS1" ||
         key == "NAXIS2" || key == "NAXIS3";
}

// One run and its expected result. A bitpix of -32 also stands for mode 1 in the checks below, and
// pixel must be exactly the double that the stored value reads back as.
struct PlaceholderRun {
  const char* what;
  bool regridded;
  std::vector<std::string> args;  // mode and value
  std::string namelist_value;     // given through the namelist when not empty
  int bitpix;
  double pixel;
};

// The input's cards come in their order; in mode 1 the four placeholder
// cards once each with 0, 0, 0, 1, where the model had them or right after
// its cards; in mode 2 the model's own cards as they are.
void check_cards(const std::vector<std::string>& in, const std::vector<std::string>& out,
                 bool interp) {
  std::vector<std::string> in_keys, out_keys;
  for (const std::string& c : in) {
    // The placeholder has two axes, so NAXIS3 is the one input card expected to vanish.
    if (key_of(c) != "NAXIS3") in_keys.push_back(key_of(c));
  }
  std::vector<std::string> after;  // the output's keys after the copied cards
  for (const std::string& c : out) {
    const std::string k = key_of(c);
    bool copied = false;
    for (const std::string& i : in_keys) copied = copied || i == k;
    if (copied) {
      // Keys the input lacks are collected only up to four: in mode 1 over the cube these must be
      // the regridding cards, and the tool's own cards that follow are ignored.
      out_keys.push_back(k);
    } else if (after.size() < 4) {
      after.push_back(k);
    }
    // Other copied cards must match an input card in full, value and comment included. In mode 1
    // the regridding cards are exempt because their values are replaced.
    if (copied && !is_structural(k) && !(interp && is_placeholder_key(k))) {
      bool same = false;
      for (const std::string& i : in) same = same || i == c;
      EXPECT_TRUE(same) << c;
    }
  }
  // Comparing whole sequences catches a lost, moved or repeated card at once.
  EXPECT_EQ(out_keys, in_keys);
  EXPECT_EQ(skyweave::synth::find_card(out, "NAXIS3"), std::nullopt);
  const bool model_had_them = skyweave::synth::find_card(in, "TWRPOFFX").has_value();
  if (interp && !model_had_them) {
    EXPECT_EQ(after,
              std::vector<std::string>(std::begin(kPlaceholderKeys), std::end(kPlaceholderKeys)));
  }
  for (const char* key : kPlaceholderKeys) {
    int n = 0;
    for (const std::string& c : out) n += key_of(c) == key;
    // The conditional covers the whole "or": one card in mode 1 or when the model had it, none for
    // mode 2 over the cube. A second card appended beside the model's own would give 2.
    EXPECT_EQ(n, interp || model_had_them ? 1 : 0) << key;
  }
  if (interp) {
    for (const char* key : kPlaceholderKeys) {
      EXPECT_EQ(skyweave::synth::keyword_long(out, key), std::strcmp(key, "INT_MTHD") == 0 ? 1 : 0)
          << key;
    }
  }
}

TEST(FramesaveRuns, PlaceholdersOfBothModes) {
  // Mode 1 stores a float, and 2.5e-3 has no exact float, so the expected value is narrowed the
  // same way before the bitwise comparison.
  const float quarter_permille = static_cast<float>(std::strtod("2.5e-3", nullptr));
  // The 2.7 run expects 2, since a short cell takes the leading integer of the text. The last run
  // passes no -opv, so its value can come only from the namelist.
  const std::vector<PlaceholderRun> runs = {
      {"mode 1, value 0", false, {"-m", "1", "-opv", "0"}, "", -32, 0.0},
      {"mode 1, value 0, regridded model", true, {"-m", "1", "-opv", "0"}, "", -32, 0.0},
      {"mode 1, value 2.5e-3", false, {"-m", "1", "-opv", "2.5e-3"}, "", -32, quarter_permille},
      {"mode 1, value 2.5e-3, regridded model",
       true,
       {"-m", "1", "-opv", "2.5e-3"},
       "",
       -32,
       quarter_permille},
      {"mode 2, value 1", false, {"-m", "2", "-opv", "1"}, "", 16, 1.0},
      {"mode 2, value 2.7", true, {"-m", "2", "-opv", "2.7"}, "", 16, 2.0},
      {"mode 2, value -1 from the namelist", true, {"-m", "2", "-n", "fs.nl"}, "-1", 16, -1.0},
  };
  TempDir d;
  skyweave::synth::write_frame(d.file("cube.fits"), cube_frame());
  skyweave::synth::write_frame(d.file("regridded.fits"), regridded_frame());
  std::vector<std::string> outputs;
  for (const PlaceholderRun& run : runs) {
    SCOPED_TRACE(run.what);
    const std::string model = run.regridded ? "regridded.fits" : "cube.fits";
    // Numbered by the runs done so far, so the outputs stay side by side in the directory for the
    // astropy pass after the loop.
    const std::string out = "out" + std::to_string(outputs.size()) + ".fits";
    if (!run.namelist_value.empty()) {
      skyweave::synth::write_text_file(
          d.file("fs.nl"), skyweave::synth::class_namelist(
                               "FRAMESAVE", {{"Output_Pixel_Value", run.namelist_value}}));
    }
    std::vector<std::string> args = {"-i", model, "-o", out, "-a", SKYWEAVE_ANCILLARY_DIR};
    args.insert(args.end(), run.args.begin(), run.args.end());
    const ProgramResult r = skyweave::testing::run_program("framesave", args, d.path(), 30);
    ASSERT_EQ(r.exit_status, 0) << r.output;
    const auto image = skyweave::synth::read_fits_image(d.file(out));
    const auto in = skyweave::synth::read_fits_cards(d.file(model));
    EXPECT_EQ(image.bitpix, run.bitpix);
    EXPECT_EQ(image.naxes,
              (std::vector<long>{run.regridded ? 36L : 40L, run.regridded ? 28L : 30L}));
    for (double v : image.pixels) {
      // Compares bits, so -0.0 does not pass for 0.0. The assertion stops at the first wrong pixel
      // instead of reporting up to 1200 of them.
      ASSERT_EQ(std::memcmp(&v, &run.pixel, sizeof v), 0) << v;
    }
    check_cards(in, image.cards, run.bitpix == -32);
    EXPECT_EQ(skyweave::synth::keyword_string(image.cards, "SJVPROC"), "framesave");
    EXPECT_EQ(skyweave::synth::keyword_double(image.cards, "SJVVERSN"), 1.1);
    // The echo: the output first, then the input; neither mode nor value.
    const auto outfile = skyweave::synth::find_card(image.cards, "SJVOUTFI");
    ASSERT_TRUE(outfile.has_value());
    EXPECT_EQ(skyweave::synth::keyword_string(image.cards, "SJVINFIL"), model);
    // Second from the end leaves room for just one card after the output's name, so an echoed mode
    // or value would also shift it.
    EXPECT_EQ(image.cards[image.cards.size() - 2], *outfile);
    EXPECT_EQ(skyweave::synth::find_card(image.cards, "SJVO1FIL"), std::nullopt);
    EXPECT_EQ(skyweave::synth::find_card(image.cards, "SJVOUTPV"), std::nullopt);
    const ProgramResult v =
        skyweave::testing::run_program("/usr/bin/fitsverify", {"-q", d.file(out)});
    EXPECT_EQ(v.exit_status, 0) << v.output;
    outputs.push_back(out);
  }
  std::vector<std::string> paths;
  // Kept in run order, because the script's whole output is compared with one expected line per
  // run.
  for (const std::string& o : outputs) paths.push_back(d.file(o));
  const ProgramResult py = skyweave::testing::run_python(
      skyweave::testing::source_dir() + "/frametools/framesave/tests/placeholder_readback.py",
      paths);
  // Must come before the exit status is asserted, or a machine without astropy would fail instead
  // of skipping. The checks in the loop have already run by then.
  if (py.exit_status == skyweave::testing::kPythonModuleMissing) GTEST_SKIP() << "no astropy";
  ASSERT_EQ(py.exit_status, 0) << py.output;
  std::ostringstream want;
  for (const PlaceholderRun& run : runs) {
    char line[160];
    char value[40];
    // Seventeen significant digits identify a double uniquely; the narrowed 2.5e-3 prints as
    // 0.0024999999441206455.
    std::snprintf(value, sizeof value, "%.17g", run.pixel);
    const bool interp = run.bitpix == -32;
    // The expected TWRPOFFX and INT_MTHD: replaced in mode 1, the model's 7 and 2 in mode 2, and
    // dashes where the model had neither.
    const char* offsets = interp ? "0 1" : (run.regridded ? "7 2" : "- -");
    std::snprintf(line, sizeof line, "%s %d %s %s %s\n", run.regridded ? "36 28" : "40 30",
                  run.bitpix, value, value, offsets);
    want << line;
  }
  EXPECT_EQ(py.output, want.str());
}

// Only the frame's header is read: a frame cut short in its data unit
// still gives the placeholder.
TEST(FramesaveRuns, TheFramesPixelsAreNeverRead) {
  TempDir d;
  skyweave::synth::write_frame(d.file("cube.fits"), cube_frame());
  const auto header_cards = skyweave::synth::read_fits_cards(d.file("cube.fits"));
  // Adds one card for END, then rounds 80-byte cards up to whole 2880-byte blocks: 20 cards give
  // 21 * 80 = 1680 bytes, hence 2880, while 36 give 2960, hence 5760.
  const std::uintmax_t header_bytes = ((header_cards.size() + 1) * 80 + 2879) / 2880 * 2880;
  // Keeps the header whole but only 1000 of the cube's 40 * 30 * 3 * 4 = 14400 data bytes, so
  // reading the pixels would run past the end of the file.
  std::filesystem::resize_file(d.file("cube.fits"), header_bytes + 1000);
  const ProgramResult r = skyweave::testing::run_program(
      "framesave",
      {"-i", "cube.fits", "-o", "out.fits", "-m", "1", "-opv", "3", "-a", SKYWEAVE_ANCILLARY_DIR},
      d.path(), 30);
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const auto image = skyweave::synth::read_fits_image(d.file("out.fits"));
  EXPECT_EQ(image.pixels, std::vector<double>(40 * 30, 3.0));
}

}  // namespace
