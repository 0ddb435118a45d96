// Inputs that name nothing to work on: a geometry table of no frames (no
// bytes, or its header lines alone), an empty frame or coverage list, a
// folder given as a list. A run over them would write empty tiles or maps
// and report success; each is refused before anything is written, so the
// folder of the run is left exactly as it was.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "synth/text_files.h"
#include "tests/bad_input/refusal_fixture.h"
#include "tests/support/folder_files.h"
#include "tests/support/run_program.h"

namespace {

using bad_input::TempDir;
using skyweave::testing::folder_files;

struct Row {
  const char* program;
  std::vector<std::string> args;
  int exit_status;
  std::vector<std::string> messages;  // the refusal naming its file, the decoded code
};

// The geometry input of the co-addition and median runs: the reader's
// refusal of a table or list of no frames.
std::vector<Row> geometry_rows(const std::string& input) {
  const std::string refusal = " read_geom_input table error: no frames in " + input + "\n";
  const std::vector<std::string> tiling = {"-tx", "20", "-ty", "20"};
  auto args = [&](std::vector<std::string> a) {
    a.insert(a.begin(), {"-f", "grf.tbl", "-g", input});
    a.insert(a.end(), tiling.begin(), tiling.end());
    return a;
  };
  auto decoded = [&](const char* prefix) {
    return std::vector<std::string>{
        refusal, std::string(prefix) + " Error Message      0x0012: COULDNOTREAD.",
        std::string(prefix) + " Error in Function  0x0005: READ_GEOM."};
  };
  return {
      {"tesssum", args({"-to", "tiles.tbl", "-ti", "tiles.map", "-o", "sum"}), 64,
       decoded("tesssum")},
      {"tessdepth", args({"-to", "tiles.tbl", "-o", "covg"}), 64, decoded("tessdepth")},
      {"tesssumflag", args({"-to", "tiles.tbl", "-ti", "tiles.map", "-o", "cube", "-b", "7"}), 64,
       decoded("tesssumflag")},
      {"tesscull", args({"-mc", "-to", "tiles.tbl", "-ti", "tiles.map", "-o", "run"}), 64,
       decoded("tesscull")},
  };
}

std::string ancillary() { return std::string(std::getenv("SKYWEAVE_BIN_DIR")) + "/../ancillary"; }

std::vector<Row> list_rows() {
  const std::vector<std::string> tilelink = {"-a",      ancillary(), "-id",     "src.tbl", "-grf",
                                             "grf.tbl", "-odetmap",  "out.map", "-i"};
  auto with = [](std::vector<std::string> a, const std::string& last) {
    a.push_back(last);
    return a;
  };
  return {
      {"tilelink",
       with(tilelink, "empty.lst"),
       71,
       {"ERROR: TILELINK: no frame named in input file  in empty.lst",
        "READ_FAILED from Function 0x000b: FILE_ACCESS"}},
      {"tilelink",
       with(tilelink, "folder"),
       70,
       {"couldn't open input file  folder", "OPEN_FAILED from Function 0x000b: FILE_ACCESS"}},
      {"tessveto",
       {"-id", "frames.lst", "-io", "frames.lst", "-t", "0.5", "-cm", "empty.lst", "-o", "rmask"},
       64,
       {" get_list : no coverage tile named in file: empty.lst\n",
        "tessveto Error Message      0x0012: COULDNOTREAD.",
        "tessveto Error in Function  0x0006: GET_FLIST."}},
  };
}

void expect_refused_untouched(const TempDir& dir, const Row& row) {
  std::string line = row.program;
  for (const std::string& a : row.args) line += " " + a;
  SCOPED_TRACE(line);
  const auto before = folder_files(dir.path());
  const auto r = skyweave::testing::run_program(row.program, row.args, dir.path(), 20);
  ASSERT_EQ(r.term_signal, 0) << r.output;
  EXPECT_EQ(r.exit_status, row.exit_status) << r.output;
  for (const std::string& m : row.messages) {
    EXPECT_NE(r.output.find(m), std::string::npos) << "missing: " << m << "\n" << r.output;
  }
  // No output, no temporary, every input byte for byte.
  skyweave::testing::expect_folder_kept(before, folder_files(dir.path()));
}

void write_inputs(const TempDir& dir) {
  bad_input::write_frame_inputs(dir, bad_input::small_frame());
  bad_input::write_pixel_table(dir);
  skyweave::synth::write_text_file(dir.file("empty.lst"), "");
  skyweave::synth::write_text_file(dir.file("empty.tbl"), "");
  skyweave::synth::write_text_file(dir.file("header_only.tbl"),
                                   "|image_id|ImageX|ImageY|OffsetX|OffsetY|filename|\n"
                                   "|int     |int   |int   |int    |int    |char    |\n");
  std::filesystem::create_directory(dir.file("folder"));
}

TEST(BadInputEmpty, GeometryInputOfNoFramesIsRefused) {
  TempDir dir;
  write_inputs(dir);
  for (const char* input : {"empty.lst", "header_only.tbl"}) {
    for (const Row& row : geometry_rows(input)) expect_refused_untouched(dir, row);
  }
}

// A table of no bytes has none of the geometry columns either: the reader
// names every missing column first.
TEST(BadInputEmpty, GeometryTableOfNoBytesLacksItsColumns) {
  TempDir dir;
  write_inputs(dir);
  for (Row row : geometry_rows("empty.tbl")) {
    const std::string prefix = row.program;
    row.messages = {"Missing Column  'image_id' in  input GEOM file\n",
                    "Missing Column 'filename' in input GEOM file\n",
                    prefix + " Error in Function  0x0005: READ_GEOM."};
    expect_refused_untouched(dir, row);
  }
}

TEST(BadInputEmpty, EmptyFrameAndCoverageListsAreRefused) {
  TempDir dir;
  write_inputs(dir);
  for (const Row& row : list_rows()) expect_refused_untouched(dir, row);
}

}  // namespace
