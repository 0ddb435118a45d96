// tesswarp's outputs when a run is cut short: ended by a signal half-way,
// or stopped by a full disk (a file-size limit stands in for one). What is
// left under a final name is complete: regridded files that pass
// fitsverify, and tables and lists only with every frame in them.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "synth/fits_frames.h"
#include "synth/synthsky.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/folder_files.h"
#include "tests/support/program_limits.h"
#include "tests/support/run_program.h"
#include "tests/support/tables/tarn_readback.h"

using skyweave::synth::TempDir;
using skyweave::testing::expect_folder_kept;
using skyweave::testing::folder_files;
using skyweave::testing::FolderFiles;
using skyweave::testing::LimitedResult;
using skyweave::testing::ProgramLimits;
using skyweave::testing::run_program_limited;

namespace {

constexpr int kFrames = 8;

// kFrames SIP frames of 96 x 96 pixels with uncertainty images, their
// lists and a grid that holds them all.
void make_run_inputs(const TempDir& dir) {
  SynthSpec spec;
  spec.frames = kFrames;
  spec.size = 96;
  spec.stars = 12;
  const std::vector<skyweave::synth::FrameDescription> frames = synth_frames(spec);
  std::vector<std::string> names, uncs;
  for (int i = 0; i < kFrames; ++i) {
    names.push_back(synth_frame_name(i));
    uncs.push_back(synth_unc_name(i));
    skyweave::synth::write_frame(dir.file(names.back()), frames[i]);
    skyweave::synth::write_uncertainty_image(dir.file(uncs.back()), frames[i]);
  }
  skyweave::synth::write_list_file(dir.file("frames.lst"), names);
  skyweave::synth::write_list_file(dir.file("uncs.lst"), uncs);
  SynthGrid grid;
  grid.naxis1 = 560;
  grid.naxis2 = 420;
  grid.crpix1 = 280.5;
  grid.crpix2 = 210.5;
  skyweave::synth::write_text_file(dir.file("grf.tbl"), synth_grf_table(grid));
}

// The inputs, made once and copied into each run's folder.
void write_run_inputs(const TempDir& dir) {
  static const TempDir made;
  static const bool ready = (make_run_inputs(made), true);
  (void)ready;
  for (const auto& entry : std::filesystem::directory_iterator(made.path())) {
    std::filesystem::copy(entry.path(), dir.file(entry.path().filename().string()));
  }
}

const std::vector<std::string> kRunArgs = {"-id",     "frames.lst", "-iu",      "uncs.lst", "-fi",
                                           "grf.tbl", "-g",         "geom.tbl", "-c",       "cov"};

bool passes_fitsverify(const std::string& path) {
  return skyweave::testing::run_program("/usr/bin/fitsverify", {"-q", path}).exit_status == 0;
}

std::vector<std::string> lines_of(const std::string& path) {
  std::vector<std::string> lines;
  const std::string text = skyweave::synth::read_text_file(path);
  for (std::size_t at = 0, lf; at < text.size(); at = lf + 1) {
    lf = text.find('\n', at);
    if (lf == std::string::npos) lf = text.size();
    lines.push_back(text.substr(at, lf - at));
  }
  return lines;
}

// What an interrupted (or, had the signal come late, finished) run left:
// the files of the first `done` frames, each file committed when complete;
// every new FITS name verifies; the lists and the geometry table exist when
// the run finished (and may when the signal came after their commit), and
// then list every frame, each one verified.
void expect_only_complete_outputs(const TempDir& dir, const FolderFiles& before, int done,
                                  bool finished) {
  for (int i = 0; i < done; ++i) {
    const std::string root = "interp_" + synth_frame_name(i);
    for (const std::string& name :
         {root, root.substr(0, root.size() - 5) + "_cov.fits", "interp_unc_" + synth_unc_name(i)}) {
      EXPECT_TRUE(std::filesystem::exists(dir.file(name))) << name;
    }
  }
  const std::vector<std::string> added =
      skyweave::testing::new_names(before, folder_files(dir.path()));
  for (const std::string& name : added) {
    SCOPED_TRACE(name);
    EXPECT_NE(name[0], '.') << "a temporary is left";
    if (name.size() > 5 && name.substr(name.size() - 5) == ".fits") {
      EXPECT_TRUE(passes_fitsverify(dir.file(name)));
    }
  }
  // The tables are committed after the last frame: a signal landing between
  // that and the process's end leaves them, complete.
  const std::vector<std::string> tables = {"geom.tbl", "interp_frames.lst", "interp_uncs.lst"};
  bool any_table = false;
  for (const std::string& table : tables) {
    const bool exists = std::find(added.begin(), added.end(), table) != added.end();
    if (finished) {
      EXPECT_TRUE(exists) << table;
    }
    any_table = any_table || exists;
  }
  if (!any_table) return;
  const skyweave::testing::TarnIntRows geom =
      skyweave::testing::read_int_rows(dir.file("geom.tbl"), 5);
  EXPECT_EQ(geom.rows.size(), static_cast<std::size_t>(kFrames));
  const std::vector<std::string> images = lines_of(dir.file("interp_frames.lst"));
  EXPECT_EQ(images.size(), static_cast<std::size_t>(kFrames));
  for (const std::string& image : images) EXPECT_TRUE(passes_fitsverify(dir.file(image)));
}

// SIGTERM or SIGINT once the run has begun a given frame (the first, a
// middle one, the last): the signal ends the process, and nothing under a
// final name is incomplete.
TEST(TesswarpInterrupt, SignalLeavesOnlyCompleteFiles) {
  struct Row {
    int signal;
    int after_frame;  // sent when "Processing image" has been printed this often
  };
  const std::vector<Row> rows = {{SIGTERM, 1}, {SIGINT, kFrames / 2}, {SIGTERM, kFrames}};
  for (const Row& row : rows) {
    SCOPED_TRACE("signal " + std::to_string(row.signal) + " at frame " +
                 std::to_string(row.after_frame));
    TempDir dir;
    write_run_inputs(dir);
    const FolderFiles before = folder_files(dir.path());
    ProgramLimits limits;
    limits.signal = row.signal;
    limits.signal_after = "Processing image  [";
    limits.signal_at_count = row.after_frame;
    const LimitedResult r = run_program_limited("tesswarp", kRunArgs, dir.path(), limits);
    ASSERT_FALSE(r.timed_out) << r.output;
    ASSERT_TRUE(r.signal_sent) << r.output;
    // A loaded machine may let the run finish before the signal lands.
    const bool finished = r.exit_status == 0;
    if (!finished) {
      EXPECT_EQ(r.term_signal, row.signal) << r.output;
    }
    expect_only_complete_outputs(dir, before, row.after_frame - 1, finished);
  }
}

// A write beyond the file-size limit fails as on a full disk: the message
// names the file and the library's reason, and the run leaves nothing.
TEST(TesswarpDiskFull, SizeLimitLeavesNothing) {
  struct Row {
    const char* what;
    long long limit;
    std::vector<std::string> extra_args;
    std::vector<std::string> shown;
    std::string message, function;
  };
  const std::vector<Row> rows = {
      {"a regridded image",
       20000,
       {},
       {"Output: Error in writing data for  interp_frame_01.fits\n"
        "interp_frame_01.fits: error writing to FITS file (File too large)\n"},
       "0x0007: BAD_KEYWORD_WRITE",
       "0x001f: OUTPUT"},
      {"the rescaled grid",
       200,
       {"-fo", "out_grf.tbl"},
       {" read_grf_output table error: open ofile = out_grf.tbl\n"
        "out_grf.tbl: File too large\n"},
       "0x0011: FOPEN_FAILED",
       "0x0004: GRF_UPDATE"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    write_run_inputs(dir);
    const FolderFiles before = folder_files(dir.path());
    std::vector<std::string> args = kRunArgs;
    args.insert(args.end(), row.extra_args.begin(), row.extra_args.end());
    ProgramLimits limits;
    limits.file_size = row.limit;
    const LimitedResult r = run_program_limited("tesswarp", args, dir.path(), limits);
    EXPECT_FALSE(r.timed_out) << r.output;
    EXPECT_EQ(r.exit_status, 64) << r.output;
    for (const std::string& text : row.shown) {
      EXPECT_NE(r.output.find(text), std::string::npos) << text << "\n--- in ---\n" << r.output;
    }
    EXPECT_NE(r.output.find("tesswarp Error Message      " + row.message + ".\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("tesswarp Error in Function  " + row.function + ".\n"),
              std::string::npos)
        << r.output;
    expect_folder_kept(before, folder_files(dir.path()));
  }
}

}  // namespace
