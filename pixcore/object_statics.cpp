// The statics shared by every object of a tool. They live in a file of their
// own: a tool that defines them itself keeps this object file out of its link.
#include "pixcore/object.h"
#include "pixcore/status.h"

namespace pixcore {

Status object::Stat;
char* object::Buffer = nullptr;
int object::Argc = 0;
char** object::Argv = nullptr;

}  // namespace pixcore
