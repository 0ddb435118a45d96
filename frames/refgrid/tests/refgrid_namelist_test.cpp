// The "&REFGRIDIN" namelist: keys fill only unset parameters, the first
// item and the command line win, refused values fall back to the defaults.
#include <gtest/gtest.h>

#include <string>

#include "frames/refgrid/refgrid_namelist.h"
#include "frames/refgrid/refgrid_run.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

namespace {

using skyweave::synth::NamelistItems;
using skyweave::synth::pipeline_namelist;
using skyweave::synth::TempDir;
using skyweave::synth::write_text_file;

// Writes small namelists to a temporary file, runs the reader on them, and checks both the
// parameters it fills and the text it prints. Each case goes through read_text, which returns the
// reader's result with the captured output, while the values arrive in the RefgridParams passed
// in. The result is 1 for a reading without complaint, -1 when items were ignored with a warning,
// and 0 when no section is read. Values set before the call play the part of the command line.
// Defaults are a separate step after the reading.
struct NamelistRun {
  int result;
  std::string output;
};

// The file name is reused, so a later call in the same directory replaces the text. The parameters
// are not reset: a caller wanting a clean start passes a new object. The capture is closed before
// returning, because gtest allows one stdout capture at a time.
NamelistRun read_text(const TempDir& dir, const std::string& text, RefgridParams* p) {
  write_text_file(dir.file("r.nl"), text);
  ::testing::internal::CaptureStdout();
  const int result = read_namelist(dir.file("r.nl"), p);
  return {result, ::testing::internal::GetCapturedStdout()};
}

TEST(RefgridNamelist, SetsEveryParameter) {
  TempDir dir;
  RefgridParams p;
  const NamelistItems items = {{"Comment", "'a test'"},
                               {"Input_TBL_Filename", "'frames.tbl'"},
                               {"Output_GRF_Filename", "grf.tbl"},
                               {"Delta_Theta_Min", "0.01"},
                               {"Delta_Max_CRPIX", "0.5"},
                               {"Max_Num_Iterations", "7"},
                               {"Edge_Padding", "0"},
                               {"Projection_Type", "SIN"},
                               {"Coordinate_System", "'Galactic'"},
                               {"Equinox", "1950"},
                               {"CROTA2", "-12.5"},
                               {"Unknown_Key", "3"}};
  const NamelistRun r = read_text(dir, pipeline_namelist("REFGRIDIN", items), &p);
  // Unknown_Key does not lower the result: an unfamiliar key is passed over and the status stays
  // 1.
  EXPECT_EQ(r.result, 1) << r.output;
  EXPECT_EQ(p.input_table, "frames.tbl");
  EXPECT_EQ(p.output_grf, "grf.tbl");  // unquoted: its line end is not kept
  EXPECT_DOUBLE_EQ(p.delta_theta_min, 0.01);
  EXPECT_DOUBLE_EQ(p.delta_max_crpix, 0.5);
  EXPECT_EQ(p.max_iterations, 7);
  // Zero is a legal padding, since its bound is >= 0.0, whereas the two thresholds and the
  // iteration count must exceed 0.
  EXPECT_DOUBLE_EQ(p.edge_padding, 0.0);
  EXPECT_EQ(p.projection, "SIN");
  EXPECT_EQ(p.coord_system, "Galactic");
  EXPECT_EQ(p.equinox, 1950);
  EXPECT_EQ(p.crota2.given, 1);
  EXPECT_EQ(p.crota2.mean, 0);
  EXPECT_DOUBLE_EQ(p.crota2.value, -12.5);
}

TEST(RefgridNamelist, FirstItemAndCommandLineWinWithWarnings) {
  TempDir dir;
  RefgridParams p;
  p.output_grf = "from_command_line.tbl";
  p.edge_padding = 2.0;
  const NamelistItems items = {{"Input_TBL_Filename", "'first.tbl'"},
                               {"Input_TBL_Filename", "'second.tbl'"},
                               {"Output_GRF_Filename", "'nl.tbl'"},
                               {"Edge_Padding", "5"},
                               {"Equinox", "2000"},
                               {"Equinox", "1950"}};
  const NamelistRun r = read_text(dir, pipeline_namelist("REFGRIDIN", items), &p);
  EXPECT_EQ(r.result, -1);
  EXPECT_EQ(p.input_table, "first.tbl");
  EXPECT_EQ(p.output_grf, "from_command_line.tbl");
  EXPECT_DOUBLE_EQ(p.edge_padding, 2.0);
  // The accepted item still takes effect although the status is -1; the later 1950 is dropped.
  EXPECT_EQ(p.equinox, 2000);
  EXPECT_NE(r.output.find("\n* * * W A R N I N G:  Input file name specified multiple times in\n"
                          "                      namelist file (ignored).\n"),
            std::string::npos)
      << r.output;
  EXPECT_NE(
      r.output.find("\n* * * W A R N I N G:  Output file name specified both on command line\n"
                    "                      and in namelist file (ignored).\n"),
      std::string::npos)
      << r.output;
  EXPECT_NE(
      r.output.find("\n* * * W A R N I N G:  Edge_Padding value specified multiple times in\n"
                    "                      namelist file and/or on command line (ignored).\n"),
      std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("Fiducial equinox value specified multiple times\n"), std::string::npos);
}

TEST(RefgridNamelist, RefusedValuesStayUnsetSoTheDefaultsApply) {
  TempDir dir;
  RefgridParams p;
  // Each value sits outside its bound: 0 and -1 where > 0 is asked, -3 where >= 0 is asked, 5
  // where 1 or 0 is asked.
  const NamelistItems items = {{"Delta_Theta_Min", "0"},
                               {"Delta_Max_CRPIX", "-1"},
                               {"Max_Num_Iterations", "0"},
                               {"Edge_Padding", "-3"},
                               {"NL_print", "5"}};
  const NamelistRun r = read_text(dir, pipeline_namelist("REFGRIDIN", items), &p);
  EXPECT_EQ(r.result, -1);
  EXPECT_NE(
      r.output.find("\n* * * W A R N I N G:  Unexpected Delta_Theta_Min threshold value "
                    "specified:\n                      0.000000 (should be > 0.0; ignored).\n"),
      std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("Unexpected Max_Num_Iterations threshold value specified:\n"
                          "                      0 (should be > 0; ignored).\n"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("Unexpected Edge_Padding value specified:\n"
                          "                      -3.000000 (should be >= 0.0; ignored).\n"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("Undefined NL_print value: 5 (should be 1 or 0; ignored).\n"),
            std::string::npos);
  // A refused value must not have been stored, or it would count as set and survive this step:
  // Max_Num_Iterations = 0 has to end as 100, not 0.
  refgrid_apply_defaults(&p);
  EXPECT_DOUBLE_EQ(p.delta_theta_min, 1.0);
  EXPECT_DOUBLE_EQ(p.delta_max_crpix, 1.0);
  EXPECT_EQ(p.max_iterations, 100);
  EXPECT_DOUBLE_EQ(p.edge_padding, 0.0);
  EXPECT_EQ(p.nl_print, 0);
}

TEST(RefgridNamelist, FixedRotationForms) {
  struct Case {
    const char* value;
    int mean;
    double degrees;
  };
  // Both the bare A and the quoted word select the mean and leave the value at 0. Text that is
  // neither a number nor such a word, like abc, still counts as given, with 0 degrees.
  for (const Case& c : {Case{"A", 1, 0.0}, Case{"'Average'", 1, 0.0}, Case{"-12.5", 0, -12.5},
                        Case{"abc", 0, 0.0}}) {
    TempDir dir;
    // New parameters for each form, because a CROTA2 already given would make the next one an
    // ignored duplicate.
    RefgridParams p;
    read_text(dir, pipeline_namelist("REFGRIDIN", {{"CROTA2", c.value}}), &p);
    EXPECT_EQ(p.crota2.given, 1) << c.value;
    EXPECT_EQ(p.crota2.mean, c.mean) << c.value;
    EXPECT_DOUBLE_EQ(p.crota2.value, c.degrees) << c.value;
  }
}

TEST(RefgridNamelist, SectionSearchAndEnd) {
  TempDir dir;
  {
    RefgridParams p;  // another section first, items after the end ignored
    // Had the foreign section been read, its 9 would be the first Edge_Padding and would beat the
    // 4.
    const std::string text = "&TESSWARPIN\n Edge_Padding = 9,\n&end\n" +
                             pipeline_namelist("REFGRIDIN", {{"Edge_Padding", "4"}}) +
                             " Max_Num_Iterations = 3,\n";
    EXPECT_EQ(read_text(dir, text, &p).result, 1);
    EXPECT_DOUBLE_EQ(p.edge_padding, 4.0);
    EXPECT_EQ(p.max_iterations, kRefgridUnsetInt);
  }
  // The section name must match in case and in full: lower case fails, and so does a file that
  // stops at &REFGRID, short of the IN.
  for (const char* text :
       {"&refgridin\n Edge_Padding = 4,\n&end\n", "no section at all\n", "&REFGRID"}) {
    RefgridParams p;
    const NamelistRun r = read_text(dir, text, &p);
    EXPECT_EQ(r.result, 0) << text;
    EXPECT_NE(r.output.find("Failed to find desired section of namelist"), std::string::npos);
  }
  {
    RefgridParams p;
    const NamelistRun r = read_text(dir, "", &p);
    EXPECT_EQ(r.result, 0);
    EXPECT_NE(r.output.find("Reading of namelist file"), std::string::npos) << r.output;
  }
}

TEST(RefgridNamelist, EchoOfTheWholeFile) {
  TempDir dir;
  RefgridParams p;
  const std::string text = pipeline_namelist("REFGRIDIN", {{"NL_print", "1"}});
  const NamelistRun r = read_text(dir, text, &p);
  EXPECT_EQ(r.result, 1);
  // The echo must hold the text unchanged and in one piece, including what stands before the
  // NL_print item that asks for it.
  EXPECT_NE(r.output.find("\n" + text + "\n"), std::string::npos);
}

}  // namespace
