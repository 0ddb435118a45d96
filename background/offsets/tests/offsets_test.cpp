// offsetpeel and offsetpile: exact undo on images whose values and offsets
// are binary fractions, the table faults found before any image is
// touched, column names, output names and lists, in-place updates, and the
// failure codes.
#include "background/offsets/offsets.h"

#include <fitsio.h>
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "synth/fits_frames.h"
#include "synth/fits_readback.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/folder_files.h"
#include "tests/support/program_limits.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using skyweave::synth::read_fits_image;

// Must agree with kRows, which has one row for each id from 1 to 5; a table with any other number
// of rows is refused.
constexpr int kImages = 5;

// Image k: 8 x 6 pixels (image 1 of three planes, image 3 with NaNs), each
// value a multiple of 1/64, written as float32.
std::vector<double> image_values(int k, long count) {
  // Values run from -16 to 15.984375; image 1 starts at 101 / 64 - 16 = -14.421875. Adding or
  // subtracting an offset of at most 3.125 in steps of 1/32 stays a multiple of 1/64 below 20,
  // which float32 holds exactly, so the tests can compare without a tolerance.
  std::vector<double> v;
  for (long i = 0; i < count; ++i) v.push_back(((i * 37 + k * 101) % 2048) / 64.0 - 16.0);
  // Image 3 needs at least 18 values for these two positions to exist; its 8 x 6 pixels give 48.
  if (k == 3) v[5] = v[17] = std::nan("");
  return v;
}

// The leading "!" makes CFITSIO replace an existing file. One status variable runs through the
// CFITSIO calls, so the check at the end covers them together. ASSERT_EQ leaves this helper but
// not the test that called it.
void write_image(const std::string& path, int k) {
  skyweave::synth::FrameDescription d;
  d.nx = 8;
  d.ny = 6;
  // Zero planes stands for a plain two-dimensional image, so the pixel count below uses at least
  // 1: 48 values, or 144 for image 1.
  d.nz = k == 1 ? 3 : 0;
  d.bitpix = -32;
  fitsfile* f = nullptr;
  int st = 0;
  fits_create_file(&f, ("!" + path).c_str(), &st);
  skyweave::synth::write_frame_header(f, d);
  std::vector<double> v = image_values(k, d.nx * d.ny * std::max(1L, d.nz));
  fits_write_img(f, TDOUBLE, 1, static_cast<LONGLONG>(v.size()), v.data(), &st);
  fits_close_file(f, &st);
  ASSERT_EQ(st, 0) << path;
}

// One line of the offset table; id counts from 1, in the order of the image list.
struct Row {
  int id;
  double offset;
};

// Rows in cluster order, offsets multiples of 1/32.
const std::vector<Row> kRows = {{1, 1.5}, {3, -2.25}, {5, 0.375}, {2, 3.125}, {4, -0.75}};

// The column names are parameters so that a test can change their case. The widths in the header
// and the rows have to agree, as the cells are laid out under the bars. The del_Offset column is
// there with a different value, 0.1, so picking the wrong column would show in the pixels.
std::string table_text(const std::vector<Row>& rows, const char* id = "Image_id",
                       const char* offset = "Offset") {
  char head[200];
  std::snprintf(head, sizeof head, "|%-8s|%-13s|  del_Offset  | outliers |\n", id, offset);
  std::string text = head;
  text += "|  int   |    real     |     real     |   int    |\n";
  for (const Row& r : rows) {
    char line[100];
    // Five decimals in exponent form write the offsets of kRows without rounding: 0.375 becomes
    // 3.75000e-01 and 3.125 becomes 3.12500e+00.
    std::snprintf(line, sizeof line, " %8d  %12.5e  %12.5e  %5d\n", r.id, r.offset, 0.1, 0);
    text += line;
  }
  return text;
}

// dir is the folder the program runs in; images holds the paths in list order, so image k is at
// images[k - 1].
struct Set {
  std::string dir;
  std::vector<std::string> images;
};

// The images go into data/ and the list and table into the folder above. In-place changes then
// show in data/, while prefixed outputs appear beside the list, and the tests can compare the two
// folders separately.
Set write_set(const std::string& dir, const std::vector<Row>& rows = kRows) {
  Set s{dir, {}};
  fs::create_directories(dir + "/data");
  for (int k = 1; k <= kImages; ++k) {
    s.images.push_back(dir + "/data/f" + std::to_string(k) + ".fits");
    write_image(s.images.back(), k);
  }
  skyweave::synth::write_list_file(dir + "/images.lst", s.images);
  skyweave::synth::write_text_file(dir + "/off.tbl", table_text(rows));
  return s;
}

// The program runs inside the set's folder, so the list, the table and a prefix can be given as
// relative names. With no extra arguments there is no -o, and the images are updated in place.
skyweave::testing::ProgramResult run(const std::string& twin, const Set& s,
                                     std::vector<std::string> extra,
                                     const std::string& list = "images.lst",
                                     const std::string& table = "off.tbl") {
  std::vector<std::string> args = {"-i", list, "-t", table};
  args.insert(args.end(), extra.begin(), extra.end());
  return skyweave::testing::run_program(twin, args, s.dir, 30);
}

// Searches by id because the rows are not in image order: image 2 has its offset, 3.125, in the
// fourth row.
double offset_of(int image) {
  for (const Row& r : kRows) {
    if (r.id == image) return r.offset;
  }
  return 0.0;
}

// A size mismatch ends the comparison at once, since the loop indexes want by the positions of
// got.
void expect_same_bits(const std::vector<double>& got, const std::vector<double>& want,
                      const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    // NaN is unequal to itself, so blank pixels need their own test; EXPECT_EQ would fail even
    // when they were kept.
    if (std::isnan(want[i])) {
      EXPECT_TRUE(std::isnan(got[i])) << what << " pixel " << i;
    } else {
      EXPECT_EQ(got[i], want[i]) << what << " pixel " << i;
    }
  }
}

// Runs the two programs one after the other with the same offset table. The first result is
// checked against the expected difference, so two errors that cancel out would still be noticed.
TEST(OffsetTwins, PeelThenPileGivesTheInputsBitForBit) {
  skyweave::synth::TempDir dir;
  const Set s = write_set(dir.path());
  const auto peel = run("offsetpeel", s, {"-o", "p"});
  ASSERT_EQ(peel.exit_status, 0) << peel.output;
  std::vector<std::string> peeled;
  for (int k = 1; k <= kImages; ++k) {
    peeled.push_back(s.dir + "/p_f" + std::to_string(k) + ".fits");
    const auto in = read_fits_image(s.images[static_cast<std::size_t>(k - 1)]);
    const auto out = read_fits_image(peeled.back());
    EXPECT_EQ(out.naxes, in.naxes);
    std::vector<double> want = in.pixels;
    for (double& v : want) v -= offset_of(k);
    expect_same_bits(out.pixels, want, "peeled " + std::to_string(k));
    // The keyword holds the offset as given in the table, not with the twin's sign: image 1 has
    // 1.5 after a subtraction.
    EXPECT_EQ(skyweave::synth::keyword_double(out.cards, "OVRLPDC"), offset_of(k));
  }
  // The peeled names are listed in image order, not table order, because Image_id refers to a line
  // of this list and the same table is used again.
  skyweave::synth::write_list_file(s.dir + "/peeled.lst", peeled);
  const auto pile = run("offsetpile", s, {"-o", "back"}, "peeled.lst");
  ASSERT_EQ(pile.exit_status, 0) << pile.output;
  for (int k = 1; k <= kImages; ++k) {
    const auto in = read_fits_image(s.images[static_cast<std::size_t>(k - 1)]);
    // The output name is the prefix, an underscore and the input's file name, so the second run
    // gives back_p_f1.fits, beside the list rather than in data/.
    const auto back = read_fits_image(s.dir + "/back_p_f" + std::to_string(k) + ".fits");
    expect_same_bits(back.pixels, in.pixels, "back " + std::to_string(k));
  }
}

// A damaged set of table rows with the text that the output must contain for it.
struct FaultCase {
  const char* name;
  std::vector<Row> rows;
  const char* message;
};

// Each fault is tried with both twins, in place and with a prefix, in a fresh folder every time,
// so one case cannot disturb the next.
TEST(OffsetTwins, BadTablesStopBeforeAnyImageIsTouched) {
  std::vector<Row> repeated = kRows, more = kRows, fewer = kRows, one_fewer = kRows;
  // The fourth row had id 2; now it repeats the id of the first row, and image 2 has no row at
  // all.
  repeated[3].id = 1;
  // The sixth row also repeats id 1, yet the expected message is about the number of rows, because
  // the row count is tested before the id.
  more.push_back({1, 9.0});
  fewer.resize(3);
  one_fewer.resize(4);
  std::vector<Row> outside = kRows, zero = kRows;
  // 6 and 0 are the nearest ids outside the valid range 1 to 5, so they catch a bound that is off
  // by one.
  outside[2].id = 6;
  zero[0].id = 0;
  const std::vector<FaultCase> cases = {
      {"Image_id outside the list", outside, "row 3 of the offset table: Image_id 6"},
      {"Image_id 0", zero, "row 1 of the offset table: Image_id 0"},
      {"repeated Image_id", repeated, "row 4 of the offset table: Image_id 1"},
      {"more rows than images", more, "number of offsets is greater than the number of images\n"},
      {"two rows fewer", fewer, "number of offsets is less than the number of images\n"},
      {"one row fewer", one_fewer, "number of offsets is less than the number of images\n"},
  };
  for (const char* twin : {"offsetpeel", "offsetpile"}) {
    for (const FaultCase& c : cases) {
      for (const bool prefix : {false, true}) {
        SCOPED_TRACE(std::string(twin) + ": " + c.name + (prefix ? " (prefix)" : " (in place)"));
        skyweave::synth::TempDir dir;
        const Set s = write_set(dir.path(), c.rows);
        // Both folders are recorded: data/ shows a changed input, and the folder above shows an
        // output image or list written before the table was refused.
        const auto before = skyweave::testing::folder_files(s.dir);
        const auto data_before = skyweave::testing::folder_files(s.dir + "/data");
        const auto r =
            run(twin, s, prefix ? std::vector<std::string>{"-o", "p"} : std::vector<std::string>{});
        EXPECT_EQ(r.exit_status, 64) << r.output;
        EXPECT_NE(
            r.output.find(std::string(twin) + " Error Message      0x001d: UNMATCHED_LIST.\n"),
            std::string::npos)
            << r.output;
        EXPECT_NE(
            r.output.find(std::string(twin) + " Error in Function  0x0011: COMPUTE_RESULTS.\n"),
            std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(s.dir));
        skyweave::testing::expect_folder_kept(data_before,
                                              skyweave::testing::folder_files(s.dir + "/data"));
      }
    }
  }
}

// Covers what the header reading accepts and refuses, then a bad cell in the rows. The two refused
// runs have no prefix, so a late check would show as a changed image.
TEST(OffsetTwins, ColumnsFoundInAnyCaseAndImageIdRequired) {
  for (const char* twin : {"offsetpeel", "offsetpile"}) {
    SCOPED_TRACE(twin);
    skyweave::synth::TempDir dir;
    const Set s = write_set(dir.path());
    skyweave::synth::write_text_file(s.dir + "/upper.tbl", table_text(kRows, "IMAGE_ID", "OFFSET"));
    const auto upper = run(twin, s, {"-o", "u"}, "images.lst", "upper.tbl");
    EXPECT_EQ(upper.exit_status, 0) << upper.output;
    EXPECT_TRUE(fs::exists(s.dir + "/u_f5.fits"));
    // This table has the right number of offsets for the five images, so the missing id column is
    // its one fault.
    skyweave::synth::write_text_file(
        s.dir + "/noid.tbl", "|  Offset   |\n|  real     |\n  1.0\n  2.0\n  3.0\n  4.0\n  5.0\n");
    // Taken after the run with the "u" prefix, whose outputs go to the folder above, so it still
    // shows the original images. It serves both failing runs below.
    const auto before = skyweave::testing::folder_files(s.dir + "/data");
    const auto noid = run(twin, s, {}, "images.lst", "noid.tbl");
    EXPECT_EQ(noid.exit_status, 64);
    EXPECT_NE(noid.output.find("Missing Column 'Image_id' in input TABLE file\n"),
              std::string::npos)
        << noid.output;
    EXPECT_NE(noid.output.find(" Error Message      0x0008: "), std::string::npos) << noid.output;
    EXPECT_NE(noid.output.find(" Error in Function  0x0005: READ_TABLE.\n"), std::string::npos);
    skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(s.dir + "/data"));
    // A cell that does not read as its type: DATA_READ, nothing touched.
    std::string text = table_text(kRows);
    // Id 4 is in the last row, so four rows read well before the fault is met. The replacement is
    // as long as the text it replaces, which keeps the later cells under their headers.
    text.replace(text.rfind("       4  "), 10, "       x  ");
    skyweave::synth::write_text_file(s.dir + "/badcell.tbl", text);
    const auto bad = run(twin, s, {}, "images.lst", "badcell.tbl");
    EXPECT_EQ(bad.exit_status, 64);
    EXPECT_NE(bad.output.find(" read_geom_input table error: Read Data\n"), std::string::npos)
        << bad.output;
    EXPECT_NE(bad.output.find(" Error Message      0x0009: DATA_READ.\n"), std::string::npos);
    skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(s.dir + "/data"));
  }
}

// A prefix may contain a folder, which the test makes beforehand. The folder stays in the image
// names and also in the lines of the output list.
TEST(OffsetTwins, PrefixNamesTheOutputsAndTheirList) {
  skyweave::synth::TempDir dir;
  const Set s = write_set(dir.path());
  fs::create_directories(s.dir + "/out");
  const auto r = run("offsetpeel", s, {"-o", "out/corr"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  // Rows in table order: Image_id 1, 3, 5, 2, 4.
  EXPECT_EQ(skyweave::synth::read_text_file(s.dir + "/out/corr_images.lst"),
            "out/corr_f1.fits\nout/corr_f3.fits\nout/corr_f5.fits\nout/corr_f2.fits\n"
            "out/corr_f4.fits\n");
  for (int k = 1; k <= kImages; ++k) {
    EXPECT_TRUE(fs::exists(s.dir + "/out/corr_f" + std::to_string(k) + ".fits")) << k;
  }
}

// The offset table is an input of the run: an output list that would
// replace it (-t names the list the prefix makes) is refused before any image
// is written.
TEST(OffsetTwins, AnOutputListOverTheOffsetTableIsRefused) {
  skyweave::synth::TempDir dir;
  const Set s = write_set(dir.path());
  // The prefix "corr" gives an output list called corr_images.lst. Copying the table to that name
  // makes one file both an input and an output of the run.
  fs::copy_file(s.dir + "/off.tbl", s.dir + "/corr_images.lst");
  const std::string table = skyweave::synth::read_text_file(s.dir + "/corr_images.lst");
  const auto before = skyweave::testing::folder_files(s.dir);
  const auto r = run("offsetpeel", s, {"-o", "corr"}, "images.lst", "corr_images.lst");
  EXPECT_EQ(r.exit_status, 64) << r.output;
  EXPECT_NE(r.output.find("Error in opening Output Img list File corr_images.lst\n"),
            std::string::npos)
      << r.output;
  // The refusal is reported as a failure to open the output list, not as an unmatched list.
  EXPECT_NE(r.output.find("offsetpeel Error Message      0x0011: FOPEN_FAILED."),
            std::string::npos);
  // The table's content is compared directly, besides the check that the folder was kept.
  EXPECT_EQ(skyweave::synth::read_text_file(s.dir + "/corr_images.lst"), table);
  skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(s.dir));
}

TEST(OffsetTwins, InPlaceUpdatesPixelsCommentsAndOffsetKeyword) {
  for (const char* twin : {"offsetpeel", "offsetpile"}) {
    SCOPED_TRACE(twin);
    skyweave::synth::TempDir dir;
    const Set s = write_set(dir.path());
    const auto before = read_fits_image(s.images[0]);
    const auto r = run(twin, s, {});
    ASSERT_EQ(r.exit_status, 0) << r.output;
    const auto after = read_fits_image(s.images[0]);
    // Image 1 has three planes, so this run would show planes lost or left uncorrected.
    EXPECT_EQ(after.naxes, std::vector<long>({8, 6, 3}));  // all planes
    std::vector<double> want = before.pixels;
    const double sign = std::string(twin) == "offsetpeel" ? -1.0 : 1.0;
    // 1.5 is the offset of Image_id 1, added or subtracted according to the twin.
    for (double& v : want) v += sign * 1.5;
    expect_same_bits(after.pixels, want, twin);
    // Counts the cards that begin with COMMENT; each comparison adds 0 or 1 to the sum.
    auto comments = [](const std::vector<std::string>& cards) {
      int n = 0;
      for (const std::string& c : cards) n += c.rfind("COMMENT", 0) == 0;
      return n;
    };
    // A run adds two comment cards and keeps the earlier ones; the search below finds the version
    // text among them.
    EXPECT_EQ(comments(after.cards), comments(before.cards) + 2);
    // These are the twins' created texts with the %2.1f filled in. The two programs have separate
    // version numbers, so a new version of one has to be changed here too.
    const std::string created = std::string(twin) == "offsetpeel"
                                    ? "OFFSETPEEL Module Version 1.2 image created"
                                    : "OFFSETPILE Module Version 1.1 image created";
    bool found = false;
    for (const std::string& c : after.cards) found |= c.find(created) != std::string::npos;
    EXPECT_TRUE(found);
    EXPECT_EQ(skyweave::synth::keyword_double(after.cards, "OVRLPDC"), 1.5);
    // images[2] is image 3, the one with NaNs at positions 5 and 17; they must still be NaN after
    // the offset.
    const auto nan_image = read_fits_image(s.images[2]);
    EXPECT_TRUE(std::isnan(nan_image.pixels[5]));
    EXPECT_TRUE(std::isnan(nan_image.pixels[17]));
  }
}

TEST(OffsetTwins, UnopenableImageAndWriteDataCode) {
  skyweave::synth::TempDir dir;
  const Set s = write_set(dir.path());
  // Removes image 3, which is still named by the list, so the failure comes at the second table
  // row, when the image is opened.
  fs::remove(s.images[2]);
  const auto r = run("offsetpeel", s, {"-o", "p"});
  EXPECT_EQ(r.exit_status, 64);
  EXPECT_NE(r.output.find("Error in opening file [" + s.images[2] + "]\n"), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("offsetpeel Error Message      0x0011: FOPEN_FAILED.\n"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("offsetpeel Error in Function  0x0014: READ_DATA.\n"), std::string::npos)
      << r.output;
  char text[kOffsetName];
  for (auto decode : {offsetpeel_decode_message, offsetpile_decode_message}) {
    // A status code packs the function above the low 16 bits and the message within them: 0x1F0002
    // & 0xFFFF is 2, the message, and 0x1F0002 >> 16 is 0x1F, the function. Both twins must decode
    // them to the same names.
    decode(0x1F0002 & 0xFFFF, text, sizeof text);
    EXPECT_STREQ(text, "WRITE_DATA");
  }
  for (auto decode : {offsetpeel_decode_fcnname, offsetpile_decode_fcnname}) {
    decode(0x1F0002 >> 16, text, sizeof text);
    EXPECT_STREQ(text, "OUTPUT");
  }
}

// The namelist: each twin its own section; PREFIX names the outputs; a
// file with the other twin's section names nothing, so the argument step
// finds no image list.
TEST(OffsetTwins, NamelistSectionsAndKeys) {
  for (const auto& [twin, section, other] :
       std::vector<std::tuple<std::string, std::string, std::string>>{
           {"offsetpeel", "OFFSETPEEL", "OFFSETPILE"},
           {"offsetpile", "OFFSETPILE", "OFFSETPEEL"}}) {
    SCOPED_TRACE(twin);
    skyweave::synth::TempDir dir;
    const Set s = write_set(dir.path());
    // The same items are written under both sections, so the section name alone decides whether
    // the run finds its inputs.
    const skyweave::synth::NamelistItems items = {{"Comment", "'offsets'"},
                                                  {"IMAGE_FNAMES_IN", "'images.lst'"},
                                                  {"TBL_IN", "'off.tbl'"},
                                                  {"PREFIX", "'nl'"}};
    skyweave::synth::write_text_file(s.dir + "/own.nl",
                                     skyweave::synth::pipeline_namelist(section, items));
    skyweave::synth::write_text_file(s.dir + "/other.nl",
                                     skyweave::synth::pipeline_namelist(other, items));
    // No -i or -t is given here: -n is enough on the command line when the namelist names the
    // image list.
    const auto own = skyweave::testing::run_program(twin, {"-n", "own.nl"}, s.dir, 30);
    EXPECT_EQ(own.exit_status, 0) << own.output;
    EXPECT_TRUE(fs::exists(s.dir + "/nl_f2.fits"));
    EXPECT_TRUE(fs::exists(s.dir + "/nl_images.lst"));
    // The -n option is present, but no key is read from the other section, so the image list name
    // stays empty and the argument check fails.
    const auto wrong = skyweave::testing::run_program(twin, {"-n", "other.nl"}, s.dir, 30);
    EXPECT_EQ(wrong.exit_status, 64) << wrong.output;
    EXPECT_NE(wrong.output.find(" Error Message      0x0014: REQ_ARGS_INCOMP.\n"),
              std::string::npos)
        << wrong.output;
  }
}

// A pixel write that fails (a file-size limit standing in for a full
// disk): WRITE_DATA in OUTPUT, and the input replaced in place stays whole.
TEST(OffsetTwins, FailedPixelWriteLeavesTheInputWhole) {
  // The files are compared after an in-place run, so an input opened for writing directly would
  // show up as changed or cut short.
  skyweave::synth::TempDir dir;
  const Set s = write_set(dir.path());
  const auto before = skyweave::testing::folder_files(s.dir + "/data");
  skyweave::testing::ProgramLimits limits;
  // FITS files grow in blocks of 2880 bytes. The limit lies between one block and the two, 5760
  // bytes, that a header and its pixels need.
  limits.file_size = 4000;  // the header's block, not the pixels'
  const auto r = skyweave::testing::run_program_limited(
      "offsetpeel", {"-i", "images.lst", "-t", "off.tbl"}, s.dir, limits);
  EXPECT_EQ(r.exit_status, 64) << r.output;
  EXPECT_NE(r.output.find("offsetpeel Error Message      0x0002: WRITE_DATA.\n"), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("offsetpeel Error in Function  0x001f: OUTPUT.\n"), std::string::npos);
  skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(s.dir + "/data"));
}

}  // namespace

// A row that fails after others were written (its image removed). With a
// prefix, the images corrected before it are whole under their names and
// named by the list; in place, no image is replaced (a rerun would
// subtract twice). No temporary is left.
TEST(OffsetTwins, LaterRowFailureKeepsPrefixOutputsAndNoInPlaceUpdate) {
  for (bool prefix : {true, false}) {
    SCOPED_TRACE(prefix ? "prefix" : "in place");
    skyweave::synth::TempDir dir;
    const Set s = write_set(dir.path());
    fs::remove(s.images[1]);  // Image_id 2, the fourth row
    // Recorded after the image is removed, so its absence is part of the expected state.
    const auto before = skyweave::testing::folder_files(s.dir);
    const auto data_before = skyweave::testing::folder_files(s.dir + "/data");
    const auto r = run("offsetpeel", s,
                       prefix ? std::vector<std::string>{"-o", "p"} : std::vector<std::string>{});
    EXPECT_EQ(r.exit_status, 64) << r.output;
    // In place, three images were corrected before the failure at the fourth row, but none may
    // have replaced its input.
    if (!prefix) {
      skyweave::testing::expect_folder_kept(data_before,
                                            skyweave::testing::folder_files(s.dir + "/data"));
      continue;
    }
    std::vector<std::string> finished;
    // These ids are the first three table rows. Image 4 comes in the fifth row, after the failure,
    // so it has no output.
    for (int k : {1, 3, 5}) {
      const std::string name = "f" + std::to_string(k) + ".fits";
      // The expected pixels are computed again from the pattern rather than read from the inputs;
      // image 1 needs the count for three planes.
      std::vector<double> want = image_values(k, k == 1 ? 8 * 6 * 3 : 8 * 6);
      for (double& v : want) v -= offset_of(k);
      expect_same_bits(read_fits_image(s.dir + "/p_" + name).pixels, want, name);
      finished.push_back("p_" + name);
    }
    // The list names just the finished images, in table order, so it can be used although the run
    // failed.
    EXPECT_EQ(skyweave::synth::read_text_file(s.dir + "/p_images.lst"),
              "p_f1.fits\np_f3.fits\np_f5.fits\n");
    finished.push_back("p_images.lst");
    // The names in finished are the additions allowed in the folder; a leftover temporary would
    // not be among them.
    skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(s.dir), finished);
    skyweave::testing::expect_folder_kept(data_before,
                                          skyweave::testing::folder_files(s.dir + "/data"));
  }
}

// In place, a list whose lines reach one file (the same name twice, a
// symbolic or a hard link) would correct it twice: the list is refused before
// any image is touched, by both twins.
TEST(OffsetTwins, ImageReachedTwiceInPlaceIsRefusedBeforeAnyWrite) {
  // second makes another path to the first image; a null pointer means that the list repeats the
  // same name.
  struct Case {
    const char* what;
    void (*second)(const std::string& first, const std::string& other);
  };
  const Case cases[] = {
      {"the same name twice", nullptr},
      {"a symbolic link",
       [](const std::string& f, const std::string& o) { fs::create_symlink(f, o); }},
      {"a hard link",
       [](const std::string& f, const std::string& o) { fs::create_hard_link(f, o); }},
  };
  for (const char* twin : {"offsetpeel", "offsetpile"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(twin) + ", " + c.what);
      skyweave::synth::TempDir dir;
      Set s = write_set(dir.path());
      std::vector<std::string> names = s.images;
      if (c.second == nullptr) {
        // The list keeps five lines, so its length still agrees with the table, and the shared
        // file is the one thing wrong with it.
        names[1] = names[0];
      } else {
        names[1] = s.dir + "/data/link.fits";
        c.second(s.images[0], names[1]);
      }
      skyweave::synth::write_list_file(s.dir + "/twice.lst", names);
      const auto before = skyweave::testing::folder_files(s.dir + "/data");
      const auto r = run(twin, s, {}, "twice.lst");
      EXPECT_EQ(r.exit_status, 64) << r.output;
      // The line numbers count from 1, and the name shown is that of the second line, here the
      // link and not the file it leads to.
      EXPECT_NE(r.output.find("get_flist: lines 1 and 2 of twice.lst name one image (" + names[1] +
                              ")\n"),
                std::string::npos)
          << r.output;
      EXPECT_NE(r.output.find(" Error Message      0x001d: UNMATCHED_LIST."), std::string::npos)
          << r.output;
      skyweave::testing::expect_folder_kept(before,
                                            skyweave::testing::folder_files(s.dir + "/data"));
    }
  }
}

// An in-place run over 198 images ended by SIGTERM or SIGINT at points
// spread over the run: the images are all as before or all corrected, so a
// rerun never subtracts an offset twice, and no temporary is left.
TEST(OffsetTwins, InterruptedInPlaceRunLeavesAllImagesOldOrAllNew) {
  // A large set gives the signal a long run to land in, and makes a gap between the first and last
  // replacement easier to hit.
  constexpr int kMany = 198;
  skyweave::synth::TempDir dir;
  fs::create_directories(dir.file("data"));
  std::vector<std::string> images, names;
  std::vector<Row> rows;
  for (int k = 1; k <= kMany; ++k) {
    names.push_back("f" + std::to_string(k) + ".fits");
    images.push_back(dir.file("data/" + names.back()));
    // Every file has the same pattern and the same offset, 0.5. The names tell the files apart,
    // and the question is whether each one is old or new.
    write_image(images.back(), 2);
    rows.push_back({k, 0.5});
  }
  skyweave::synth::write_list_file(dir.file("images.lst"), images);
  skyweave::synth::write_text_file(dir.file("off.tbl"), table_text(rows));
  for (int sig : {SIGTERM, SIGINT}) {
    // The signal is sent after the first, the 99th and the last image has been read. The last
    // point is the one nearest the replacement of the inputs.
    for (int after : {1, kMany / 2, kMany}) {
      SCOPED_TRACE("signal " + std::to_string(sig) + " after image " + std::to_string(after));
      // Taken again for each signal, because an earlier run may have gone through and corrected
      // the images; the next run then starts from those.
      const auto before = skyweave::testing::folder_files(dir.file("data"));
      skyweave::testing::ProgramLimits limits;
      limits.signal = sig;
      // The message being counted is looked for in the program's output, so the run below needs
      // -v.
      limits.signal_after = "Input FITS file read successfully";
      limits.signal_at_count = after;
      const auto r = skyweave::testing::run_program_limited(
          "offsetpeel", {"-i", "images.lst", "-t", "off.tbl", "-v"}, dir.path(), limits);
      ASSERT_TRUE(r.signal_sent) << r.output.substr(0, 2000);
      // Either outcome is accepted, as the signal may arrive too late to end the run. What matters
      // is the state of the files.
      EXPECT_TRUE(r.term_signal == sig || r.exit_status == 0)
          << r.exit_status << " " << r.term_signal;
      const bool updated = skyweave::testing::expect_all_old_or_all_new(
          before, skyweave::testing::folder_files(dir.file("data")), names);
      // When the signal follows an earlier image, later ones are not yet written, so no input may
      // have been replaced. After the last image both the old and the new state are right.
      if (after < kMany) {
        EXPECT_FALSE(updated) << "renamed before every image was written";
      }
    }
  }
}

// A full disk (a file-size limit of one header block): the failure names the
// output's own name, never its temporary, with the system's reason, keeps
// the step's code, and leaves the inputs and no temporary.
TEST(OffsetTwins, FullDiskNamesTheOutputAndTheReason) {
  struct Case {
    const char* what;
    std::vector<std::string> extra;
    std::string target;  // relative to the set's folder
    const char* code;
  };
  // Both cases fail at f1, because Image_id 1 is the first table row. They differ in the name the
  // message has to show.
  const Case cases[] = {
      {"prefix", {"-o", "p"}, "p_f1.fits", "WRITE_DATA"},
      {"in place", {}, "data/f1.fits", "WRITE_DATA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    skyweave::synth::TempDir dir;
    const Set s = write_set(dir.path());
    const auto before = skyweave::testing::folder_files(s.dir);
    const auto data_before = skyweave::testing::folder_files(s.dir + "/data");
    skyweave::testing::ProgramLimits limits;
    // One block is enough for the header and leaves no room for pixels, so the failure comes at
    // the first output.
    limits.file_size = 2880;
    std::vector<std::string> args = {"-i", "images.lst", "-t", "off.tbl"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const auto r = skyweave::testing::run_program_limited("offsetpeel", args, s.dir, limits);
    EXPECT_EQ(r.exit_status, 64) << r.output;
    // The program prints names as it was given them: a prefixed output is relative to the run's
    // folder, while an in-place output has the full path from the list.
    const std::string full = c.target == "p_f1.fits" ? "p_f1.fits" : s.images[0];
    EXPECT_NE(r.output.find("Output: " + full + ": "), std::string::npos) << r.output;
    // This is the system's text for a write beyond the file-size limit; the message must pass it
    // on.
    EXPECT_NE(r.output.find("File too large"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(".tmp"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(c.code), std::string::npos) << r.output;
    // The upper folder is compared as well, since a prefix run would leave a partial image or its
    // temporary there.
    skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(s.dir));
    skyweave::testing::expect_folder_kept(data_before,
                                          skyweave::testing::folder_files(s.dir + "/data"));
  }
}
