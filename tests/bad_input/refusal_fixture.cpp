/*
 * Builds the small input folder that the refusal tests share, runs one program in it and compares
 * the end of the run with a Refusal. A test first fills the folder with write_frame_inputs, and
 * with write_pixel_table where a program reads sources, and then passes it to expect_refused. The
 * folder is not cleared between runs, so one folder can serve several cases as long as none of
 * them leaves an output behind.
 */
#include "tests/bad_input/refusal_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "synth/synthsky.h"
#include "synth/tarn_tables.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"

namespace bad_input {

namespace {

// Long enough for any refusal on a loaded machine; a hang (or a walk over
// 2^32 pixels) runs into it.
constexpr unsigned kTimeLimitSeconds = 20;

}  // namespace

void expect_refused(const TempDir& dir, const Refusal& refusal) {
  SCOPED_TRACE(refusal.name);
  const skyweave::testing::ProgramResult r =
      skyweave::testing::run_program(refusal.program, refusal.args, dir.path(), kTimeLimitSeconds);
  // Returns from this function alone; a caller that loops over cases goes on with the next one.
  ASSERT_EQ(r.term_signal, 0) << "ended by signal " << r.term_signal << " (SIGKILL " << SIGKILL
                              << ": still running after " << kTimeLimitSeconds << " s)\n"
                              << r.output;
  EXPECT_EQ(r.exit_status, refusal.exit_status) << r.output;
  for (const std::string& m : refusal.messages) {
    EXPECT_NE(r.output.find(m), std::string::npos) << "missing: " << m << "\n" << r.output;
  }
  // The closing "exit code" line is not asked of refgrid.
  if (refusal.program != "refgrid") {
    EXPECT_NE(r.output.find("exit code " + std::to_string(refusal.exit_status) + "\n"),
              std::string::npos)
        << r.output;
  }
  for (const std::string& name : refusal.absent) {
    EXPECT_FALSE(std::filesystem::exists(dir.file(name))) << name;
  }
}

std::string ancillary_dir() {
  const char* bin = std::getenv("SKYWEAVE_BIN_DIR");
  // Without the variable the path is relative to the working directory: build/bin/../ancillary.
  return std::string(bin == nullptr ? "build/bin" : bin) + "/../ancillary";
}

FrameDescription small_frame() {
  FrameDescription f;
  f.nx = f.ny = 16;
  f.background = 10.0;
  skyweave::synth::set_frame_sip(f, 2, 0.2, 2);
  return f;
}

void write_frame_inputs(const TempDir& dir, const FrameDescription& frame) {
  skyweave::synth::write_frame(dir.file("frame.fits"), frame);
  skyweave::synth::write_list_file(dir.file("frames.lst"), {dir.file("frame.fits")});
  SynthGrid grid;
  grid.ra = frame.ra;
  grid.dec = frame.dec;
  grid.naxis1 = grid.naxis2 = 40;
  // FITS counts pixel centres from 1, so the middle of 40 pixels is (1 + 40) / 2 = 20.5.
  grid.crpix1 = grid.crpix2 = 20.5;
  skyweave::synth::write_text_file(dir.file("grf.tbl"), synth_grf_table(grid));
}

void write_pixel_table(const TempDir& dir) {
  skyweave::synth::TarnTableSpec spec;
  spec.columns = {{"srcid", 6, "int"}, {"X", 10, "double"}, {"Y", 10, "double"}};
  // The middle of the 16 x 16 frame: (1 + 16) / 2 = 8.5 on both axes.
  spec.rows = {skyweave::synth::TarnRow{"1", "8.5", "8.5"}};
  skyweave::synth::write_tarn_table(dir, "src.tbl", spec);
}

std::string error_message_line(const std::string& prefix, int code) {
  char text[96];
  // Only the low 16 bits appear in the line: 0x110071 gives 0x0071.
  std::snprintf(text, sizeof text, "%s Error Message      0x%04x", prefix.c_str(), code & 0xFFFF);
  return text;
}

}  // namespace bad_input
