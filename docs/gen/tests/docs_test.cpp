// The reference pages and man pages against the code, and the installed
// suite: the staleness check names the page that is out of date, every
// program prints the synopsis its page shows, and an install into a fresh
// prefix runs from any folder with man pages that format without a warning.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "synth/fits_frames.h"
#include "synth/temp_dir.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;
using skyweave::testing::run_program;

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::vector<std::string> programs() {
  std::vector<std::string> names;
  std::istringstream words(DOC_PROGRAMS);
  for (std::string name; words >> name;) names.push_back(name);
  return names;
}

std::string source_dir() { return skyweave::testing::source_dir(); }

// The generator run as the docs target and the check test run it, with
// `extra` arguments before the command.
ProgramResult run_docs(const std::vector<std::string>& extra, const std::string& command) {
  std::vector<std::string> args = {DOC_SCRIPT, "--manifest", DOC_MANIFEST, "--dumps",
                                   DOC_DUMPS,  "--source",   source_dir()};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(command);
  return run_program(DOC_PYTHON, args);
}

// A scratch copy of the pages and man pages, checked and written in place
// of the tree's.
struct ScratchDocs {
  TempDir dir;
  std::string pages = dir.file("programs");
  std::string man = dir.file("man1");

  ScratchDocs() {
    fs::copy(source_dir() + "/docs/programs", pages);
    fs::copy(source_dir() + "/man/man1", man);
  }
  std::string page(const std::string& name) const { return pages + "/" + name + ".md"; }
  ProgramResult run(const std::string& command) const {
    return run_docs({"--pages", pages, "--man", man, "--version", DOC_VERSION}, command);
  }
};

// Replaces the first `from` in the file by `to`; fails the test when absent.
void edit(const std::string& path, const std::string& from, const std::string& to) {
  std::string text = read_file(path);
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << path << " lacks " << from;
  write_file(path, text.replace(at, from.size(), to));
}

TEST(DocsCheck, NamesThePageWhoseUsageLineChanged) {
  ScratchDocs docs;
  edit(docs.page("tesswarp"), "-mr1\tx value of GRF_to_mosaic pixel size ratio",
       "-mr1\tx value of the mosaic pixel size ratio");
  edit(docs.page("starfit"), "| `Fitting_Area_X` |", "| `Fitting_Area_Z` |");
  edit(docs.man + "/aimtune.1", "default 5.", "default 6.");
  const ProgramResult result = docs.run("check");
  EXPECT_EQ(result.exit_status, 1) << result.output;
  EXPECT_TRUE(contains(result.output, docs.page("tesswarp") +
                                          ": the generated synopsis block differs from the code"))
      << result.output;
  EXPECT_TRUE(contains(result.output, docs.page("starfit") +
                                          ": the generated parameters block differs from the code"))
      << result.output;
  EXPECT_TRUE(contains(result.output, docs.man + "/aimtune.1: differs")) << result.output;
  EXPECT_TRUE(contains(result.output, "3 file(s) out of date")) << result.output;
  EXPECT_FALSE(contains(result.output, "tesssum")) << result.output;
}

TEST(DocsCheck, WriteRestoresOnlyTheGeneratedBlocks) {
  ScratchDocs docs;
  const std::string page = docs.page("tessveto");
  edit(page, "## Behaviour\n", "## Behaviour\n\nA hand-written line | with * marks.\n");
  edit(page, "| `0x0020` |", "| `0x0099` |");
  ASSERT_EQ(docs.run("write").exit_status, 0);
  const std::string text = read_file(page);
  EXPECT_TRUE(contains(text, "A hand-written line | with * marks.\n"));
  EXPECT_FALSE(contains(text, "0x0099"));
  const ProgramResult result = docs.run("check");
  EXPECT_EQ(result.exit_status, 0) << result.output;
}

TEST(DocsCheck, NamesAPageWithoutItsMarkers) {
  ScratchDocs docs;
  edit(docs.page("tessjoin"), "<!-- END GENERATED status-codes -->", "");
  const ProgramResult result = docs.run("check");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_TRUE(contains(result.output, docs.page("tessjoin") +
                                          ": the marker pair of the status-codes block is missing"))
      << result.output;
}

// One row or line per kind of program, as the code's tables give it: a
// module's rows (prefix-matched and required options among them), aimtune's
// rows with their ranges, noisegauge's rows and its gains from the usage
// lines, a class-library tool's descriptors and cell types, a numbered
// option, refgrid's usage lines, and the status tables.
TEST(DocsPages, RowsAndCodesAsTheTablesGiveThem) {
  struct Expected {
    const char* page;
    const char* line;
  };
  const Expected rows[] = {
      {"tesswarp", "| `RATIO_1` | `-mr1` | Input Mosaic Pixel Ratio | float | `1` |"},
      {"tesswarp", "| `GAIN_CORR_IMAGE_IN` | `-gain` | Input Gain Image | text |  |"},
      {"tesswarp", "|  | `-n` | Input Namelist File | file name | required |"},
      {"tesswarp", "| `0x0020` | `PARSE_ARGS` |"},
      {"planetosky", "keeps the 0x1000 mark of a FITS-library failure"},
      {"aimtune",
       "| `Max_Search_Radius` | `-sr` | Input Search Radius (arcsec) | double, 0 to 3600 | `5` |"},
      {"aimtune", "| `Ancillary_File_Path` | `-a` |  | text | `.` |"},
      {"aimtune", "| `0x250000` | `AIMTUNE_PARSE_ARGS` |"},
      {"noisegauge", "| `PmaskMask` | `-pm` |  | int | `16384` |"},
      {"noisegauge", "|  | `-g1` |  |  |  | -g1 Read channel 1 gain |"},
      {"starblank", "| `Mask_Bit` | `-bit` | `SBKBIT` | short |"},
      {"starfit", "| `Mask_Filename_List_` | `-m#` | `SFTMASK` |"},
      {"starfit", "| `0x1C` | `NAMELIST` |"},
      {"starfit", "| `0x4B` | `USAGE_REQUESTED` |"},
      {"refgrid", "|  | `-l` |  |  | `100` |"},
      {"refgrid", "| `32` | `success with warnings` |"},
  };
  for (const Expected& row : rows) {
    const std::string page = read_file(source_dir() + "/docs/programs/" + row.page + ".md");
    EXPECT_TRUE(contains(page, row.line)) << row.page << " lacks " << row.line;
  }
}

// The page's synopsis comes from the doc dump; the program itself must
// print the very same text when it is started without arguments.
TEST(DocsSynopsis, EveryProgramPrintsThePagesSynopsis) {
  TempDir dir;
  for (const std::string& name : programs()) {
    const std::string page = read_file(source_dir() + "/docs/programs/" + name + ".md");
    const std::size_t begin = page.find("```text\n");
    const std::size_t end = page.find("\n```\n", begin);
    ASSERT_TRUE(begin != std::string::npos && end != std::string::npos) << name;
    const std::string synopsis = page.substr(begin + 8, end - begin - 8);
    const ProgramResult result = run_program(name, {}, dir.path());
    EXPECT_NE(result.exit_status, 0) << name;
    EXPECT_TRUE(contains(result.output, synopsis)) << name << " prints\n" << result.output;
  }
}

std::string tool(const std::string& name) {
  for (const char* folder : {"/usr/bin", "/bin", "/usr/local/bin"}) {
    const std::string path = std::string(folder) + "/" + name;
    if (fs::exists(path)) return path;
  }
  return "";
}

class Install : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = new TempDir;
    const ProgramResult result =
        run_program(DOC_CMAKE, {"--install", DOC_BUILD_DIR, "--prefix", prefix_->path()});
    install_output_ = result.output;
    installed_ = result.exit_status == 0;
  }
  static void TearDownTestSuite() {
    delete prefix_;
    prefix_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(installed_) << install_output_; }
  static std::string at(const std::string& path) { return prefix_->path() + "/" + path; }

  static TempDir* prefix_;
  static std::string install_output_;
  static bool installed_;
};

TempDir* Install::prefix_ = nullptr;
std::string Install::install_output_;
bool Install::installed_ = false;

TEST_F(Install, ProgramsManPagesAndAncillaryFilesOnly) {
  std::vector<std::string> bin;
  for (const auto& entry : fs::directory_iterator(at("bin"))) {
    bin.push_back(entry.path().filename().string());
  }
  std::sort(bin.begin(), bin.end());
  EXPECT_EQ(bin, programs()) << "bin holds the shipped programs, no harness program";
  for (const std::string& name : programs()) {
    EXPECT_TRUE(fs::exists(at("share/man/man1/" + name + ".1"))) << name;
  }
  for (const char* file : {"errorcodes.h", "aimtune_errcodes.h", "noisegauge_errcodes.h"}) {
    EXPECT_TRUE(fs::exists(at("share/skyweave/ancillary/") + file)) << file;
  }
}

TEST_F(Install, ManPagesFormatWithoutAWarning) {
  const std::string groff = tool("groff");
  if (groff.empty()) GTEST_SKIP() << "groff is not installed (scripts/setup-deps.sh installs it)";
  for (const std::string& name : programs()) {
    const ProgramResult result =
        run_program(groff, {"-man", "-Tutf8", "-ww", "-z", at("share/man/man1/" + name + ".1")});
    EXPECT_EQ(result.exit_status, 0) << name;
    EXPECT_EQ(result.output, "") << name;
  }
  const std::string man = tool("man");
  if (man.empty()) return;
  const ProgramResult result = run_program(man, {"-l", at("share/man/man1/tesswarp.1")});
  EXPECT_EQ(result.exit_status, 0) << result.output;
  EXPECT_TRUE(contains(result.output, "PARAMETERS")) << result.output;
}

TEST_F(Install, InstalledProgramsRunFromAnotherFolder) {
  TempDir elsewhere;
  const ProgramResult tesswarp = run_program(at("bin/tesswarp"), {}, elsewhere.path());
  EXPECT_EQ(tesswarp.exit_status, 64);
  EXPECT_TRUE(contains(tesswarp.output, "Required arguments:\n-n\tnamelist filename\n"));
  const ProgramResult refgrid = run_program(at("bin/refgrid"), {}, elsewhere.path());
  EXPECT_EQ(refgrid.exit_status, 64);
  EXPECT_TRUE(contains(refgrid.output, "usage:  refgrid <option flags> <specifications>"));
}

// aimtune and noisegauge find their message-code files in the installed
// ancillary folder when the -a folder (the current one) has none.
TEST_F(Install, CodesAreNamedFromTheInstalledAncillaryFolder) {
  TempDir elsewhere;
  ASSERT_FALSE(fs::exists(elsewhere.file("aimtune_errcodes.h")));
  const ProgramResult aimtune = run_program(at("bin/aimtune"), {}, elsewhere.path());
  // The usage run's status 0x1C004B, of which the shell sees 0x4B.
  EXPECT_EQ(aimtune.exit_status, 0x4B) << aimtune.output;
  EXPECT_TRUE(contains(aimtune.output, "Usage: aimtune\n")) << aimtune.output;
  EXPECT_FALSE(contains(aimtune.output, "ERRCODE_FILE_NOT_FOUND")) << aimtune.output;

  skyweave::synth::FrameDescription frame;
  frame.nx = 32;
  frame.ny = 32;
  frame.background = 50.0;
  frame.noise_sigma = 3.0;
  skyweave::synth::write_frame(elsewhere.file("in.fits"), frame);
  const ProgramResult noisegauge = run_program(
      at("bin/noisegauge"), {"-i", "in.fits", "-o", "snr.fits", "-den", "1"}, elsewhere.path());
  EXPECT_EQ(noisegauge.exit_status, 0) << noisegauge.output;
  EXPECT_TRUE(contains(noisegauge.output, "Normal exit from Function 0x0000: NOISEGAUGE_MAIN"))
      << noisegauge.output;
  EXPECT_FALSE(contains(noisegauge.output, "ERRCODE_FILE_NOT_FOUND")) << noisegauge.output;
  EXPECT_TRUE(fs::exists(elsewhere.file("snr.fits")));
}

}  // namespace
