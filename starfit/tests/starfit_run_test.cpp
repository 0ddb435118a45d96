// starfit as a program: bad input ends the run with its status code and
// message and loses no file; a run that succeeds writes the point-source
// table with its header rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "starfit/tests/starfit_test_support.h"
#include "synth/fits_frames.h"
#include "synth/prf_maps.h"
#include "synth/tarn_tables.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using skyweave::synth::NamelistItems;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;

const std::string kAncillary = SKYWEAVE_ANCILLARY_DIR;
// Known contents for a table that exists before a run. The tests compare the whole file with this
// text, so a rewrite, an append or a truncation shows.
const std::string kOlderTable = "\\char comment = an older point-source table\n";

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// One failing run: changes go through edited(), and words are added to the command line. The code
// holds the function's number above its low 16 bits and the message's number in them, so 0x260040
// is message 0x40 from function 0x26, and the process exits with the low byte, 0x40.
struct BadInput {
  const char* name;
  NamelistItems changes;
  std::vector<std::string> words;
  long code;
  std::string message;                    // a whole line of the output
  std::vector<std::string> present = {};  // more text that must appear
  std::vector<std::string> absent = {};   // text that must not
};

// A small run: two frames in "image_list" mode, a detection table, one PRF.
class StarfitRun : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so each test gets its own folder and files, but the
  // rows of one test share them.
  void SetUp() override {
    skyweave::synth::FrameDescription frame;
    frame.nx = frame.ny = 16;
    skyweave::synth::write_frame(dir.file("f1.fits"), frame);
    skyweave::synth::write_frame(dir.file("f2.fits"), frame);
    skyweave::synth::write_list_file(dir.file("images.lst"),
                                     {dir.file("f1.fits"), dir.file("f2.fits")});
    // One line against the two in images.lst, for the rows where a sigma or mask list doesn't
    // match the number of images.
    skyweave::synth::write_list_file(dir.file("short.lst"), {dir.file("f1.fits")});
    skyweave::synth::TarnTableSpec detections;
    detections.columns = {{"srcid", 6, "int"}, {"x", 8, "real"}, {"y", 8, "real"}};
    detections.rows = {{"1", "8.0", "8.0"}};
    skyweave::synth::write_tarn_table(dir, "detections.tbl", detections);
    // A flat 5 x 5 PRF over the whole detector.
    skyweave::synth::FrameDescription prf;
    prf.nx = prf.ny = 5;
    prf.background = 1.0;
    skyweave::synth::write_frame(dir.file("prf.fits"), prf);
    skyweave::synth::write_prf_map(
        dir, "prfmap.tbl",
        {"\\int Number_PRF = 1", "\\char PRF_Filename_1 = " + dir.file("prf.fits"),
         "\\int ImageX = 16", "\\int ImageY = 16"},
        {{1, 16, 16, 1, 1}});
  }

  // A complete set with which the program succeeds, as ASuccessfulRunWritesTheTableHeader checks.
  // A failing row departs from it only by its changes and words, so a fault added here could end
  // other rows early with the wrong code.
  NamelistItems base_items() const {
    return {{"ImageListName", dir.file("images.lst")},
            {"InDetectList", dir.file("detections.tbl")},
            {"OutExtractList", table()},
            {"InputType", "image_list"},
            {"PRF_Map", dir.file("prfmap.tbl")},
            {"PRF_ResampleX_Factor", "1"},
            {"PRF_ResampleY_Factor", "1"},
            {"Ancillary_File_Path", kAncillary},
            {"GRF_Filename", dir.file("f1.fits")},
            {"Fitting_Area_X", "3"},
            {"Fitting_Area_Y", "3"}};
  }

  // The base items with some replaced, added, or removed (an empty value).
  NamelistItems edited(const NamelistItems& changes) const {
    // Each change first drops the key's existing entry, then appends the new value at the end, so
    // a key is present once even if changes repeats it. InputType with an empty value leaves ten
    // of the eleven base items; InputType "foo" leaves eleven, with InputType last.
    NamelistItems items = base_items();
    for (const auto& [key, value] : changes) {
      auto it =
          std::find_if(items.begin(), items.end(), [&](const auto& i) { return i.first == key; });
      if (it != items.end()) items.erase(it);
      if (!value.empty()) items.emplace_back(key, value);
    }
    return items;
  }

  // Rewrites the same starfit.nl for each run, so nothing of an earlier row's items carries over,
  // and puts the extra words after the -n option.
  ProgramResult run(const NamelistItems& items, const std::vector<std::string>& words) {
    skyweave::synth::write_text_file(dir.file("starfit.nl"),
                                     skyweave::synth::class_namelist("STARFIT", items));
    std::vector<std::string> args = {"-n", dir.file("starfit.nl")};
    args.insert(args.end(), words.begin(), words.end());
    return skyweave::testing::run_program("starfit", args, dir.path());
  }

  std::string table() const { return dir.file("out.tbl"); }

  // Runs the row twice, without and with an older table of the output's
  // name: the run ends with the row's code and message, creates no table
  // and leaves the older one as it was.
  void expect_failure(const BadInput& b);

  // No temporary of the table is left beside it.
  ::testing::AssertionResult no_leftovers() const {
    // Looks only at the top level of the folder, for names that start with .out.tbl; rfind with
    // position 0 matches only a prefix. The table itself, out.tbl, has no leading dot and so
    // doesn't count.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(".out.tbl", 0) == 0)
        return ::testing::AssertionFailure() << "left over: " << name;
    }
    return ::testing::AssertionSuccess();
  }

  TempDir dir;
};

// Ends a run that has passed the check of its row, after the maps and lists.
const std::pair<std::string, std::string> kEndsAtThePrfTable = {"PRF_ResampleY_Factor", ""};
const char* kEndedAtThePrfTable = "ERROR: STARFIT: PRF_ResampleY_Factor is not given \n";

// Takes the folder because several messages repeat a full path. Rows that look for a warning, or
// the lack of one, rather than an error of their own also remove PRF_ResampleY_Factor, so that
// their run still ends with a known code, 0x250040, and can go through expect_failure() like the
// others.
std::vector<BadInput> bad_inputs(const TempDir& dir) {
  // SetUp() writes no such file, so opening it fails. The variable keeps the namelist value and
  // the two places in the message in step.
  const std::string missing_sigma = dir.file("no_sigma.lst");
  return {
      {"InputType missing",
       {{"InputType", ""}},
       {},
       0x260040,
       "ERROR: STARFIT: input type is not given \n"},
      {"InputType foo",
       {{"InputType", "foo"}},
       {},
       0x26005F,
       "ERROR: STARFIT: input type unknown foo\n"},
      {"Mode bar", {{"Mode", "bar"}}, {}, 0x26005F, "ERROR: STARFIT: unknown mode  bar\n"},
      {"Use_Photerr_for_SNR 2 without Gain_for_SNR",
       {{"Use_Photerr_for_SNR", "2"}},
       {},
       0x260040,
       "ERROR: STARFIT: Gain_for_SNR required for Use_Photerr_for_SNR = 2 or 3 \n"},
      {"Use_Photerr_for_SNR 5",
       {{"Use_Photerr_for_SNR", "5"}},
       {},
       0x260049,
       "ERROR: STARFIT: Use_Photerr_for_SNR should be 0, 1, 2 or 3 \n"},
      {"sigma list one line short",
       {{"SigmaFilenameList", dir.file("short.lst")}},
       {},
       0x270048,
       "ERROR: STARFIT: number of sigma-masks is not equal to the number of input images \n"},
      {"sigma list named but missing",
       {{"SigmaFilenameList", missing_sigma}},
       {},
       0xB0046,
       "ERROR: STARFIT: couldn't open input file  " + missing_sigma + " in " + missing_sigma +
           "\n"},
      {"mask list one line short",
       {{"N_Masks", "1"}, {"Mask_Filename_List_1", dir.file("short.lst")}, {"Mask_Value_1", "1"}},
       {},
       0x270048,
       "ERROR: STARFIT: number of masks is not equal to the number of input images \n"},
      {"tile_map without a tile map",
       {{"InputType", "tile_map"}},
       {},
       0x10040,
       "ERROR: STARFIT: need tile map!! \n"},
      {"image_list without a detection map, -v",
       {kEndsAtThePrfTable},
       {"-v"},
       0x250040,
       kEndedAtThePrfTable,
       {"STARFIT: need detection map!!  in TilelinkFilename\n"}},
      {"image_list without a detection map",
       {kEndsAtThePrfTable},
       {},
       0x250040,
       kEndedAtThePrfTable,
       {},
       {"need detection map"}},
      {"user mode with tile_map",
       {{"InputType", "tile_map"}},
       {"-ui"},
       0x26005F,
       "ERROR: STARFIT: user mode needs input type tile_link or image_list \n"},
      {"User_Input -1",
       {{"User_Input", "-1"}},
       {},
       0x260049,
       "ERROR: STARFIT: User_Input should not be negative \n"},
      // Every cell is parsed for the run, so a value that does not read ends it.
      {"N_Masks abc",
       {{"N_Masks", "abc"}},
       {},
       0x260049,
       "ERROR: STARFIT: couldn't read an int from the value of N_Masks 'abc'\n"},
      {"Marginal_Images_Number 99999999999",
       {{"Marginal_Images_Number", "99999999999"}},
       {},
       0x260049,
       "ERROR: STARFIT: the value of Marginal_Images_Number lies outside the range of an int "
       "'99999999999'\n"},
      {"PRF_ResampleX_Factor 0",
       {{"PRF_ResampleX_Factor", "0"}},
       {},
       0x250049,
       "ERROR: STARFIT: PRF_ResampleX_Factor should be positive \n"},
      {"options starfit reads are known",
       {kEndsAtThePrfTable},
       {"-maxsx", "2.5", "-maxsy", "2.5", "-ang", "3", "-rhomax", "0.8", "-chi2_impr", "2",
        "-usephoterr", "1", "-gainsnr", "2", "-avgbkgsnr", "1", "-readnsnr", "1"},
       0x250040,
       kEndedAtThePrfTable,
       {},
       {"is not known"}},
      {"no GRF",
       {{"GRF_Filename", ""}},
       {},
       0x450040,
       "ERROR: STARFIT: missing wcs_filename for radec \n"},
      {"GRF extension in capitals",
       {{"GRF_Filename", dir.file("grf.FITS")}},
       {},
       0x450047,
       "ERROR: STARFIT: unrecognized file type for GRF file " + dir.file("grf.FITS") + "\n"},
      {"an unknown option",
       {kEndsAtThePrfTable},
       {"-bogus", "1"},
       0x250040,
       kEndedAtThePrfTable,
       {"argument on the command line \"-bogus\" is not known\n"}},
  };
}

TEST_F(StarfitRun, WithoutArgumentsPrintsTheUsage) {
  // With no arguments there is no namelist to give Ancillary_File_Path, so the error codes are
  // placed in the folder passed to run_program.
  fs::copy_file(kAncillary + "/errorcodes.h", dir.file("errorcodes.h"));
  const std::string usage = skyweave::synth::read_text_file(skyweave::testing::source_dir() +
                                                            "/starfit/tests/data/usage.txt");
  // The order matters: the first pass must find no table, and nothing here removes one between
  // passes.
  for (const bool older : {false, true}) {
    if (older) skyweave::synth::write_text_file(table(), kOlderTable);
    const ProgramResult r = skyweave::testing::run_program("starfit", {}, dir.path());
    // The low byte of the logged code 0x1C004B checked below.
    EXPECT_EQ(r.exit_status, 0x4B);
    // Only the start is compared, as the status lines read by logged_code() are in the same
    // output; 15 is the length of "Usage: starfit" with its newline.
    EXPECT_EQ(r.output.substr(0, 15 + usage.size()), "Usage: starfit\n" + usage);
    EXPECT_EQ(starfit_test::logged_code(r.output), 0x1C004B);
    EXPECT_EQ(fs::exists(table()), older);
  }
  EXPECT_EQ(skyweave::synth::read_text_file(table()), kOlderTable);
}

// A row after the point-source table was opened: the run gets past the
// echo of its parameters and fails at the qa file.
std::vector<BadInput> late_failures(const TempDir& dir) {
  const std::string missing_qa = dir.file("no/such/folder/qa.txt");
  // A value of 1.5 only causes a warning, so the qa file is needed to end the run. The echo is
  // expected to show the given 1.5, not the default 0.8.
  return {{"DitherFluxFraction 1.5, then a qa file that cannot be written",
           {{"DitherFluxFraction", "1.5"}, {"qa_Filename", missing_qa}},
           {},
           0xB0046,
           "ERROR: STARFIT: couldn't open input file  " + missing_qa + " in " + missing_qa + "\n",
           {"WARNING: DITHER_FLUX_FRACTION should be within the range [0,1]\n"
            "setting DITHER_FLUX_FRACTION to the default of 0.8\n",
            " DitherFluxFraction = 1.5\n"}}};
}

void StarfitRun::expect_failure(const BadInput& b) {
  // Names the row in each failure below, since all rows run through the same lines.
  SCOPED_TRACE(b.name);
  for (const bool older : {false, true}) {
    // The previous row ends with an older table in place; without this the first pass would find
    // it. Removing a file that is missing is no error.
    fs::remove(table());
    if (older) skyweave::synth::write_text_file(table(), kOlderTable);
    const ProgramResult r = run(edited(b.changes), b.words);
    // The exit status keeps only 8 bits: 0x26005F gives 0x5F, which 0x45005F would give too, so
    // the next check compares the whole code from the log.
    EXPECT_EQ(r.exit_status, b.code & 0xFF) << r.output;
    EXPECT_EQ(starfit_test::logged_code(r.output), b.code) << r.output;
    EXPECT_TRUE(contains(r.output, b.message)) << r.output;
    for (const std::string& text : b.present) EXPECT_TRUE(contains(r.output, text)) << text;
    for (const std::string& text : b.absent) EXPECT_FALSE(contains(r.output, text)) << text;
    if (older) {
      EXPECT_EQ(skyweave::synth::read_text_file(table()), kOlderTable);
    } else {
      EXPECT_FALSE(fs::exists(table()));
    }
    EXPECT_TRUE(no_leftovers());
  }
}

TEST_F(StarfitRun, BadInputEndsTheRunAndLosesNothing) {
  for (const BadInput& b : bad_inputs(dir)) expect_failure(b);
}

TEST_F(StarfitRun, AFailureAfterTheTableIsOpenedLosesNothing) {
  for (const BadInput& b : late_failures(dir)) expect_failure(b);
}

TEST_F(StarfitRun, ASuccessfulRunWritesTheTableHeader) {
  const ProgramResult r = run(base_items(), {});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  // logged_code() gives -1 when the log has no status lines, so 0 also shows that the run printed
  // them.
  EXPECT_EQ(starfit_test::logged_code(r.output), 0);
  // Mode not given: prf_mode, and echoed.
  EXPECT_TRUE(contains(r.output, " Mode = prf_mode\n")) << r.output;
  const std::vector<std::string> lines =
      skyweave::synth::masked_date_lines(skyweave::synth::read_text_file(table()));
  // Two lines are read from the front and four from the back. With fewer than six they would
  // overlap, and with fewer than four end() - 4 would leave the vector.
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "\\char comment = Output from STARFIT, version  5.50");
  EXPECT_EQ(lines[1], "\\char Date-Time = <date>");
  // The header rows, then the one detection's row (empty frames: no flux).
  const std::vector<std::string> tail(lines.end() - 4, lines.end() - 1);
  // Position 0 makes rfind a prefix test. srcid, detid and N_PS are each 1 in a cell 7 characters
  // wide, the width of "|srcid " in the header; the cells after them aren't compared.
  EXPECT_EQ(lines.back().rfind("      1      1      1 ", 0), 0u) << lines.back();
  // The columns of a run without -radec, -back, -d, fitting-area columns,
  // blends, outlier frames or signal-to-noise: names padded to the width of
  // their data cells.
  EXPECT_EQ(
      tail,
      (std::vector<std::string>{
          "\\int Total_PS_Number = 1",
          "|srcid |detid |N_PS  |x         |delta_x  |y         |delta_y  |delta_xy |flux     "
          "|delta_flux |chi2/dof   |status |N_dof |PRFPortion|depth |deblend|",
          "|i     |i     |i     |r         |r        |r         |r        |r        |r        "
          "|r          |r          |i      |i     |r         |i     |c      |"}));
  EXPECT_TRUE(std::find(lines.begin(), lines.end(), "\\char Mode = prf_mode") != lines.end());
  // The namelist doesn't set DitherFluxFraction, so this is the default, the same 0.8 named by the
  // warning in late_failures().
  EXPECT_TRUE(std::find(lines.begin(), lines.end(), "\\float DitherFluxFraction = 0.800000") !=
              lines.end());
  EXPECT_TRUE(no_leftovers());
}

}  // namespace
