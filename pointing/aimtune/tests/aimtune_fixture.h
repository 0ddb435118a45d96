// A working folder for whole aimtune runs: a message-code file the test
// writes, small frames, their lists and source tables.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "synth/temp_dir.h"
#include "tests/support/run_program.h"

namespace aimtune_test {

// A message-code file with names of the test's own.
inline const char* kCodeFile =
    "/* test names */\n"
    "#define T_MAIN 0x000000\n#define T_READ 0x140000\n#define T_NAMELIST 0x1C0000\n"
    "#define T_HEADER 0x200000\n#define T_ARGS 0x250000\n#define T_TABLES 0x270000\n"
    "#define T_OK 0x0\n#define T_MISSING 0x40\n#define T_NOT_OPENED 0x46\n"
    "#define T_RANGE 0x4E\n#define T_FITS_104 0x68\n#define T_AXIS 0x52\n"
    "#define T_SHORT 0x55\n";

// The refined-pointing keywords in the order the header update writes them.
extern const std::vector<std::string> kRefinedKeys;

// The keyword names of the cards that `after` (a FITS file's bytes) holds
// beyond `before` (the same file before a header update): "" in *why when
// every card of before's primary header stands unchanged at its place,
// the added cards follow them, and the data unit is byte-identical.
std::vector<std::string> added_header_keys(const std::string& before, const std::string& after,
                                           std::string* why);

class RunDir {
 public:
  // Writes codes/aimtune_errcodes.h (`code_file`; none when empty), the
  // frames a.fits and b.fits (with `frames` > 2: f000.fits ..., every other
  // one at b's place), their source tables, images.lst and tables.lst.
  // Frames of one row (ny 1) hold their stars on that row.
  explicit RunDir(const std::string& code_file = kCodeFile, int frames = 2, long nx = 64,
                  long ny = 64);
  // The frames' names, in list order.
  const std::vector<std::string>& frame_names() const { return frames_; }
  std::string file(const std::string& name) const { return dir_.file(name); }
  const std::string& path() const { return dir_.path(); }
  // Runs aimtune (or `program`, a path) in the folder; "{D}" in an
  // argument stands for the folder.
  skyweave::testing::ProgramResult run(std::vector<std::string> args,
                                       const std::string& program = "aimtune") const;
  // The run log, "" when there is none.
  std::string log(const std::string& name = "run.log") const;
  bool exists(const std::string& name) const;
  // The shared stars' sky positions [deg], as an absolute source list of
  // lines "RA Dec UncRA UncDec Flux_Density", moved by `dra` degrees.
  void write_absolute_list(const std::string& name, double dra = 0.0) const;

 private:
  skyweave::synth::TempDir dir_;
  std::vector<std::pair<double, double>> stars_;
  std::vector<std::string> frames_;
};

}  // namespace aimtune_test
