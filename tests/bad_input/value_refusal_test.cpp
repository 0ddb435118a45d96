// Values no input can have: frame rows of no pixels, blank or null cells
// that would read as 0, and latitudes beyond a pole. Each is refused with
// the program's read or parameter code and a message naming the row or
// keyword, before anything is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "synth/slit_exposures.h"
#include "synth/synthsky.h"
#include "synth/tarn_tables.h"
#include "synth/text_files.h"
#include "tests/bad_input/refusal_fixture.h"

namespace {

using bad_input::error_message_line;
using bad_input::expect_refused;
using bad_input::Refusal;
using bad_input::TempDir;
using skyweave::synth::TarnRow;

// A multi-frame table of two frames whose second row has `column` = `value`.
skyweave::synth::TarnTableSpec multi_frame_table(const std::string& column,
                                                 const std::string& value) {
  // Starts from two valid rows and replaces one cell of the second, so the reader has to get past
  // a good row before it meets the bad one. A column name that matches none of the 12 leaves the
  // table valid.
  skyweave::synth::TarnTableSpec spec;
  spec.keyword_lines = {"\\int N_Images = 2"};
  // Names, types and row cells are matched by index, and the loop below counts to 12; a new column
  // has to be added to each of them and to that count.
  const char* names[] = {"image_id", "crval1", "crval2", "crpix1", "crpix2",    "crota2",
                         "cdelt1",   "cdelt2", "naxis1", "naxis2", "proj_type", "coorsys"};
  const char* types[] = {"i", "d", "d", "d", "d", "d", "d", "d", "i", "i", "c", "c"};
  std::vector<std::string> rows[2] = {
      {"1", "150.0", "2.0", "128.5", "128.5", "0.0", "-0.000277777", "0.000277777", "256", "256",
       "TAN", "J2000"},
      {"2", "150.01", "2.01", "128.5", "128.5", "0.0", "-0.000277777", "0.000277777", "256", "256",
       "TAN", "J2000"}};
  for (int c = 0; c < 12; ++c) {
    // Only crpix1 (index 3) declares "null" as its null text, so that is the column where a null
    // cell can be tried. The width of 14 holds the longest value, "-0.000277777" with 12
    // characters.
    spec.columns.push_back({names[c], 14, types[c], "", c == 3 ? "null" : ""});
    if (column == names[c]) rows[1][static_cast<std::size_t>(c)] = value;
  }
  // The null row has to be among the header rows, or the null text given above would not be
  // declared in the file.
  spec.header_rows = 3;  // type, unit, null
  spec.rows = {TarnRow(rows[0]), TarnRow(rows[1])};
  return spec;
}

TEST(BadInputValues, RefgridRefusesRowsNoFrameCanHave) {
  const std::string failed = "* * * E R R O R:  Reading of input data file failed - ABORTING.";
  struct Case {
    const char* column;
    const char* value;
    std::string message;
  };
  // The messages count rows from 0, so "row = 1" is the second row, the one that was changed.
  // Numbers are expected as the program prints them, not as typed: the cell "95.0" comes back as
  // 95. A blank crpix1 and a null one must both fail in extraction instead of reading as 0.
  const Case cases[] = {
      {"naxis1", "-256",
       "Unexpected 'naxis1' value found in input file:\n"
       "                  -256 (should be > 0); row = 1\n"},
      {"naxis2", "0",
       "Unexpected 'naxis2' value found in input file:\n"
       "                  0 (should be > 0); row = 1\n"},
      {"crpix1", "",
       "Extraction of table data failed\n"
       "                  parameter = crpix1; row = 1\n"},
      {"crpix1", "null",
       "Extraction of table data failed\n"
       "                  parameter = crpix1; row = 1\n"},
      {"crval2", "95.0",
       "Unexpected 'crval2' value found in input file:\n"
       "                  95 (should be within -90 to 90); row = 1\n"},
  };
  for (const Case& c : cases) {
    // Each case writes its own frames.tbl, and a new folder keeps the cases apart.
    TempDir dir;
    skyweave::synth::write_tarn_table(dir, "frames.tbl", multi_frame_table(c.column, c.value));
    // The quotes in the label let a blank cell show up as crpix1 = ''.
    expect_refused(dir, {std::string(c.column) + " = '" + c.value + "'",
                         "refgrid",
                         {"-i", "frames.tbl", "-o", "out.tbl"},
                         {c.message, failed},
                         {"out.tbl"}});
  }
}

TEST(BadInputValues, SpecgridRefusesASlitBeyondThePole) {
  TempDir dir;
  // The first exposure is valid and the second has a declination of 100, so the check must reach
  // beyond the first one.
  const std::vector<skyweave::synth::SlitExposure> set = {{10.0, 0.0, 0.05}, {10.003, 100.0, 0.05}};
  skyweave::synth::write_exposure_set(dir, "on", set);
  // The message is looked for in two parts because the text between them, after "of", is left
  // open. Neither the on table nor the off table may exist afterwards.
  expect_refused(dir, {"DEC_SLT 100",
                       "specgrid",
                       {"-ion", "on.lis", "-o", "sg"},
                       {"read_data: DEC_SLT = 100 of ", " is outside -90 to 90 \n",
                        error_message_line("specgrid", 0x140019)},
                       {"sg_on.tbl", "sg_off.tbl"}});
}

TEST(BadInputValues, ConversionModulesRefuseImpossibleReferenceFrames) {
  TempDir dir;
  bad_input::write_pixel_table(dir);
  bad_input::FrameDescription frame = bad_input::small_frame();
  // Without the distortion terms the latitude of 95 is the one thing set wrong in this frame.
  frame.sip.reset();
  frame.dec = 95.0;
  skyweave::synth::write_frame(dir.file("pole.fits"), frame);
  SynthGrid grid;
  // An empty first axis beside a valid second one; the message is expected to print both sizes.
  grid.naxis1 = 0;
  grid.naxis2 = 40;
  skyweave::synth::write_text_file(dir.file("empty_grid.tbl"), synth_grf_table(grid));
  // NAXIS1 has to be valid again before the second table is written, or the size could be refused
  // before the latitude of -95 is looked at.
  grid.naxis1 = 40;
  grid.dec = -95.0;
  skyweave::synth::write_text_file(dir.file("pole_grid.tbl"), synth_grf_table(grid));
  // Begins at the colon, so that the same text serves both planetosky and skyflatten.
  const std::string no_record =
      ": Error: no world-coordinate record can be made of the reference frame\n";
  // Each case expects two messages, the specific reason and then the general failure. The
  // reference frame comes once as a FITS image and twice as a grid table, so both kinds of input
  // are covered, and a latitude is tried beyond each pole.
  const std::vector<Refusal> cases = {
      {"planetosky, frame at CRVAL2 95",
       "planetosky",
       {"-r", "pole.fits", "-i", "src.tbl", "-o", "out.tbl"},
       {"Error: CRVAL2 = 95 of the reference frame is a latitude outside -90 to 90\n", no_record},
       {"out.tbl"}},
      {"planetosky, grid of NAXIS1 0",
       "planetosky",
       {"-r", "empty_grid.tbl", "-i", "src.tbl", "-o", "out.tbl"},
       {"Error: NAXIS1 = 0, NAXIS2 = 40 of the reference frame: a size must be 1 or more\n",
        no_record},
       {"out.tbl"}},
      {"skyflatten, grid at CRVAL2 -95",
       "skyflatten",
       {"-r", "pole_grid.tbl", "-i", "src.tbl", "-o", "out.tbl"},
       {"Error: CRVAL2 = -95 of the reference frame is a latitude outside -90 to 90\n", no_record},
       {"out.tbl"}},
  };
  for (const Refusal& c : cases) expect_refused(dir, c);
}

}  // namespace
