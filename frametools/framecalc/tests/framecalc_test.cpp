// framecalc as a program: every word of every list form against results
// the test computes itself, the headers it writes, and the errors that end
// a run, each with what it leaves on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "synth/fits_frames.h"
#include "synth/fits_readback.h"
#include "synth/regridded_frames.h"
#include "synth/seeded_random.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"
#include "tests/support/status_log.h"
#include "tests/support/stored_pixels.h"

namespace {

namespace fs = std::filesystem;
using skyweave::synth::FrameDescription;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;

const std::string kAncillary = SKYWEAVE_ANCILLARY_DIR;
// The sides differ, so exchanged axes would show. They give 851 pixels, enough for the 100 special
// ones of frame_values and 751 seeded ones.
constexpr long kNx = 37, kNy = 23;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Takes the arguments by value because it appends the ancillary path to them. A test that needs a
// truly empty command line must call run_program itself.
ProgramResult run(const TempDir& d, std::vector<std::string> args) {
  args.insert(args.end(), {"-a", kAncillary});
  return skyweave::testing::run_program("framecalc", args, d.path(), 60);
}

// A missing file yields a marker instead of an error, so a before-and-after comparison also
// notices a file that was deleted or created.
std::string file_bytes(const std::string& path) {
  return fs::exists(path) ? skyweave::synth::read_text_file(path) : std::string("<absent>");
}

// Bits tell apart what == cannot: 0.0f and -0.0f compare equal but differ in the top bit. The copy
// through memcpy avoids reading a float through an integer pointer, which the language does not
// allow.
std::uint32_t bits_of(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

FrameDescription frame_header(long nx = kNx, long ny = kNy) {
  FrameDescription f;
  f.nx = nx;
  f.ny = ny;
  // Cards that no program keyword collides with, so they can be followed from input to output. The
  // HISTORY card is 8 + 70 = 78 characters long and fits the 80 of a FITS card.
  f.extra_cards = {skyweave::synth::fits_card("OBJECT", "field 7"),
                   skyweave::synth::fits_card("EXPTIME", 12.5, "seconds"),
                   "HISTORY " + std::string(70, 'h')};
  return f;
}

// Frame `k` of a list: the special values, shifted by `shift` so that
// every pair of them meets across the lists, then seeded values of every
// sign and a wide range of sizes.
std::vector<float> frame_values(std::uint64_t seed, int shift) {
  // Chosen for signs, zeros and the limits of float: 2e19 squared is 4e38, above the largest float
  // of about 3.4e38, and 1e-30 squared is too small for a float and becomes 0.
  const float special[] = {0.0f, -0.0f, 1.0f, -1.0f, 2.0f, -3.5f, 1e-30f, 3e38f, 2e19f, kNaN};
  const int n_special = 10;
  std::vector<float> v(static_cast<size_t>(kNx * kNy));
  skyweave::synth::SeededRandom random(seed);
  for (size_t i = 0; i < v.size(); ++i) {
    if (i < 100) {
      // Pixel 12 with shift 0 takes entry (1 + 12) % 10 = 3, which is -1, and with shift 3 entry
      // (1 + 48) % 10 = 9, the NaN. Two frames whose shifts differ by 3 meet in all 100 pairs,
      // because 3 and 10 share no factor; a difference of 5 would meet in only 20.
      v[i] = special[(i / n_special + i * (shift + 1)) % n_special];
    } else {
      // The power of ten spreads the sizes from about a thousandth to a million, so sums also meet
      // operands of very different magnitude.
      v[i] = static_cast<float>(random.gaussian() * std::pow(10.0, random.uniform(-3, 6)));
    }
  }
  return v;
}

// Returns the bare name, because that is what goes into the list files and what the program's
// messages quote, as in "Image b1.fits". The vector must hold nx * ny values.
std::string write_image(const TempDir& d, const std::string& name, const std::vector<float>& v,
                        long nx = kNx, long ny = kNy) {
  skyweave::synth::write_float_image(d.file(name), frame_header(nx, ny), v);
  return name;
}

// Each expected result in double from the stored floats, rounded once.
float expected(const std::string& word, float a, float b, double c) {
  const double x = a, y = b;
  // The product is exact in double, since two 24-bit significands need at most 48 of its 53 bits;
  // the cast is the only rounding.
  if (word == "mul") return static_cast<float>(x * y);
  if (word == "div") return static_cast<float>(x / y);
  if (word == "add") return static_cast<float>(x + y);
  if (word == "sub") return static_cast<float>(x - y);
  // Squaring in double matters here: 2e19 with 2e19 gives about 2.83e19, while squares taken in
  // float would already be infinite.
  if (word == "add_unc") return static_cast<float>(std::sqrt(x * x + y * y));
  // The sign of a zero decides the result: 0.0 gives plus infinity and -0.0 minus infinity.
  if (word == "inv") return static_cast<float>(1.0 / x);
  if (word == "square") return static_cast<float>(x * x);
  // Negative inputs give NaN, but -0.0 stays -0.0.
  if (word == "sqrt") return static_cast<float>(std::sqrt(x));
  if (word == "neg") {
    // The sign bit is flipped directly because 0 - x would turn 0.0 into 0.0 rather than -0.0, and
    // because the sign of a NaN has to change too.
    std::uint32_t bits = bits_of(a) ^ 0x80000000u;
    float r;
    std::memcpy(&r, &bits, sizeof r);
    return r;
  }
  if (word == "cmul") return static_cast<float>(c * x);
  if (word == "cdiv") return static_cast<float>(x / c);
  if (word == "cadd") return static_cast<float>(c + x);
  if (word == "csub") return static_cast<float>(x - c);
  // A word without a formula here fails the test instead of being compared with a made-up value.
  ADD_FAILURE() << word;
  return 0;
}

// Counts the pixels that differ from the expected ones: NaN where
// expected NaN (neg: with the expected sign bit), else the same bits.
long count_mismatches(const std::string& word, const std::vector<float>& out,
                      const std::vector<float>& a, const std::vector<float>* b, double c) {
  long bad = 0;
  // An output of the wrong size counts as wrong in all its pixels, and the early return keeps the
  // loop from reading past its end.
  if (out.size() != a.size()) return static_cast<long>(a.size());
  for (size_t i = 0; i < a.size(); ++i) {
    // Without a second operand b is null and 0 stands in; the formulas of those words do not use
    // it.
    const float e = expected(word, a[i], b ? (*b)[i] : 0.0f, c);
    // NaNs are compared by kind, since arithmetic does not fix their sign or payload. Only neg
    // defines the sign, so only there is it checked. Other values must agree in their bits, which
    // also separates 0.0 from -0.0.
    const bool ok = std::isnan(e) ? std::isnan(out[i]) &&
                                        (word != "neg" || std::signbit(out[i]) == std::signbit(e))
                                  : bits_of(e) == bits_of(out[i]);
    // Only the first three differences are printed, but bad goes on counting, so the caller still
    // sees the full number.
    if (!ok && bad++ < 3) ADD_FAILURE() << word << " pixel " << i << ": " << out[i] << " not " << e;
  }
  return bad;
}

// The fixture of the arithmetic: list a (3 frames), list b (3 frames),
// one fixed second image.
struct Operands {
  TempDir d;
  std::vector<std::vector<float>> a, b;
  std::vector<float> fixed;
  Operands() {
    std::vector<std::string> a_names, b_names;
    for (int k = 0; k < 3; ++k) {
      // Frame k of list a has shift k and frame k of list b has 3 + k, the constant difference of
      // 3 that makes all special values meet. The seeds differ as well, so no two frames share
      // their random part by design.
      a.push_back(frame_values(10 + k, k));
      b.push_back(frame_values(20 + k, 3 + k));
      a_names.push_back(write_image(d, "a" + std::to_string(k) + ".fits", a.back()));
      b_names.push_back(write_image(d, "b" + std::to_string(k) + ".fits", b.back()));
    }
    // Shift 7 is 7 away from that of frame a0, again without a common factor with 10, so that
    // frame meets the fixed image in all pairs of special values.
    fixed = frame_values(30, 7);
    write_image(d, "fixed.fits", fixed);
    skyweave::synth::write_list_file(d.file("a.lst"), a_names);
    skyweave::synth::write_list_file(d.file("b.lst"), b_names);
  }
  // An output list of three names with `prefix`.
  std::string outputs(const std::string& prefix) const {
    // Writes only the list; the images it names, such as h0.fits for prefix h, appear when the
    // program runs.
    std::vector<std::string> names;
    for (int k = 0; k < 3; ++k) names.push_back(prefix + std::to_string(k) + ".fits");
    skyweave::synth::write_list_file(d.file(prefix + ".lst"), names);
    return prefix + ".lst";
  }
};

// Runs one word over list a and checks the three outputs. b is null for words without a second
// operand, holds one image for the fixed form, or holds one per frame for the list form.
void expect_run(const Operands& o, const std::string& word, std::vector<std::string> args,
                const std::string& prefix, const std::vector<std::vector<float>>* b, double c) {
  SCOPED_TRACE(prefix);
  std::vector<std::string> all = {"-il", "a.lst", "-ol", o.outputs(prefix), "-op", word};
  all.insert(all.end(), args.begin(), args.end());
  const ProgramResult r = run(o.d, all);
  // A fatal assertion leaves only this function, so the calling test still goes on to its next
  // word.
  ASSERT_EQ(r.exit_status, 0) << r.output;
  for (size_t k = 0; k < 3; ++k) {
    const std::vector<float> out = skyweave::testing::read_stored_floats(o.d.file(prefix + std::to_string(k) + ".fits"));
    // One image in b serves every frame; otherwise frame k is paired with image k.
    const std::vector<float>* second = b == nullptr ? nullptr : &(*b)[b->size() == 1 ? 0 : k];
    EXPECT_EQ(count_mismatches(word, out, o.a[k], second, c), 0) << "frame " << k;
  }
}

TEST(FramecalcArithmetic, EveryWordAndListFormBitForBit) {
  Operands o;
  const std::vector<std::vector<float>> fixed = {o.fixed};
  // The prefix differs for each run, so no run can be judged by the images of an earlier one.
  for (const char* word : {"mul", "div", "add", "sub", "add_unc"}) {
    expect_run(o, word, {"-il2", "b.lst"}, std::string(word) + "_list", &o.b, 0);
    expect_run(o, word, {"-i2", "fixed.fits"}, std::string(word) + "_image", &fixed, 0);
  }
  for (const char* word : {"inv", "square", "sqrt", "neg"}) {
    expect_run(o, word, {}, word, nullptr, 0);
  }
  // Constants through the namelist: a value beginning with "-" is no
  // command-line value.
  const std::vector<std::pair<std::string, double>> constants = {
      {"0", 0.0}, {"-2.5", -2.5}, {"0.33333333333333331", 1.0 / 3.0}};
  // Zero makes cdiv produce infinities and NaNs, -2.5 brings in a sign, and 1/3 has no exact
  // float, so a constant narrowed to float on the way would show in the last bits. The twelve runs
  // get prefixes such as cmul0, with images cmul00.fits to cmul02.fits.
  for (const char* word : {"cmul", "cdiv", "cadd", "csub"}) {
    for (size_t k = 0; k < constants.size(); ++k) {
      const std::string nl = "c" + std::to_string(k) + ".nl";
      skyweave::synth::write_text_file(
          o.d.file(nl),
          skyweave::synth::class_namelist("FRAMECALC", {{"Constant_Value", constants[k].first}}));
      expect_run(o, word, {"-n", nl}, word + std::to_string(k), nullptr, constants[k].second);
    }
  }
}

// The cards of `inner` appear in `outer` in the same order.
bool in_order(const std::vector<std::string>& inner, const std::vector<std::string>& outer,
              size_t* last) {
  // One pass over outer is enough because at only moves forward, past each match, so a card that
  // is twice in inner must be twice in outer. For A, B within A, X, B, last ends as 2. An empty
  // inner leaves last as it was.
  size_t at = 0;
  for (const std::string& card : inner) {
    while (at < outer.size() && outer[at] != card) ++at;
    if (at == outer.size()) return false;
    *last = at++;
  }
  return true;
}

// The key is padded to the eight characters of a FITS keyword, so BLANK does not match a longer
// keyword that begins with it. A missing key gives cards.size(), which the tests use as the sign
// of absence.
size_t position(const std::vector<std::string>& cards, const std::string& key) {
  for (size_t i = 0; i < cards.size(); ++i) {
    if (cards[i].compare(0, 8, (key + "        ").substr(0, 8)) == 0) return i;
  }
  return cards.size();
}

// Each comparison adds 0 or 1, so a keyword that was appended instead of replaced shows as 2.
int occurrences(const std::vector<std::string>& cards, const std::string& key) {
  int n = 0;
  for (const std::string& c : cards) n += c.compare(0, 8, (key + "        ").substr(0, 8)) == 0;
  return n;
}

void expect_readable(const TempDir& d, const std::string& name) {
  skyweave::testing::expect_outside_readers_agree(d.file(name));
}

TEST(FramecalcHeaders, InputCardsThenProgramKeywordsAndEcho) {
  Operands o;
  const std::vector<std::string> input = skyweave::synth::read_fits_cards(o.d.file("a0.fits"));
  // The input's own cards after its mandatory ones.
  const std::vector<std::string> own(input.begin() + position(input, "NAXIS2") + 1, input.end());
  // echo is the keyword that the given second operand must leave in the header, absent the keyword
  // of the operand that was not given.
  struct Form {
    std::vector<std::string> args;
    const char* echo;
    const char* absent;
  };
  const std::vector<Form> forms = {{{"-il2", "b.lst"}, "FJLI2LST", "FJLI2IMG"},
                                   {{"-i2", "fixed.fits"}, "FJLI2IMG", "FJLI2LST"}};
  for (const Form& form : forms) {
    SCOPED_TRACE(form.echo);
    // Both forms write to the same h images, so the second run also has to replace existing
    // outputs. Its results are the inputs of the last part of the test.
    std::vector<std::string> args = {"-il", "a.lst", "-ol", o.outputs("h"), "-op", "add"};
    args.insert(args.end(), form.args.begin(), form.args.end());
    ASSERT_EQ(run(o.d, args).exit_status, 0);
    const std::vector<std::string> cards = skyweave::synth::read_fits_cards(o.d.file("h0.fits"));
    size_t last = 0;
    EXPECT_TRUE(in_order(own, cards, &last));
    EXPECT_EQ(skyweave::synth::keyword_long(cards, "BITPIX").value_or(0), -32);
    // Being after last places the program's keywords behind the input's own cards. A missing key
    // would pass that check too, as its position is cards.size(), hence the second comparison.
    for (const char* key : {"CXQPROC", "CXQVERSN", "CXQIMAGE", "CXQRTIME", "FJLINLST", "FJLOULST",
                            form.echo}) {
      EXPECT_GT(position(cards, key), last) << key;
      EXPECT_LT(position(cards, key), cards.size()) << key;
    }
    EXPECT_EQ(position(cards, form.absent), cards.size());
    // The operation word has a FITS keyword in its descriptor but is not echoed to the header.
    EXPECT_EQ(position(cards, "FJLOPERA"), cards.size());
    // The driver sets the name up in capitals; the header carries it in small letters.
    EXPECT_EQ(skyweave::synth::keyword_string(cards, "CXQPROC").value_or(""), "framecalc");
    EXPECT_EQ(skyweave::synth::keyword_double(cards, "CXQVERSN").value_or(0), 1.1);
    expect_readable(o.d, "h0.fits");
  }
  // A framecalc output as input: its program keywords are replaced, not added.
  skyweave::synth::write_list_file(o.d.file("h.lst"), {"h0.fits", "h1.fits", "h2.fits"});
  // The new prefix is needed, since outputs named like the inputs would be refused. HISTORY is
  // counted too: the card that came from a0.fits must survive two runs without being doubled.
  ASSERT_EQ(run(o.d, {"-il", "h.lst", "-ol", o.outputs("g"), "-op", "neg"}).exit_status, 0);
  const std::vector<std::string> cards = skyweave::synth::read_fits_cards(o.d.file("g0.fits"));
  for (const char* key : {"CXQPROC", "CXQVERSN", "CXQRTIME", "FJLINLST", "HISTORY"}) {
    EXPECT_EQ(occurrences(cards, key), 1) << key;
  }
}

TEST(FramecalcHeaders, ScaledIntegerInputGivesUnscaledFloats) {
  TempDir d;
  FrameDescription f = frame_header(9, 7);
  f.bitpix = 16;
  f.unsigned16 = true;
  // 40000 is above 32767, the largest signed 16-bit value, so such pixels can be stored only with
  // an offset, and an output that ignored it would be plainly wrong.
  f.background = 40000.0;
  f.noise_sigma = 3000.0;
  f.nan_pixels = {{2, 3}};
  // A checksum describes the bytes it was made for, so one copied to an output with new pixels
  // would be stale.
  f.extra_cards.push_back(skyweave::synth::fits_card("CHECKSUM", "0000000000000000"));
  skyweave::synth::write_frame(d.file("u.fits"), f);
  skyweave::synth::write_list_file(d.file("u.lst"), {"u.fits"});
  skyweave::synth::write_list_file(d.file("o.lst"), {"o.fits"});
  const std::vector<std::string> input = skyweave::synth::read_fits_cards(d.file("u.fits"));
  // Checked first, because the absence of these cards in the output proves something only if the
  // input had them.
  for (const char* key : {"BZERO", "BLANK", "CHECKSUM"}) ASSERT_LT(position(input, key), input.size());
  skyweave::synth::write_text_file(d.file("one.nl"),
                                   skyweave::synth::class_namelist("FRAMECALC", {{"Constant_Value", "1"}}));
  // Multiplying by 1 changes no value, so the output must equal the physical pixels and the test
  // isolates the reading of scaled integers.
  const ProgramResult r = run(d, {"-il", "u.lst", "-ol", "o.lst", "-op", "cmul", "-n", "one.nl"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const std::vector<std::string> cards = skyweave::synth::read_fits_cards(d.file("o.fits"));
  for (const char* key : {"BZERO", "BSCALE", "BLANK", "CHECKSUM", "DATASUM"}) {
    EXPECT_EQ(position(cards, key), cards.size()) << key;
  }
  const std::vector<double> physical = skyweave::synth::frame_pixels(f);
  const std::vector<float> out = skyweave::testing::read_stored_floats(d.file("o.fits"));
  ASSERT_EQ(out.size(), physical.size());
  for (size_t i = 0; i < out.size(); ++i) {
    // The blank pixel at x = 2, y = 3 in rows of 9 is element 29. It is tested apart because NaN
    // is not equal to itself.
    if (i == 3 * 9 + 2) {
      EXPECT_TRUE(std::isnan(out[i]));
    } else {
      EXPECT_EQ(out[i], static_cast<float>(physical[i])) << i;
    }
  }
  expect_readable(d, "o.fits");
}

// The usage text as the tool prints it.
const char* const kUsage =
    "Usage: framecalc\n"
    "       -n <input_namelist_fname> (Optional)\n"
    "       -il ImageListName (Namelist or requried)\n"
    "       -il2 SecondListName (Optional)\n"
    "       -i2 SecondFitsName (Optional)\n"
    "       -ol OutputListName (Namelist or requried)\n"
    "       -op Operation (Namelist or required)\n"
    "       -const Constant_Value (Required if doing a constant op)\n"
    "       -log Log_Filename (Optional)\n"
    "       -a Ancillary_File_Path (Optional)\n"
    "       -d  (prints debug statements) \n"
    "       -v  (verbose output)          \n";

TEST(FramecalcRun, UsageAndUnknownArguments) {
  TempDir d;
  // Calls run_program directly, because run would add -a and the command line would no longer be
  // empty.
  const ProgramResult r = skyweave::testing::run_program("framecalc", {}, d.path(), 30);
  // Only the start is compared, as the program prints more after the usage text.
  EXPECT_EQ(r.output.substr(0, std::strlen(kUsage)), kUsage);
  skyweave::testing::expect_status_logged(r, 0x1C004B);
  // -vv is no option of the usage text: warned about, and it still works.
  Operands o;
  const ProgramResult vv = run(o.d, {"-il", "a.lst", "-ol", o.outputs("v"), "-op", "neg", "-vv",
                                     "-x"});
  // Unknown arguments cause a warning and do not end the run.
  EXPECT_EQ(vv.exit_status, 0) << vv.output;
  EXPECT_NE(vv.output.find("argument on the command line \"-vv\" is not known\n"),
            std::string::npos);
  EXPECT_NE(vv.output.find("argument on the command line \"-x\" is not known\n"), std::string::npos);
  // The text is matched as the program prints it, spelling included; it shows that -vv took effect
  // in spite of the warning.
  EXPECT_NE(vv.output.find("expand enviroment var"), std::string::npos) << vv.output;
}

// The errors that end a run: the status, the logged code, the message and
// the files left.
TEST(FramecalcRun, ErrorsAndWhatTheyLeave) {
  struct Row {
    const char* what;
    std::vector<std::string> args;
    long code;
    std::string message;
    std::vector<std::string> present;  // outputs that exist afterwards
  };
  // 1105 characters with the extension, over the limit of 1024 that the message quotes.
  const std::string long_line = std::string(1100, 'x') + ".fits";
  const std::vector<std::string> base = {"-il", "a.lst", "-ol", "o.lst"};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> all = base;
    all.insert(all.end(), extra.begin(), extra.end());
    return all;
  };
  // The codes follow framecalc.h: lists of different length give the bare id 0x48, while images of
  // different size give the same id combined with a function code, 0x270048. The last row ends on
  // size as well, because a fixed image that was never named stays 0 x 0; the message then shows
  // the input's name.
  const std::vector<Row> rows = {
      {"no -op", base, 0x250040, "ERROR: FRAMECALC: operation is not given \n", {}},
      {"cmul without -const", with({"-op", "cmul"}), 0x250040,
       "ERROR: FRAMECALC: operation requires -const value \n", {}},
      {"an unknown word", with({"-op", "Mul"}), 0x270051,
       "ERROR: FRAMECALC: Operation Mul is not implemented \n", {}},
      {"a second list one line short", with({"-op", "mul", "-il2", "short.lst"}), 0x48,
       "Number of input images doesnot match the number of second list of images", {}},
      {"an input list longer than the output list",
       {"-il", "a.lst", "-ol", "two.lst", "-op", "neg"}, 0x48,
       "Number of input images doesnot match the number of output images", {}},
      {"frame 2 of 3 of another size", {"-il", "odd.lst", "-ol", "o.lst", "-op", "mul", "-il2",
                                        "b.lst"},
       0x270048, "Image b1.fits has wrong dimensions: 37 23\nERROR: FRAMECALC: input images are of "
                 "different sizes  in odd1.fits\n",
       {"o0.fits"}},
      {"an output list naming input 3", {"-il", "a.lst", "-ol", "over.lst", "-op", "neg"}, 0x270040,
       "ERROR: FRAMECALC: output would replace its input ./a2.fits\n", {}},
      {"a 1100-character list line", {"-il", "long.lst", "-ol", "o.lst", "-op", "neg"}, 0x440049,
       "is longer than 1024 characters", {}},
      // The log shows the library's status without its flag bit 0x1000.
      {"an unreadable named -i2", with({"-op", "mul", "-i2", "missing.fits"}), 0x1E0068,
       "couldn't open FITS file", {}},
      {"no second operand", with({"-op", "mul"}), 0x270048,
       "Image a0.fits has wrong dimensions: 0 0\n", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // New for each row, so files left by one failed run cannot be taken for outputs of the next.
    Operands o;
    o.outputs("o");
    // The 12 x 5 frame meets b1.fits of 37 x 23. By then frame 1 is complete, so o0.fits stays,
    // while the run ends before the second output is opened.
    write_image(o.d, "odd1.fits", std::vector<float>(12 * 5, 1.0f), 12, 5);
    skyweave::synth::write_list_file(o.d.file("odd.lst"), {"a0.fits", "odd1.fits", "a2.fits"});
    skyweave::synth::write_list_file(o.d.file("short.lst"), {"b0.fits", "b1.fits"});
    skyweave::synth::write_list_file(o.d.file("two.lst"), {"o0.fits", "o1.fits"});
    // The third name reaches an input by another spelling, so comparing the strings alone would
    // miss it. The check comes before the first frame, which is why o0.fits must not exist either.
    skyweave::synth::write_list_file(o.d.file("over.lst"), {"o0.fits", "o1.fits", "./a2.fits"});
    // The bad line is the second, but all names are read before any frame, so the good first line
    // produces no output.
    skyweave::synth::write_list_file(o.d.file("long.lst"), {"a0.fits", long_line, "a2.fits"});
    // An older output 1 (the second) that a failed run must leave as it was.
    skyweave::synth::write_text_file(o.d.file("o1.fits"), "older output");
    std::vector<std::string> before;
    for (const char* in : {"a0.fits", "a1.fits", "a2.fits", "b0.fits", "b1.fits"}) {
      before.push_back(file_bytes(o.d.file(in)));
    }
    const ProgramResult r = run(o.d, row.args);
    EXPECT_NE(r.output.find(row.message), std::string::npos) << r.output;
    skyweave::testing::expect_status_logged(r, row.code);
    // o1.fits is left out here because it exists beforehand; its content is compared instead.
    for (const char* out : {"o0.fits", "o2.fits"}) {
      const bool expected = std::find(row.present.begin(), row.present.end(), out) !=
                            row.present.end();
      EXPECT_EQ(fs::exists(o.d.file(out)), expected) << out;
    }
    EXPECT_EQ(file_bytes(o.d.file("o1.fits")), "older output");
    if (!row.present.empty()) expect_readable(o.d, "o0.fits");
    size_t k = 0;
    // The names must stand in the same order as in the loop that filled before, since k alone
    // pairs them.
    for (const char* in : {"a0.fits", "a1.fits", "a2.fits", "b0.fits", "b1.fits"}) {
      EXPECT_EQ(file_bytes(o.d.file(in)), before[k++]) << in;
    }
    for (const auto& e : fs::directory_iterator(o.d.path())) {
      // rfind with position 0 tests for a prefix: it gives 0 only for names that begin with ".o",
      // as a hidden temporary of one of the o images would.
      EXPECT_NE(e.path().filename().string().rfind(".o", 0), 0u) << "a temporary is left";
    }
  }
}

// With a frame in the list, mul without a second operand would end on the size check. An empty
// list never reaches it: the counts agree at 0, the loop does not run and the exit status is 0.
TEST(FramecalcRun, EmptyInputListWritesNothing) {
  TempDir d;
  skyweave::synth::write_text_file(d.file("empty.lst"), "");
  skyweave::synth::write_text_file(d.file("none.lst"), "");
  const ProgramResult r = run(d, {"-il", "empty.lst", "-ol", "none.lst", "-op", "mul"});
  EXPECT_EQ(r.exit_status, 0) << r.output;
  int files = 0;
  for (const auto& e : fs::directory_iterator(d.path())) files += e.path().extension() == ".fits";
  EXPECT_EQ(files, 0);
}

}  // namespace
