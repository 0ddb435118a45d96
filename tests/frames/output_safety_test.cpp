// How the programs treat their outputs when something is wrong: a derived
// name that does not fit its field, a list that is a folder, an output that
// would replace an input, and a run that fails half-way. Each run is the
// built program on a fresh folder of inputs; it must end within seconds
// with its status, code and message, and leave the folder as it found it
// (no new name, no temporary, every file byte for byte) but for the
// outputs it finished.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "frames/common/tests/source_fixture.h"
#include "synth/fits_frames.h"
#include "synth/slit_exposures.h"
#include "synth/synthsky.h"
#include "synth/tarn_tables.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/folder_files.h"
#include "tests/support/program_limits.h"

using skyweave::synth::read_text_file;
using skyweave::synth::TempDir;
using skyweave::synth::write_list_file;
using skyweave::synth::write_text_file;
using skyweave::testing::expect_folder_kept;
using skyweave::testing::folder_files;
using skyweave::testing::FolderFiles;
using skyweave::testing::LimitedResult;
using skyweave::testing::ProgramLimits;
using skyweave::testing::run_program_limited;

namespace {

// Two small SIP frames with uncertainty images and their lists, the grid
// they lie on, their multi-frame table, a grid as table and as FITS header
// with a pixel and a sky source table on it, two sets of slit exposures,
// and a folder.
void write_inputs(const TempDir& dir) {
  SynthSpec spec;
  spec.frames = 2;
  spec.size = 48;
  spec.stars = 10;
  const std::vector<skyweave::synth::FrameDescription> frames = synth_frames(spec);
  std::vector<std::string> names, uncs;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    names.push_back(synth_frame_name(static_cast<int>(i)));
    uncs.push_back(synth_unc_name(static_cast<int>(i)));
    skyweave::synth::write_frame(dir.file(names.back()), frames[i]);
    skyweave::synth::write_uncertainty_image(dir.file(uncs.back()), frames[i]);
  }
  write_list_file(dir.file("frames.lst"), names);
  write_list_file(dir.file("uncs.lst"), uncs);
  write_text_file(dir.file("frames.tbl"), synth_multi_frame_table(frames));
  SynthGrid grid;
  grid.naxis1 = 400;
  grid.naxis2 = 300;
  grid.crpix1 = 200.5;
  grid.crpix2 = 150.5;
  write_text_file(dir.file("grf.tbl"), synth_grf_table(grid));

  const srcconv_test::GridValues ref;
  srcconv_test::write_grf_table(dir, "ref.tbl", ref);
  srcconv_test::write_grid_frame(dir, "ref.fits", ref, skyweave::synth::LinearForm::kCd);
  srcconv_test::write_pixel_table(dir, "pix.tbl", {{1, 100.0, 75.0, 0.1, 0.1, 0.0}});
  srcconv_test::write_sky_table(dir, "sky.tbl", {{1, 150.1, 60.0, 1e-4, 1e-4, 0.0}});

  const std::vector<skyweave::synth::SlitExposure> slit = {
      {10.0, 0.0, 0.05}, {10.003, 0.0102, 0.05}, {10.0015, 0.0051, 0.05}};
  write_exposure_set(dir, "on", slit);
  write_exposure_set(dir, "off", slit);
  ASSERT_EQ(mkdir(dir.file("lists.d").c_str(), 0755), 0);
}

struct FaultRow {
  const char* what;
  const char* program;
  std::vector<std::string> args;
  std::vector<std::string> shown;                         // texts the output holds, in any order
  std::string message;                                    // "0x0012: COULDNOTREAD" ("" for refgrid)
  std::string function;                                   // "0x0006: GET_FLIST"
  std::vector<std::string> finished = {};                 // outputs the run may leave
  std::function<void(const TempDir&)> prepare = nullptr;  // further inputs
};

void expect_fault(const FaultRow& row) {
  SCOPED_TRACE(row.what);
  TempDir dir;
  write_inputs(dir);
  if (row.prepare) row.prepare(dir);
  const FolderFiles before = folder_files(dir.path());
  const LimitedResult r = run_program_limited(row.program, row.args, dir.path(), ProgramLimits{});
  EXPECT_FALSE(r.timed_out) << r.output;
  EXPECT_EQ(r.exit_status, 64) << r.output;
  for (const std::string& text : row.shown) {
    EXPECT_NE(r.output.find(text), std::string::npos) << text << "\n--- in ---\n" << r.output;
  }
  if (!row.message.empty()) {
    const std::string prefix = row.program;
    EXPECT_NE(r.output.find(prefix + " Error Message      " + row.message + ".\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find(prefix + " Error in Function  " + row.function + ".\n"),
              std::string::npos)
        << r.output;
  }
  expect_folder_kept(before, folder_files(dir.path()), row.finished);
}

const char* const kRefgridFailed =
    "\n* * * E R R O R:  Grid reference frame processing failed - ABORTING.\n";

std::string long_prefix(std::size_t n) { return std::string(n, 'p'); }

// Derived names that do not fit the 255-character name fields are refused
// before anything is written, naming the name: cut, they would overwrite
// one another (a coverage map over its own regridded image).
TEST(OutputSafety, DerivedNamesThatDoNotFitAreRefused) {
  const std::string p240 = long_prefix(240), p244 = long_prefix(244), p248 = long_prefix(248);
  const std::string too_long = "output name longer than 255 characters: ";
  const std::vector<FaultRow> rows = {
      {"tesswarp: the output list's name",
       "tesswarp",
       {"-id", "frames.lst", "-fi", "grf.tbl", "-g", "geom.tbl", "-o", long_prefix(246)},
       {"tesswarp: " + too_long + long_prefix(246) + "_frames.lst\n"},
       "0x0018: CL_ARGS_INCRT",
       "0x0020: PARSE_ARGS"},
      {"tesswarp: a coverage name, the image's own fits",
       "tesswarp",
       {"-id", "frame_01.fits", "-fi", "grf.tbl", "-o", p240, "-c", "cov", "-fo", "out_grf.tbl"},
       {"tesswarp: " + too_long + p240 + "_frame_01_cov.fits\n"},
       "0x0018: CL_ARGS_INCRT",
       "0x0020: PARSE_ARGS"},
      {"tesswarp: an uncertainty image's name",
       "tesswarp",
       {"-id", "frames.lst", "-iu", "uncs.lst", "-fi", "grf.tbl", "-o", long_prefix(238)},
       {"tesswarp: " + too_long + long_prefix(238) + "_unc_frame_01_unc.fits\n"},
       "0x0018: CL_ARGS_INCRT",
       "0x0020: PARSE_ARGS"},
      {"tessshape: the placement table, before the grid is written",
       "tessshape",
       {"-i", "frames.lst", "-f", "grf.tbl", "-o", p244},
       {"tessshape: " + too_long + p244 + "_Int_Img.tbl\n"},
       "0x0018: CL_ARGS_INCRT",
       "0x0020: PARSE_ARGS"},
      {"specgrid: the off-source table",
       "specgrid",
       {"-ion", "on.lis", "-iof", "off.lis", "-o", p248},
       {"specgrid: " + too_long + p248 + "_off.tbl\n"},
       "0x0018: CL_ARGS_INCRT",
       "0x0020: PARSE_ARGS"},
  };
  for (const FaultRow& row : rows) expect_fault(row);
}

// A list that is no regular file is unreadable, not empty.
TEST(OutputSafety, FolderGivenAsListIsUnreadable) {
  const std::string cannot_read = " get_list : cannot read file: lists.d\n";
  const std::vector<FaultRow> rows = {
      {"tesswarp image list",
       "tesswarp",
       {"-id", "lists.d", "-fi", "grf.tbl", "-g", "geom.tbl"},
       {cannot_read},
       "0x0012: COULDNOTREAD",
       "0x0006: GET_FLIST"},
      {"tesswarp uncertainty list",
       "tesswarp",
       {"-id", "frames.lst", "-iu", "lists.d", "-fi", "grf.tbl"},
       {cannot_read},
       "0x0012: COULDNOTREAD",
       "0x0006: GET_FLIST"},
      {"tessshape image list",
       "tessshape",
       {"-i", "lists.d", "-f", "grf.tbl"},
       {cannot_read},
       "0x0012: COULDNOTREAD",
       "0x0006: GET_FLIST"},
      {"specgrid exposure list",
       "specgrid",
       {"-ion", "on.lis", "-iof", "lists.d"},
       {cannot_read},
       "0x0012: COULDNOTREAD",
       "0x0006: GET_FLIST"},
  };
  for (const FaultRow& row : rows) expect_fault(row);
}

// An output naming a file the run reads (by device and inode, so through a
// link as well) is refused as an output that cannot be opened; the input
// stays byte for byte. planetosky and skyflatten -o equal to -i is their
// in-place update and not refused.
TEST(OutputSafety, OutputsNeverReplaceInputs) {
  const std::string input_named = ": names an input of this run\n";
  const auto link_to = [](const std::string& target, const std::string& link) {
    return [=](const TempDir& dir) {
      ASSERT_EQ(symlink(dir.file(target).c_str(), dir.file(link).c_str()), 0);
    };
  };
  const std::vector<FaultRow> rows = {
      {"refgrid -o equal to -i",
       "refgrid",
       {"-i", "frames.tbl", "-o", "frames.tbl"},
       {"\n* * * E R R O R:  Can't open file frames.tbl\nframes.tbl" + input_named, kRefgridFailed},
       "",
       ""},
      {"refgrid -o a link to -i",
       "refgrid",
       {"-i", "frames.tbl", "-o", "grid.tbl"},
       {"Can't open file grid.tbl\ngrid.tbl" + input_named, kRefgridFailed},
       "",
       "",
       {},
       link_to("frames.tbl", "grid.tbl")},
      {"tesswarp -g equal to the frame list",
       "tesswarp",
       {"-id", "frames.lst", "-fi", "grf.tbl", "-g", "frames.lst"},
       {"Error in opening Output Geometry Table File frames.lst\nframes.lst" + input_named},
       "0x0011: FOPEN_FAILED",
       "0x0011: COMPUTE_RESULTS"},
      {"tesswarp -fo equal to -fi",
       "tesswarp",
       {"-id", "frames.lst", "-fi", "grf.tbl", "-fo", "grf.tbl"},
       {" read_grf_output table error: open ofile = grf.tbl\ngrf.tbl" + input_named},
       "0x0011: FOPEN_FAILED",
       "0x0004: GRF_UPDATE"},
      {"tesswarp: a frame's output is the next frame",
       "tesswarp",
       {"-id", "pair.lst", "-fi", "grf.tbl", "-o", "x"},
       {"Output: Error in creating x_frame_01.fits\nx_frame_01.fits" + input_named},
       "0x0011: FOPEN_FAILED",
       "0x001f: OUTPUT",
       {},
       [](const TempDir& dir) {
         write_text_file(dir.file("x_frame_01.fits"), read_text_file(dir.file("frame_02.fits")));
         write_list_file(dir.file("pair.lst"), {"frame_01.fits", "x_frame_01.fits"});
       }},
      {"tessshape: the grid it writes is the grid it reads",
       "tessshape",
       {"-i", "frames.lst", "-f", "g_grf.tbl", "-o", "g"},
       {" read_grf_output table error: open ofile = g_grf.tbl\ng_grf.tbl" + input_named},
       "0x0011: FOPEN_FAILED",
       "0x0004: GRF_UPDATE",
       {},
       [](const TempDir& dir) {
         write_text_file(dir.file("g_grf.tbl"), read_text_file(dir.file("grf.tbl")));
       }},
      {"planetosky -o equal to -r",
       "planetosky",
       {"-r", "ref.tbl", "-i", "pix.tbl", "-o", "ref.tbl"},
       {"Error in opening output file \nref.tbl" + input_named,
        " output table error: open file = ref.tbl\n"},
       "0x0011: FOPEN_FAILED",
       "0x0006: WRITE_TABLE"},
      {"skyflatten -o equal to a FITS -r",
       "skyflatten",
       {"-r", "ref.fits", "-i", "sky.tbl", "-o", "ref.fits"},
       {"Error in opening output file \nref.fits" + input_named,
        " output table error: open file = ref.fits\n"},
       "0x0011: FOPEN_FAILED",
       "0x0006: WRITE_TABLE"},
  };
  for (const FaultRow& row : rows) expect_fault(row);
}

// A run that fails leaves no file it did not finish, and older files of
// the names it was writing as they were: a keyword that cannot be written
// leaves no image of zeros, a frame that cannot be read no placement table
// promising rows it does not hold, a cell that is no number no output
// table.
TEST(OutputSafety, FailedRunLeavesOnlyWhatItFinished) {
  const auto older = [](std::vector<std::string> names) {
    return [=](const TempDir& dir) {
      for (const std::string& n : names) write_text_file(dir.file(n), "older " + n + "\n");
    };
  };
  const std::string nan_keyword =
      "Output: Error in writing keyword for  interp_frame_01.fits\n"
      "interp_frame_01.fits: bad float to string conversion\n";
  const std::vector<FaultRow> rows = {
      {"tesswarp method 4, ALPHA NaN",
       "tesswarp",
       {"-id", "frames.lst", "-iu", "uncs.lst", "-fi", "grf.tbl", "-g", "geom.tbl", "-c", "cov",
        "-int", "4", "-a", "nan"},
       {nan_keyword},
       "0x0007: BAD_KEYWORD_WRITE",
       "0x001f: OUTPUT",
       {},
       older({"interp_frame_01.fits", "geom.tbl", "interp_frames.lst"})},
      {"tesswarp method 2, drizzle factor NaN",
       "tesswarp",
       {"-id", "frames.lst", "-fi", "grf.tbl", "-g", "geom.tbl", "-int", "2", "-df", "nan"},
       {nan_keyword},
       "0x0007: BAD_KEYWORD_WRITE",
       "0x001f: OUTPUT",
       {},
       older({"interp_frame_01.fits", "geom.tbl"})},
      {"tessshape: the second frame is missing",
       "tessshape",
       {"-i", "broken.lst", "-f", "grf.tbl", "-o", "g"},
       {"geom_trans:Error in opening FITS File for missing.fits\n"},
       "0x0011: FOPEN_FAILED",
       "0x0014: READ_DATA",
       {"g_grf.tbl", "g_Tile.tbl"},
       [](const TempDir& dir) {
         write_list_file(dir.file("broken.lst"), {"frame_01.fits", "missing.fits"});
         write_text_file(dir.file("g_Int_Img.tbl"), "older placements\n");
       }},
      {"planetosky: a position that is no number",
       "planetosky",
       {"-r", "ref.tbl", "-i", "bad.tbl", "-o", "out.tbl"},
       {" read_geom_input table error: Read Data\n"},
       "0x0004: TABLE_READ",
       "0x0006: WRITE_TABLE",
       {},
       [](const TempDir& dir) {
         skyweave::synth::TarnTableSpec bad;
         bad.columns = {{"X", 0, "double"}, {"Y", 0, "double"}};
         bad.rows = {{"100.5", "75.5"}, {"abc", "75.5"}};
         skyweave::synth::write_tarn_table(dir, "bad.tbl", bad);
         write_text_file(dir.file("out.tbl"), "older output\n");
       }},
  };
  for (const FaultRow& row : rows) expect_fault(row);
}

}  // namespace
