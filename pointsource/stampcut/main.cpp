// stampcut: cuts postage stamps around points from a stack of images.
#include "pixcore/object.h"
#include "pixcore/status.h"
#include "pointsource/stampcut/stampcut.h"

// The tool-wide statics of the class library, built before main starts
// and destroyed after it ends.
namespace pixcore {
Status object::Stat;
char* object::Buffer = nullptr;
int object::Argc = 0;
char** object::Argv = nullptr;
}  // namespace pixcore

int main(int argc, char** argv) { return stampcut::stampcut_main(argc, argv); }
