// What tilelink's tests share: a dither of TAN-SIP frames over a GRF table
// (and one frame far off on the sky), detection tables, the expected frame
// lists computed from first principles, runs of the program and the rows
// of the maps it writes.
#pragma once

#include <string>
#include <vector>

#include "support/common/wcstools.h"
#include "synth/fits_frames.h"
#include "synth/temp_dir.h"
#include "tests/support/run_program.h"

namespace tilelink_test {

using skyweave::synth::FrameDescription;
using skyweave::synth::TempDir;

// The GRF of the fixtures: TAN, 1 arcsec pixels, north up.
struct Grf {
  double ra = 150.0, dec = 2.0;
  double crpix1 = 600.5, crpix2 = 600.5;
  double cdelt = 1.0 / 3600.0;
  int naxis1 = 1200, naxis2 = 1200;
};

// One row of a detection list; x and y as the table holds them (floats).
struct Detection {
  int srcid = 0;
  int tileid = 1;
  float x = 0.0f, y = 0.0f;
};

// Six 256 x 256 TAN-SIP frames (order 3, 1.4 px at the corners, reverse
// order 5) dithered about the GRF centre, then one TAN frame 120 degrees
// away: frame i of the list is frames[i - 1].
std::vector<FrameDescription> membership_frames(const Grf& grf);

// Writes the frames as f<i>.fits, their list images.lst and the GRF
// table grf.tbl into `dir`.
void write_membership_sky(const TempDir& dir, const Grf& grf,
                          const std::vector<FrameDescription>& frames);

// Writes near.fits (a 256 x 256 TAN frame on the GRF centre) and
// away.fits (the same 0.3 degrees north), and the list `list` whose line i
// names near.fits where pattern[i - 1] is 'n', else away.fits.
void write_near_away(const TempDir& dir, const Grf& grf, const std::string& list,
                     const std::string& pattern, bool final_newline = true);

// The GRF table text (the keyword lines of a GRF table, no rows).
void write_grf_table(const std::string& path, const Grf& grf);

// The GRF's record as WCSTools makes it from the table's keywords.
skyweave::WcsPtr grf_wcs(const Grf& grf);

// The GRF FITS position of the frame's internal (0-based) position.
void frame_to_grf(const FrameDescription& frame, WorldCoor* grf, double fx, double fy, double* x,
                  double* y);

// The 1-based numbers of the frames whose pixel holding the GRF position
// (x, y) lies at least `edge` pixels inside: GRF pixel to sky with
// WCSTools, sky to each frame with libwcs and the Newton inversion of its
// A/B, then the floor rule.
// `records` are the frames' libwcs records (frame_records).
std::vector<int> expected_frames(const std::vector<FrameDescription>& frames,
                                 const std::vector<skyweave::WcsPtr>& records, WorldCoor* grf,
                                 double x, double y, int edge);

// Each frame's libwcs record without distortion, made once for many points.
std::vector<skyweave::WcsPtr> frame_records(const std::vector<FrameDescription>& frames);

// The map row tilelink writes for a detection in those frames.
std::string map_row(int detection, int tile, const std::vector<int>& frames);

// A detection list (srcid and tileid int, x and y real), optionally without
// the tileid column, at dir/name.
void write_detections(const TempDir& dir, const std::string& name,
                      const std::vector<Detection>& rows, bool with_tileid = true);

// Runs tilelink in `dir` with `args` (the ancillary folder added).
skyweave::testing::ProgramResult run_tilelink(const TempDir& dir, std::vector<std::string> args);

// The lines of a map after its column line, each with its newline.
std::vector<std::string> map_rows(const std::string& text);

// The whole text of a file ("" when it is missing).
std::string file_text(const std::string& path);

}  // namespace tilelink_test
