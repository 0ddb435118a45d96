// framesave's driver: set-up, the mode and value, then the placeholder.
#include "frametools/framesave/framesave.h"
#include "pixcore/namelist.h"
#include "pixcore/status.h"

namespace framesave {

int framesave_main(int argc, char** argv) {
  Process process(kMode, kPixelValue);
  pixcore::NameList namelist;
  namelist.SetUp(argc, argv, "SJVPROC", "FRAMESAVE", "FRAMESAVE", "SJV", 1.1, kLog, kAncillary);
  process.Parse();
  if (process.mode.equal(INTERP)) {
    CreateInterp(process);
  } else if (process.mode.equal(RMASK)) {
    CreateRmask(process);
  }
  pixcore::object::Stat.Exit();
  return 0;
}

}  // namespace framesave
