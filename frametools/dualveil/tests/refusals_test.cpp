// The refusals of framesave and dualveil, one table: each run ends with its
// message and status code, writes no output, and leaves an older output of
// that name and every input as they were; the usage texts.
#include <gtest/gtest.h>

#include <fitsio.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "frametools/dualveil/tests/dualveil_fixture.h"
#include "synth/text_files.h"

namespace {

namespace fs = std::filesystem;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;

// Searched for as one piece, so the trailing blanks and the empty last line must match the tool's
// text exactly.
const char kFramesaveUsage[] =
    "Usage: framesave\n"
    "       -n <input_namelist_fname> (Optional)\n"
    "       -i FITS_In_Filename (Namelist or required)\n"
    "       -m Mode (Namelist or required)\n"
    "       -o FITS_Out_Filename (Namelist or required)\n"
    "       -opv Output_Pixel_Value (Namelist or required)\n"
    "       -log Log_Filename (Optional)\n"
    "       -a Ancillary_File_Path (Optional)\n"
    "       -d  (prints debug statements) \n"
    "       -v  (verbose output)          \n"
    "       -vv (superverbose output)\n\n";

const char kDualveilUsage[] =
    "Usage: dualveil\n"
    "       -n <input_namelist_fname> (Optional)\n"
    "       -i LongInput_Filename (Namelist or required)\n"
    "       -is ShortInput_Filename (Optional)\n"
    "       -id InputDetect_Filename (Optional)\n"
    "       -idd InputDiffDetect_Filename (Optional)\n"
    "       -of HDR_Fix_Filename (Optional)\n"
    "       -om dualveil_Filename (Optional)\n"
    "       -log Log_Filename (Optional)\n"
    "       -a Ancillary_File_Path (Optional)\n"
    "       -d  (prints debug statements) \n"
    "       -v  (verbose output)          \n"
    "       -vv (superverbose output)\n\n";

// Keyed by file name, so two snapshots compare equal whatever order the directory is listed in.
// The folder is not searched recursively.
std::map<std::string, std::string> folder_bytes(const TempDir& d) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(d.path())) {
    // Binary mode keeps the bytes as they are on disk, which matters for FITS data.
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    files[e.path().filename().string()] = s.str();
  }
  return files;
}

// A one-axis image: no NAXIS2.
void write_one_axis_image(const std::string& path) {
  // The status runs through all the calls and is tested once at the end. A failed assertion leaves
  // only this helper, so the test itself would carry on.
  fitsfile* f = nullptr;
  int status = 0;
  long n = 10;
  fits_create_file(&f, path.c_str(), &status);
  fits_create_img(f, FLOAT_IMG, 1, &n, &status);
  std::vector<float> zero(10, 0.0f);
  fits_write_img(f, TFLOAT, 1, 10, zero.data(), &status);
  fits_close_file(f, &status);
  ASSERT_EQ(status, 0);
}

// The inputs of both tools, and older outputs under the names they write.
void write_inputs(const TempDir& d) {
  dualveil_test::write_inputs(d, false);
  // Same seed and background as the accepted short exposure, but 199 columns instead of 200.
  skyweave::synth::FrameDescription narrow = dualveil_test::exposure(5, 40.0);
  narrow.nx -= 1;
  // The positions were drawn for 200 columns, so some could lie in the column that is gone.
  narrow.nan_pixels.clear();
  skyweave::synth::write_frame(d.file("short_narrow.fits"), narrow);
  // Width and height equal the long exposure's, so only the comparison of NAXIS and NAXIS3 can
  // refuse this file.
  skyweave::synth::write_frame(d.file("short_cube.fits"), dualveil_test::exposure(5, 40.0, 3));
  // The length follows the narrowed frame: 199 * 150 = 29850 values.
  const std::vector<int> zero(static_cast<size_t>((dualveil_test::kNx - 1) * dualveil_test::kNy),
                              0);
  // One narrow map serves both detection options, since each is compared with the long exposure
  // separately.
  dualveil_test::write_int_map(d.file("det_narrow.fits"), narrow, zero);
  write_one_axis_image(d.file("line.fits"));
  // Text under the output names: a run that got as far as writing would replace it and fail the
  // comparison.
  skyweave::synth::write_text_file(d.file("out.fits"), "an older placeholder");
  skyweave::synth::write_text_file(d.file("repaired.fits"), "an older repaired image");
  skyweave::synth::write_text_file(d.file("mask.fits"), "an older mask");
}

// A row with empty args stands for the usage run, which gets no ancillary path and no check of the
// status lines.
struct Refusal {
  const char* what;
  const char* program;
  std::vector<std::string> args;
  // Every text listed must occur in the output, so a row can demand both a warning and the error
  // that follows from it.
  std::vector<std::string> messages;
  long code;
};

// Input and output are always given, so a row needs to state only the mode and value under test,
// or another input.
std::vector<std::string> framesave_args(std::vector<std::string> extra,
                                        const std::string& input = "long.fits") {
  std::vector<std::string> args = {"-i", input, "-o", "out.fits"};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// Takes the complete, accepted command and changes one option. An empty value removes the option
// with its argument: without -is the 12 entries become 10. An option not in the list leaves the
// command unchanged, so a misspelt one would yield a run that succeeds.
std::vector<std::string> dualveil_args(const std::string& option, const std::string& value) {
  std::vector<std::string> args = dualveil_test::run_arguments();
  // Steps over pairs, so only options are compared and never their values.
  for (size_t k = 0; k + 1 < args.size(); k += 2) {
    if (args[k] == option) {
      if (value.empty()) {
        args.erase(args.begin() + static_cast<long>(k), args.begin() + static_cast<long>(k) + 2);
      } else {
        args[k + 1] = value;
      }
      // Leaving at once also means that the index is not used again after the erase has moved the
      // later entries.
      break;
    }
  }
  return args;
}

// Both tools share one table because their errors are reported in the same form. Each row's code
// is checked in three pieces: function, message and exit status.
std::vector<Refusal> refusals() {
  const std::string frame = "framesave", veil = "dualveil";
  // A row's code tells where the refusal comes from. An output over an input is 0x1E0046 in
  // framesave but 0x270040 in dualveil, which makes that check itself in Read_Input.
  return {
      {"framesave without arguments", "framesave", {}, {kFramesaveUsage}, 0x1C004B},
      {"mode 3",
       "framesave",
       framesave_args({"-m", "3", "-opv", "1"}),
       {"ERROR: FRAMESAVE: mode unknown \n"},
       0x260049},
      {"no mode", "framesave", framesave_args({"-opv", "1"}), {"mode is not given"}, 0x260049},
      {"no value",
       "framesave",
       framesave_args({"-m", "1"}),
       {"pixel value is not given"},
       0x260049},
      {"a negative value on the command line",
       "framesave",
       framesave_args({"-m", "1", "-opv", "-1"}),
       {"argument on the command line \"-1\" is not known\n", "pixel value is not given"},
       0x260049},
      {"a value that is no number",
       "framesave",
       framesave_args({"-m", "1", "-opv", "abc"}),
       {"couldn't read a double from the value of Output_Pixel_Value 'abc'"},
       0x260049},
      {"a mask value beyond a short",
       "framesave",
       framesave_args({"-m", "2", "-opv", "70000"}),
       {"the value of Output_Pixel_Value lies outside the range of a short '70000'"},
       0x260049},
      {"a frame without NAXIS2",
       "framesave",
       framesave_args({"-m", "1", "-opv", "1"}, "line.fits"),
       {"ERROR: FRAMESAVE: couldn't read NAXIS1 or NAXIS2 in the input image \n"},
       0x40},
      {"a missing frame",
       "framesave",
       framesave_args({"-m", "1", "-opv", "1"}, "none.fits"),
       {"couldn't open FITS file"},
       0x1E1068},
      {"the placeholder over its frame",
       "framesave",
       {"-i", "long.fits", "-o", "long.fits", "-m", "1", "-opv", "1"},
       {"output would replace its input"},
       0x1E0046},
      {"dualveil without arguments", "dualveil", {}, {kDualveilUsage}, 0x1C004B},
      {"a short exposure of another nx",
       "dualveil",
       dualveil_args("-is", "short_narrow.fits"),
       {"long input image and short input image are of different sizes  in short_narrow.fits"},
       0x270048},
      {"a detection map of another nx",
       "dualveil",
       dualveil_args("-id", "det_narrow.fits"),
       {"long input image and detect image are of different sizes  in det_narrow.fits"},
       0x270048},
      {"a difference map of another nx",
       "dualveil",
       dualveil_args("-idd", "det_narrow.fits"),
       {"long input image and detect difference image are of different sizes"},
       0x270048},
      {"a short exposure of 3 planes",
       "dualveil",
       dualveil_args("-is", "short_cube.fits"),
       {"long input image and short input image are of different sizes"},
       0x270048},
      {"no short exposure named",
       "dualveil",
       dualveil_args("-is", ""),
       {"missing input filename"},
       0x250057},
      {"the mask over the repaired image",
       "dualveil",
       dualveil_args("-om", "repaired.fits"),
       {"repaired.fits: names another output of this run"},
       0x1E1069},
      {"the repaired image over the short exposure",
       "dualveil",
       dualveil_args("-of", "short.fits"),
       {"ERROR: DUALVEIL: output would replace its input  in short.fits\n"},
       0x270040},
  };
}

// Each row runs in its own folder, prepared with every input and older output, whether or not the
// row uses them.
TEST(FrameToolRefusals, EachEndsTheRunBeforeAnyOutput) {
  for (const Refusal& c : refusals()) {
    SCOPED_TRACE(c.what);
    TempDir d;
    write_inputs(d);
    // The snapshot must follow write_inputs and precede the run, or the comparison at the end says
    // nothing about the tool.
    const std::map<std::string, std::string> before = folder_bytes(d);
    std::vector<std::string> args = c.args;
    // Adding the path to an empty list would turn the usage row into an ordinary run with missing
    // parameters.
    if (!args.empty()) args.insert(args.end(), {"-a", SKYWEAVE_ANCILLARY_DIR});
    const ProgramResult r = skyweave::testing::run_program(c.program, args, d.path(), 30);
    for (const std::string& m : c.messages) {
      EXPECT_NE(r.output.find(m), std::string::npos) << r.output;
    }
    // A parent process sees only the low eight bits of an exit status: 0x270048 ends with 0x48,
    // which is 72.
    EXPECT_EQ(r.exit_status, static_cast<int>(c.code & 0xFF)) << r.output;
    if (!args.empty()) {
      char line[64];
      // The log names a library status without its flag bit 0x1000.
      std::snprintf(line, sizeof line, "Status Message: 0x%04lx", c.code & 0x0FFF);
      EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
      // The same code gives 0x001e here. A code without a function part, such as 0x40, must be
      // logged as function 0x0000.
      std::snprintf(line, sizeof line, "from Function 0x%04lx", c.code >> 16);
      EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
    }
    // Equal maps mean no file added, removed or altered, which covers the inputs, the older
    // outputs and any partly written file at once.
    EXPECT_EQ(folder_bytes(d), before);
  }
}

}  // namespace
