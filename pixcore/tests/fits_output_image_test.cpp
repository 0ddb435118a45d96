// The FITS writer, read back with CFITSIO: keyword order, values and
// comments, pixels of one and three frames, copied headers, the NaN
// keyword rules, the parameter echo and fitsverify's verdict.
#include <fitsio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "pixcore/fits_output_image.h"
#include "pixcore/list_element.h"
#include "pixcore/output_list.h"
#include "pixcore/tests/fits_image_fixtures.h"
#include "pixcore/tests/test_support.h"
#include "support/output/output_file.h"
#include "synth/fits_readback.h"
#include "synth/temp_dir.h"
#include "tests/support/pixels_near.h"

namespace {

using namespace pixcore;
using pixcore_test::captured_stdout;
using pixcore_test::FitsFixture;
using pixcore_test::passes_fitsverify;
using pixcore_test::write_fixture;
using skyweave::synth::read_fits_cards;
using skyweave::synth::read_fits_image;

// Writes images with FitsOutputImage, closes them and inspects the files through read_fits_cards
// and read_fits_image, so the writer is judged by what is on disk. The usual sequence is Allocate,
// fill the pixels, Open("w"), optionally CopyHeader from an opened source, WriteAll, Close; some
// tests replace WriteAll with its separate steps to get in between. EchoCells supplies the
// parameters that WriteAll echoes as keywords, and key_of, value_comment and count_key take the
// resulting cards apart. Warnings are collected with captured_stdout.
const auto kProgramStart = std::chrono::steady_clock::now();

// In the written card the third string becomes the keyword and the first its comment: TSTFRAC =
// 0.8 / DitherFluxFraction.
char const* kFracDescriptor[] = {"DitherFluxFraction", "frac", "TSTFRAC"};
char const* kCountDescriptor[] = {"Max_Number_PS", "max", "TSTMAXPS"};
char const* kLevelDescriptor[] = {"Level", "lev", "TSTLEV"};
char const* kNameDescriptor[] = {"ImageListName", "list", "TSTLIST"};
char const* kNanDescriptor[] = {"Threshold", "thr", "TSTTHR"};
char const* kNoKeyDescriptor[] = {"Hidden_Value", "hid", ""};
char const* kUnsetDescriptor[] = {"Unset_Value", "uns", "TSTUNSET"};

// An echo list of every cell type, a NaN double, a cell without keyword
// and a cell without value.
struct EchoCells {
  ListElement<double> frac{kFracDescriptor};
  ListElement<int> count{kCountDescriptor};
  ListElement<short> level{kLevelDescriptor};
  ListElement<StringValue> name{kNameDescriptor};
  ListElement<double> nan{kNanDescriptor};
  ListElement<int> hidden{kNoKeyDescriptor};
  ListElement<int> unset{kUnsetDescriptor};
  OutputList list;
  // The order of the Add calls is the order of the echoed cards, which the first test compares
  // exactly. The tag passed to Add goes with the element's template type, so change both together.
  // unset is added without a value and must produce no card.
  EchoCells() {
    frac.set_value(0.8);
    count.set_value(2);
    level.set_value(static_cast<short>(-3));
    // Only 'list.txt' is expected in the file: the directory and everything from the first space
    // on are dropped.
    name.set_value("/data/run/list.txt second-word");
    nan.set_value(std::numeric_limits<double>::quiet_NaN());
    hidden.set_value(5);
    list.Add(&frac, kTypeDouble);
    list.Add(&count, kTypeInt);
    list.Add(&level, kTypeShort);
    list.Add(&name, kTypeString);
    list.Add(&nan, kTypeDouble);
    list.Add(&hidden, kTypeInt);
    list.Add(&unset, kTypeInt);
  }
};

// A keyword fills the first 8 columns of a card, padded with blanks. For an all-blank keyword
// find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an empty string.
std::string key_of(const std::string& card) {
  std::string k = card.substr(0, 8);
  k.erase(k.find_last_not_of(' ') + 1);
  return k;
}

// Keeps order and duplicates, so the result can be compared with an exact list of expected
// keywords.
std::vector<std::string> keys_of(const std::vector<std::string>& cards) {
  std::vector<std::string> keys;
  for (const std::string& c : cards) keys.push_back(key_of(c));
  return keys;
}

struct ValueComment {
  std::string value, comment;
};

// Returns the first matching card only; use count_key to detect duplicates. The value is the
// card's text as CFITSIO splits it, so strings keep their quotes and padding, as in 'NaN     '. An
// absent keyword gives "<missing>", which fails a comparison readably but makes std::stod throw.
ValueComment value_comment(const std::vector<std::string>& cards, const std::string& key) {
  for (const std::string& c : cards) {
    if (key_of(c) != key) continue;
    char buf[FLEN_CARD] = {0}, value[FLEN_VALUE] = {0}, comment[FLEN_COMMENT] = {0};
    // copy adds no terminator; the zeroed buffer, one longer than the 80 columns of a card,
    // supplies it.
    c.copy(buf, 80);
    int status = 0;
    fits_parse_value(buf, value, comment, &status);
    return {value, comment};
  }
  return {"<missing>", ""};
}

int count_key(const std::vector<std::string>& cards, const std::string& key) {
  int n = 0;
  for (const std::string& c : cards) n += key_of(c) == key ? 1 : 0;
  return n;
}

class PixcoreFitsOutput : public pixcore_test::PixcoreTest {
 protected:
  skyweave::synth::TempDir dir;
};

// Burns processor time so that a processing time in the wrong unit would
// stand far above the wall time.
void use_processor_time(double seconds) {
  // volatile keeps the compiler from removing the loop. std::clock counts the whole process, so
  // seconds is a total since start, and the call returns at once if that much has already been
  // used.
  volatile double x = 0;
  while (static_cast<double>(std::clock()) / CLOCKS_PER_SEC < seconds) x = x + 1;
}

TEST_F(PixcoreFitsOutput, WriteAllOfOneFrameReadsBackInOrder) {
  // Sets the lower bound for the TSTRTIME check further down.
  use_processor_time(0.3);
  EchoCells cells;
  const std::string path = dir.file("one.fits");
  FitsOutputImage image(path.c_str(), kPixelFloat, kRequired);
  image.Allocate(3, 2);
  for (int i = 0; i < 6; ++i) image.fdata[i] = static_cast<float>(i) * 1.5f;
  ASSERT_EQ(image.Open("w"), 0);
  const std::string out = captured_stdout([&] { image.WriteAll(&cells.list); });
  image.Close();
  // Taken after Close, so it covers the moment when TSTRTIME was determined and can serve as its
  // upper bound.
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - kProgramStart).count();
  EXPECT_EQ(out, "WARNING!! NaN value was written for keyword TSTTHR");
  const std::vector<std::string> cards = read_fits_cards(path);
  // The list is complete and ordered: the cards every image gets, then the echo in Add order.
  // TSTMAXPS and TSTLEV are neighbours of TSTFRAC only because of that order, and neither hidden
  // nor unset appears. The END card is not part of what read_fits_cards returns.
  const std::vector<std::string> expected_keys = {
      "SIMPLE",   "BITPIX",   "NAXIS",   "NAXIS1",   "NAXIS2", "DATE",    "TSTPROC", "TSTVERSN",
      "TSTIMAGE", "TSTRTIME", "TSTFRAC", "TSTMAXPS", "TSTLEV", "TSTLIST", "TSTTHR"};
  EXPECT_EQ(keys_of(cards), expected_keys);
  struct Row {
    const char* key;
    const char* value;
    const char* comment;
  };
  // DATE and TSTRTIME are left out because their values change from run to run.
  const Row rows[] = {
      {"SIMPLE", "T", "STANDARD FITS FORMAT"},
      {"BITPIX", "-32", "number of bits per data pixel"},
      {"NAXIS", "2", "number of axis"},
      {"NAXIS1", "3", "x-axis length"},
      {"NAXIS2", "2", "y-axis length"},
      {"TSTPROC", "'testtool'", "Library test"},
      {"TSTVERSN", "2.50", "Version number of testtool program"},
      {"TSTIMAGE", "5.10", "Version number of pixcore library"},
      {"TSTFRAC", "0.8", "DitherFluxFraction"},
      {"TSTMAXPS", "2", "Max_Number_PS"},
      {"TSTLEV", "-3", "Level"},
      {"TSTLIST", "'list.txt'", "ImageListName"},
      {"TSTTHR", "'NaN     '", "Threshold"},  // CFITSIO pads strings to 8
  };
  for (const Row& r : rows) {
    const ValueComment vc = value_comment(cards, r.key);
    EXPECT_EQ(vc.value, r.value) << r.key;
    EXPECT_EQ(vc.comment, r.comment) << r.key;
  }
  EXPECT_EQ(value_comment(cards, "TSTRTIME").comment, "Processing time (seconds)");
  const double rtime = std::stod(value_comment(cards, "TSTRTIME").value);
  // At least the 0.3 s burnt above and at most the wall time, with 0.05 s of slack for processor
  // time spent before kProgramStart was initialised. A raw clock count would miss by far: at a
  // million ticks per second, 0.3 s would read 300000.
  EXPECT_GE(rtime, 0.3);
  EXPECT_LE(rtime, wall + 0.05);
  const auto data = read_fits_image(path);
  // Multiples of 1.5 this small are exact in float, so the comparison needs no tolerance.
  EXPECT_EQ(data.pixels, (std::vector<double>{0, 1.5, 3, 4.5, 6, 7.5}));
  EXPECT_TRUE(passes_fitsverify(path));
}

TEST_F(PixcoreFitsOutput, ThreeFramesAndByteImages) {
  const std::string path = dir.file("cube.fits");
  FitsOutputImage cube(path.c_str(), kPixelInt, kRequired);
  cube.Allocate(2, 2, 3);
  // Values run from -5 to 6, so the last of the 12 pixels checks both the sign handling and the
  // third frame.
  for (int i = 0; i < 12; ++i) cube.idata[i] = i - 5;
  ASSERT_EQ(cube.Open("w"), 0);
  // A null list means no parameter echo; the standard keywords and the pixels are still written.
  cube.WriteAll(nullptr);
  cube.Close();
  auto data = read_fits_image(path);
  EXPECT_EQ(data.bitpix, 32);
  EXPECT_EQ(data.naxes, (std::vector<long>{2, 2, 3}));
  EXPECT_EQ(data.pixels.size(), 12u);
  EXPECT_EQ(data.pixels[11], 6);
  EXPECT_EQ(value_comment(data.cards, "NAXIS3").comment, "number of frames");
  EXPECT_TRUE(passes_fitsverify(path));

  const std::string bytes_path = dir.file("bytes.fits");
  FitsOutputImage bytes(bytes_path.c_str(), kPixelByte, kRequired);
  bytes.Allocate(3, 1);
  // Byte images are filled through sdata, so a pixel can hold more than 8 bits. On writing, 300 =
  // 256 + 44 becomes 44, while the buffer in memory must still hold 300 afterwards.
  bytes.sdata[0] = 200;
  bytes.sdata[1] = 7;
  bytes.sdata[2] = 300;
  ASSERT_EQ(bytes.Open("w"), 0);
  bytes.WriteAll(nullptr);
  bytes.Close();
  data = read_fits_image(bytes_path);
  EXPECT_EQ(data.bitpix, 8);
  EXPECT_EQ(data.pixels, (std::vector<double>{200, 7, 44}));  // the low 8 bits
  EXPECT_EQ(std::vector<short>(bytes.sdata, bytes.sdata + 3), (std::vector<short>{200, 7, 300}));
  EXPECT_TRUE(passes_fitsverify(bytes_path));
}

// The three rows make the axis count grow, shrink and stay: in2 to 3 frames must gain NAXIS3, in3
// to 1 must lose it, and in3 to 3 must change it from 2 to 3. The source also carries TSTFRAC and
// TSTRTIME, which the writer sets itself; each must end up there once, with the new value, while
// the unrelated CRPIX1 survives.
TEST_F(PixcoreFitsOutput, CopiedHeadersGetThisImagesAxesAndNoStaleKeywords) {
  FitsFixture input;
  input.bitpix = 16;
  input.axes = {2, 2};
  input.pixels = {1, 2, 3, 4};
  input.keys = {{"CRPIX1", 1.5}, {"TSTFRAC", 0.1}, {"TSTRTIME", 99999.0}};
  write_fixture(dir.file("in2.fits"), input);
  input.axes = {2, 2, 2};
  input.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  write_fixture(dir.file("in3.fits"), input);
  struct Row {
    const char* input;
    int frames;
  };
  for (const Row r : {Row{"in2.fits", 3}, Row{"in3.fits", 1}, Row{"in3.fits", 3}}) {
    const std::string what = std::string(r.input) + " to " + std::to_string(r.frames) + " frames";
    skyweave::forget_output_files();  // each row writes its output in a run of its own
    FitsInputImage source(dir.file(r.input).c_str(), 0, kRequired);
    ASSERT_EQ(source.Open("r"), 0);
    const std::string path = dir.file("copy.fits");
    FitsOutputImage out(path.c_str(), kPixelFloat, kRequired);
    out.Allocate(2, 2, r.frames);
    for (int i = 0; i < 4 * r.frames; ++i) out.fdata[i] = static_cast<float>(i);
    ASSERT_EQ(out.Open("w"), 0);
    // Comes after Open, as it needs a file to write to, and before WriteAll, whose keywords have
    // to win over the copied ones.
    out.CopyHeader(source);
    EchoCells cells;
    captured_stdout([&] { out.WriteAll(&cells.list); });  // the NaN warning
    out.Close();
    const auto data = read_fits_image(path);
    EXPECT_EQ(data.bitpix, -32) << what;
    EXPECT_EQ(data.nz(), r.frames) << what;
    EXPECT_EQ(data.pixels.size(), static_cast<size_t>(4 * r.frames)) << what;
    // Pixels count up from 0, so with 3 frames the last of the 12 is 11; a lost or shifted plane
    // would show here.
    EXPECT_EQ(data.pixels.back(), 4.0 * r.frames - 1) << what;
    const std::vector<std::string> keys = keys_of(data.cards);
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 5),
              (std::vector<std::string>{"SIMPLE", "BITPIX", "NAXIS", "NAXIS1", "NAXIS2"}))
        << what;
    EXPECT_EQ(count_key(data.cards, "NAXIS3"), r.frames > 1 ? 1 : 0) << what;
    if (r.frames > 1) {
      // FITS requires the NAXISn cards to follow each other directly, so a NAXIS3 appended at the
      // end of the header would be invalid.
      EXPECT_EQ(keys[5], "NAXIS3") << what;
    }
    EXPECT_EQ(count_key(data.cards, "TSTFRAC"), 1) << what;
    EXPECT_EQ(value_comment(data.cards, "TSTFRAC").value, "0.8") << what;
    EXPECT_EQ(count_key(data.cards, "TSTRTIME"), 1) << what;
    EXPECT_LT(std::stod(value_comment(data.cards, "TSTRTIME").value), 99999.0) << what;
    EXPECT_EQ(count_key(data.cards, "TSTPROC"), 1) << what;
    EXPECT_EQ(value_comment(data.cards, "CRPIX1").value, "1.5") << what;
    EXPECT_TRUE(passes_fitsverify(path)) << what;
  }
}

// A copied header reserves its source's data unit: an output of fewer
// planes or a smaller pixel type gives the file its own size, without the
// source's bytes trailing its data.
TEST_F(PixcoreFitsOutput, CopiedHeadersOfLargerSourcesLeaveNoTrailingBytes) {
  FitsFixture input;
  input.bitpix = -32;
  input.axes = {40, 30, 3};
  // 3600 floats take 14400 bytes, five full blocks of 2880. The outputs need fewer: two blocks for
  // 1200 floats (4800 bytes) and one each for shorts (2400) and bytes (1200).
  input.pixels.assign(40 * 30 * 3, 2.5);
  write_fixture(dir.file("cube.fits"), input);
  for (const int type : {kPixelShort, kPixelByte, kPixelFloat}) {
    skyweave::forget_output_files();  // each row writes its output in a run of its own
    FitsInputImage source(dir.file("cube.fits").c_str(), 0, kRequired);
    ASSERT_EQ(source.Open("r"), 0);
    const std::string path = dir.file("copy.fits");
    FitsOutputImage out(path.c_str(), type, kRequired);
    // The pixels are never filled in, since only the file's size and validity are checked.
    out.Allocate(40, 30);
    ASSERT_EQ(out.Open("w"), 0);
    out.CopyHeader(source);
    out.WriteAll(nullptr);
    out.Close();
    const auto cards = read_fits_cards(path);
    const long bytes = 40 * 30 * (type == kPixelByte ? 1 : type == kPixelShort ? 2 : 4);
    // FITS pads header and data separately to multiples of 2880 bytes, and adding 2879 before
    // dividing rounds up. The + 1 counts the END card: 15 cards make 16 * 80 = 1280 bytes, hence
    // one block.
    const long blocks =
        ((static_cast<long>(cards.size()) + 1) * 80 + 2879) / 2880 + (bytes + 2879) / 2880;
    EXPECT_EQ(static_cast<long>(std::filesystem::file_size(path)), blocks * 2880) << type;
    EXPECT_TRUE(passes_fitsverify(path)) << type;
  }
}

// The copy of a scaled or blanked integer header: the output is written
// unscaled, so its pixels read back as the input's physical values and
// fitsverify accepts it; BLANK stays only over the same raw integers.
TEST_F(PixcoreFitsOutput, CopiedHeadersOfIntegerInputsStayValid) {
  const double kNan = std::numeric_limits<double>::quiet_NaN();
  const double kIntBlank = -2147483648.0;
  struct Row {
    const char* what;
    double bzero;
    int type;                      // output (and read) pixel type; 0: the file's
    std::vector<double> pixels;    // physical values written into the input
    std::vector<double> expected;  // read back from the output
    bool blank_kept;
  };
  // In the two unsigned rows physical 0 is raw -32768, the BLANK value, so it comes back as NaN in
  // float and as INT_MIN in int. In the last row nothing is converted: -32768 stays as it is and
  // BLANK still describes it.
  const Row rows[] = {
      {"unsigned 16 bits into float",
       32768,
       kPixelFloat,
       {0, 1, 32767, 32768, 40000, 65535},
       {kNan, 1, 32767, 32768, 40000, 65535},
       false},
      {"unsigned 16 bits into int",
       32768,
       kPixelInt,
       {0, 1, 32767, 32768, 40000, 65535},
       {kIntBlank, 1, 32767, 32768, 40000, 65535},
       false},
      {"16 bits into 16 bits",
       0,
       0,
       {-32768, 1, 2, -5, 300, 32767},
       {-32768, 1, 2, -5, 300, 32767},
       true},
  };
  for (const Row& r : rows) {
    skyweave::forget_output_files();  // each row writes its output in a run of its own
    FitsFixture input;
    input.bitpix = 16;
    input.bzero = r.bzero;
    input.blank = true;  // -32768: the raw value of the first pixel
    // Gives the input CHECKSUM and DATASUM cards, which would be wrong for the output's different
    // header and must not be copied.
    input.checksum = true;
    input.pixels = r.pixels;
    input.keys = {{"CRPIX1", 1.5}};
    write_fixture(dir.file("in.fits"), input);
    FitsInputImage source(dir.file("in.fits").c_str(), r.type, kRequired);
    source.ReadImage();
    const std::string path = dir.file("copy.fits");
    // 0 is a request only the reader can resolve; the output needs a real type, known from
    // source.data_type once ReadImage has run.
    FitsOutputImage out(path.c_str(), r.type == 0 ? source.data_type : r.type, kRequired);
    out.Allocate(3, 2);
    // Relies on the output having the source's pixel type and its 3 x 2 size, both arranged in the
    // lines above.
    out.CopyMemory(source.data);
    ASSERT_EQ(out.Open("w"), 0);
    out.CopyHeader(source);
    out.WriteAll(nullptr);
    out.Close();
    source.Close();
    EXPECT_TRUE(passes_fitsverify(path)) << r.what;
    const auto data = read_fits_image(path);
    EXPECT_TRUE(skyweave::testing::pixels_near(data.pixels, r.expected, 3, 2, 0.0)) << r.what;
    // The copied pixels are already physical values. With the input's BZERO left in the header, a
    // reader would add 32768 again and turn 40000 into 72768.
    for (const char* key : {"BSCALE", "BZERO", "CHECKSUM", "DATASUM"}) {
      EXPECT_EQ(count_key(data.cards, key), 0) << r.what << ": " << key;
    }
    // BLANK is not allowed with floating-point pixels, and in the 32-bit output it would name
    // -32768 although blanks are INT_MIN there.
    EXPECT_EQ(count_key(data.cards, "BLANK"), r.blank_kept ? 1 : 0) << r.what;
    EXPECT_EQ(value_comment(data.cards, "CRPIX1").value, "1.5") << r.what;
  }
}

// Calls the writer's steps one by one instead of WriteAll, so that single keywords can be added
// between the standard ones and the pixels. A NaN is treated differently by the two calls:
// UpdateKey only warns and writes no card, while WriteKey warns and stores the string 'NaN'.
TEST_F(PixcoreFitsOutput, NanKeywordRulesAndKeyCopies) {
  FitsFixture input;
  input.keys = {{"GAIN", 4.5}};
  input.int_keys = {{"T_INT", 50}};
  input.pixels = std::vector<double>(6, 1.0);
  write_fixture(dir.file("in.fits"), input);
  FitsInputImage source(dir.file("in.fits").c_str(), 0, kRequired);
  ASSERT_EQ(source.Open("r"), 0);
  const std::string path = dir.file("keys.fits");
  FitsOutputImage out(path.c_str(), kPixelFloat, kRequired);
  out.Allocate(3, 2);
  ASSERT_EQ(out.Open("w"), 0);
  out.WriteStdKeywords();
  double nan = std::numeric_limits<double>::quiet_NaN();
  float fnan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(captured_stdout([&] {
              out.UpdateKey(const_cast<char*>("UPDNAN"), const_cast<char*>("c"), &nan, TDOUBLE);
            }),
            "WARNING!! There was an attempt to update UPDNAN keyword  with  NaN value\n");
  // Unlike UpdateKey's warning, this one ends without a newline; both texts are compared exactly.
  EXPECT_EQ(captured_stdout([&] { out.WriteKey("WRTNAN", "c", &fnan, TFLOAT); }),
            "WARNING!! NaN value was written for keyword WRTNAN");
  double one = 1.0, two = 2.0;
  out.WriteKey("TWICE", "first", &one, TDOUBLE);
  out.WriteKey("TWICE", "second", &two, TDOUBLE);  // WriteKey appends
  out.UpdateKey("ONCE", "first", &one, TDOUBLE);
  out.UpdateKey("ONCE", "second", &two, TDOUBLE);  // UpdateKey replaces
  out.WriteFilenameKeyword("INFILE", "input", "/a/b/frame.fits");
  out.CopyKey(source, "GAIN", TDOUBLE);
  out.CopyKey(source, "T_INT", TINT);
  out.CopyKey(source, "ABSENT", TINT);  // skipped
  out.WriteImage();
  out.Close();
  const std::vector<std::string> cards = read_fits_cards(path);
  EXPECT_EQ(count_key(cards, "UPDNAN"), 0);
  EXPECT_EQ(value_comment(cards, "WRTNAN").value, "'NaN     '");
  EXPECT_EQ(count_key(cards, "TWICE"), 2);
  EXPECT_EQ(count_key(cards, "ONCE"), 1);
  EXPECT_EQ(value_comment(cards, "ONCE").comment, "second");
  EXPECT_EQ(value_comment(cards, "INFILE").value, "'frame.fits'");
  // Compared as a number because the text form of a double may vary; T_INT, copied as TINT, must
  // read exactly 50.
  EXPECT_EQ(std::stod(value_comment(cards, "GAIN").value), 4.5);
  EXPECT_EQ(value_comment(cards, "T_INT").value, "50");
  EXPECT_EQ(count_key(cards, "ABSENT"), 0);
  // Neither the NaN warnings nor the absent keyword may count as an error in the shared status.
  EXPECT_EQ(object::Stat.code, 0u);
  EXPECT_TRUE(passes_fitsverify(path));
}

// The code is set only after the standard keywords and the image are written, so
// WriteParameterList alone is affected. TSTFRAC and TSTLIST stand for the whole echo.
TEST_F(PixcoreFitsOutput, TheEchoIsSuppressedAfterANonZeroCode) {
  EchoCells cells;
  const std::string path = dir.file("quiet.fits");
  FitsOutputImage out(path.c_str(), kPixelShort, kRequired);
  out.Allocate(2, 2);
  ASSERT_EQ(out.Open("w"), 0);
  out.WriteStdKeywords();
  out.WriteImage();
  object::Stat.code = 0x2B0046;
  out.WriteParameterList(&cells.list);
  // The status is shared by the whole process, so it is cleared before Close and before later code
  // can see it.
  object::Stat.code = 0;
  out.Close();
  const std::vector<std::string> cards = read_fits_cards(path);
  EXPECT_EQ(count_key(cards, "TSTFRAC"), 0);
  EXPECT_EQ(count_key(cards, "TSTLIST"), 0);
}

// The descriptor never receives a file name, so Open returns the code for an unnamed image, and
// WriteAll and Close have to cope without an open file. They must print nothing and leave
// object::Stat.code at 0, which lets callers run the same sequence whether or not an output was
// asked for.
TEST_F(PixcoreFitsOutput, AnUnnamedOutputWritesNothing) {
  char const* descriptor[] = {"Output_Filename", "o", "TSTOUT"};
  FitsOutputImage out(descriptor, kPixelFloat, kOptionalQuiet);
  out.Allocate(2, 2);
  EXPECT_EQ(captured_stdout([&] {
              EXPECT_EQ(out.Open("w"), 0x280040);
              out.WriteAll();
              out.Close();
            }),
            "");
  EXPECT_EQ(object::Stat.code, 0u);
}

}  // namespace
