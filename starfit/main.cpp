// starfit: fits point sources with a PRF in all frames that contain them.
#include "pixcore/object.h"
#include "pixcore/status.h"
#include "starfit/starfit_run.h"

// The tool-wide statics of the class library, built before main starts
// and destroyed after it ends.
namespace pixcore {
Status object::Stat;
char* object::Buffer = nullptr;
int object::Argc = 0;
char** object::Argv = nullptr;
}  // namespace pixcore

int main(int argc, char** argv) { return starfit::starfit_main(argc, argv); }
