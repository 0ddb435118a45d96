// The runs that end in an error: each gives its message and status code,
// writes no map and leaves an older map of that name as it was.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pointsource/tilelink/tests/tilelink_fixture.h"
#include "synth/tarn_tables.h"
#include "synth/text_files.h"

namespace {

namespace fs = std::filesystem;
using namespace tilelink_test;

// Writes a table of one row with the given columns: srcid and tileid hold the int 1, the others
// the real 600.5, which is the centre of the default Grf on either axis. The row itself is usable,
// so a run that refuses the table does so because of its columns.
void write_columns(const TempDir& dir, const std::string& name,
                   const std::vector<std::string>& columns) {
  skyweave::synth::TarnTableSpec spec;
  std::vector<std::string> cells;
  for (const std::string& c : columns) {
    spec.columns.push_back({c, 10, c == "srcid" || c == "tileid" ? "int" : "real"});
    cells.push_back(c == "srcid" || c == "tileid" ? "1" : "600.5");
  }
  spec.rows.push_back(cells);
  skyweave::synth::write_tarn_table(dir, name, spec);
}

// The frames, lists, tables and namelists every case chooses from.
void write_inputs(const TempDir& dir, const Grf& grf) {
  // The pattern gives images.lst the lines near, away, near, which is why a good run lists frames
  // 1 and 3. The call also writes grf.tbl, named by the default arguments, and near.fits, which
  // two of the lists below name again.
  write_near_away(dir, grf, "images.lst", "nan");
  write_detections(dir, "detections.tbl", {{1, 1, 600.5f, 600.5f}});
  write_columns(dir, "no_srcid.tbl", {"tileid", "x", "y"});
  write_columns(dir, "no_x.tbl", {"srcid", "y"});
  // Global_Y must not pass for y here, since this table is read without -ui.
  write_columns(dir, "no_y.tbl", {"srcid", "x", "Global_Y"});
  write_columns(dir, "user_no_x.tbl", {"Global_Y", "X_Image"});
  skyweave::synth::write_frame(dir.file("grf.FITS"), FrameDescription{});
  write_grf_table(dir.file("no_naxis2.tbl"), grf);
  // Cuts the NAXIS2 line out of a good table, newline included, so that the other keywords stay
  // whole. The search text has to match what write_grf_table prints: if it is not found, erase
  // gets npos as its position and throws std::out_of_range.
  std::string table = file_text(dir.file("no_naxis2.tbl"));
  const size_t naxis2 = table.find("\\int NAXIS2");
  table.erase(naxis2, table.find('\n', naxis2) + 1 - naxis2);
  skyweave::synth::write_text_file(dir.file("no_naxis2.tbl"), table);
  skyweave::synth::write_text_file(dir.file("text.fits"), "not a FITS file\n");
  skyweave::synth::write_list_file(dir.file("unreadable.lst"), {"near.fits", "text.fits"});
  FrameDescription zea;
  zea.nx = zea.ny = 256;
  zea.ra = grf.ra;
  zea.dec = grf.dec;
  zea.projection = skyweave::synth::FrameProjection::kZea;
  skyweave::synth::write_frame(dir.file("zea.fits"), zea);
  skyweave::synth::write_list_file(dir.file("zea.lst"), {"near.fits", "zea.fits"});
  // The copy goes back to TAN, so the lack of CTYPE is what sets this frame apart and the
  // projection check cannot be the cause.
  FrameDescription no_wcs = zea;
  no_wcs.projection = skyweave::synth::FrameProjection::kTan;
  no_wcs.omit_keywords = {"CTYPE1", "CTYPE2"};
  skyweave::synth::write_frame(dir.file("no_wcs.fits"), no_wcs);
  skyweave::synth::write_list_file(dir.file("no_wcs.lst"), {"no_wcs.fits"});
  FrameDescription singular = no_wcs;
  // Brings CTYPE1 and CTYPE2 back, which leaves the matrix as the cause: four equal terms give the
  // determinant 1e-4 * 1e-4 - 1e-4 * 1e-4 = 0, so it has no inverse.
  singular.omit_keywords.clear();
  singular.cd = std::array<double, 4>{1e-4, 1e-4, 1e-4, 1e-4};
  skyweave::synth::write_frame(dir.file("singular.fits"), singular);
  skyweave::synth::write_list_file(dir.file("singular.lst"), {"singular.fits"});
  skyweave::synth::write_text_file(
      dir.file("negative.nl"), skyweave::synth::class_namelist("TILELINK", {{"User_Input", "-1"}}));
  skyweave::synth::write_text_file(dir.file("edge.nl"),
                                   skyweave::synth::class_namelist("TILELINK", {{"N_Edge", "-1"}}));
}

std::vector<std::string> with(std::vector<std::string> changes) {
  std::vector<std::string> args = {"-i",       "images.lst", "-id",  "detections.tbl",
                                   "-odetmap", "map.txt",    "-grf", "grf.tbl"};
  for (size_t k = 0; k + 1 < changes.size(); k += 2) {
    bool replaced = false;
    // Steps by two to compare flags with flags, so a file name cannot be taken for a flag. The
    // erase below removes a whole pair to keep that spacing.
    for (size_t a = 0; a + 1 < args.size(); a += 2) {
      if (args[a] != changes[k]) continue;
      replaced = true;
      if (changes[k + 1] == "<none>") {
        args.erase(args.begin() + static_cast<long>(a), args.begin() + static_cast<long>(a) + 2);
      } else {
        args[a + 1] = changes[k + 1];
      }
      break;
    }
    if (!replaced) args.insert(args.end(), {changes[k], changes[k + 1]});
  }
  return args;
}

TEST(TilelinkErrors, EachEndsTheRunWithoutAMap) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* message;
    // The function number in the high 16 bits and the status in the low 16: 0x270040 is status
    // 0x0040 from function 0x0027.
    long code;
  };
  const char* columns = "srcid, x and y column are mandatory in the input table";
  const std::vector<Case> cases = {
      {"no srcid", with({"-id", "no_srcid.tbl"}), columns, 0x270040},
      {"no x", with({"-id", "no_x.tbl"}), columns, 0x270040},
      {"no y", with({"-id", "no_y.tbl"}), columns, 0x270040},
      {"a user list without x and Global_X", with({"-id", "user_no_x.tbl", "-ui", "-ui"}),
       " x and y columns are mandatory in the input table", 0x270040},
      {"N_Edge 1001", with({"-edge", "1001"}), "N_Edge is way too big", 0x430049},
      {"N_Edge -1", with({"-n", "edge.nl"}), "N_Edge should not be negative", 0x430049},
      {"N_Edge 1e308", with({"-edge", "1e308"}),
       "the value of N_Edge lies outside the range of an int '1e308'", 0x260049},
      {"N_Edge abc", with({"-edge", "abc"}), "couldn't read an int from the value of N_Edge 'abc'",
       0x260049},
      {"no GRF", with({"-grf", "<none>"}), "missing wcs_filename for radec", 0x450040},
      {"a GRF table without NAXIS2", with({"-grf", "no_naxis2.tbl"}),
       "couldn't read  NAXIS2 in no_naxis2.tbl", 0x480047},
      {"a GRF named .FITS", with({"-grf", "grf.FITS"}), "unrecognized file type for GRF file",
       0x450047},
      {"an unreadable frame header", with({"-i", "unreadable.lst"}),
       "error reading fitsheader text.fits", 0x450047},
      {"a frame without a WCS", with({"-i", "no_wcs.lst"}), "error initializing wcsin no_wcs.fits",
       0x450047},
      {"a frame whose set-up fails", with({"-i", "singular.lst"}),
       "error initializing wcsin singular.fits", 0x450047},
      {"a ZEA frame", with({"-i", "zea.lst"}), "only TNX, TAN and SIN are implemented", 0x45005C},
      {"a negative User_Input", with({"-n", "negative.nl"}), "User_Input should not be negative",
       0x260049},
  };
  const Grf grf;
  TempDir dir;
  write_inputs(dir, grf);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written anew for each case, so that a map changed by one run cannot affect the check of the
    // next.
    skyweave::synth::write_text_file(dir.file("map.txt"), "an older map\n");
    const auto r = run_tilelink(dir, c.args);
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    char line[64];
    std::snprintf(line, sizeof line, "Status Message: 0x%04lx", c.code & 0xFFFF);
    EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
    std::snprintf(line, sizeof line, "from Function 0x%04lx", c.code >> 16);
    EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
    // The run log names the failing function and message.
    EXPECT_EQ(r.output.find("Error in decoding error message"), std::string::npos) << r.output;
    // The exit status carries just the low byte of the code: 0x430049 ends with 0x49, which is 73.
    EXPECT_EQ(r.exit_status, static_cast<int>(c.code & 0xFF));
    EXPECT_EQ(file_text(dir.file("map.txt")), "an older map\n");
    // Looks for a leftover work file beside the map. The name map.txt itself does not match,
    // because the pattern begins with a dot.
    for (const auto& e : fs::directory_iterator(dir.path())) {
      EXPECT_EQ(e.path().filename().string().find(".map.txt"), std::string::npos);
    }
  }
}

// The margin's upper bound itself is accepted; a frame far from the GRF
// position is not listed, and ends nothing.
TEST(TilelinkErrors, BoundaryValuesRun) {
  const Grf grf;
  TempDir dir;
  write_inputs(dir, grf);
  // No pixel of a 256 pixel frame lies 1000 pixels inside both edges, so the run succeeds with a
  // count of 0 where the default margin finds two frames.
  auto r = run_tilelink(dir, with({"-edge", "1000"}));
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const std::string map = file_text(dir.file("map.txt"));
  EXPECT_NE(map.find("\n N_Edge = 1000\n"), std::string::npos) << map;
  EXPECT_EQ(map_rows(map), std::vector<std::string>{"1,1,0\n"});
  r = run_tilelink(dir, with({"-refpoint", "0"}));
  ASSERT_EQ(r.exit_status, 0) << r.output;
  EXPECT_EQ(map_rows(file_text(dir.file("map.txt"))), std::vector<std::string>{"1,1,2,1,3\n"});
}

}  // namespace
