// kittool: sets up, reads its image list name and ends.
#include <cstdio>

#include "pixcore/namelist.h"
#include "pixcore/object.h"
#include "pixcore/status.h"
#include "pixcore/tests/kit_tool.h"

// Sets up the parameters, then parses and prints the required image list name, and closes the log
// last.
int main(int argc, char** argv) {
  pixcore::NameList namelist;
  namelist.SetUp(argc, argv, "KITPROC", "KITTOOL", "Command-line kit demonstration", "KIT", 1.0,
                 kittool::kLog, kittool::kAncillary);
  pixcore::object images(kittool::kImageList, pixcore::kRequired);
  images.Parse();
  std::printf("KITTOOL: image list %s\n", images.filename->value);
  // On success this returns, so the return statement below is reached.
  pixcore::object::Stat.Exit();
  return 0;
}
