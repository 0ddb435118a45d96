// Fixtures of the tests that run the built programs on hostile input: a
// small frame with its GRF table, list and pixel table in one folder, and
// the check of a refused run (exit status, messages, no final output, an
// end within seconds).
#pragma once

#include <string>
#include <vector>

#include "synth/fits_frames.h"
#include "synth/temp_dir.h"

namespace bad_input {

using skyweave::synth::FrameDescription;
using skyweave::synth::TempDir;

// A run that the program must refuse.
struct Refusal {
  std::string name;
  std::string program;
  std::vector<std::string> args;      // run in the case's folder
  std::vector<std::string> messages;  // each printed somewhere in the output
  std::vector<std::string> absent;    // outputs (names in the folder) that must not exist
  int exit_status = 64;
};

// A run of one program on the fixture's files, and what it must end with.
struct ProgramRow {
  const char* program;
  std::vector<std::string> args;
  int exit_status = 0;
  std::string message;  // printed somewhere in the output
};

// The build's ancillary folder (message-code files), for programs that
// decode their status from it.
std::string ancillary_dir();

// Runs the case in `dir` with a limit of a few seconds and checks that it
// ended by itself with the status, printed every message and the exit-code
// line, and left none of its outputs.
void expect_refused(const TempDir& dir, const Refusal& refusal);

// The frame of these tests: 16 x 16 pixels of 1 arcsec at (150, 2), TAN
// with an order-2 SIP distortion (A, B, AP, BP), CD matrix, BITPIX -32.
FrameDescription small_frame();

// Writes into `dir`: frame.fits (`frame`), frames.lst naming it, and
// grf.tbl, a grid of 40 x 40 pixels of 1 arcsec centred on the frame.
void write_frame_inputs(const TempDir& dir, const FrameDescription& frame);

// A pixel-space source table (srcid, X, Y) of one source, as src.tbl.
void write_pixel_table(const TempDir& dir);

// The error-handler lines of a module: "<prefix> Error Message      0x%04x"
// (the message part of `code`), as a text to look for.
std::string error_message_line(const std::string& prefix, int code);

}  // namespace bad_input
