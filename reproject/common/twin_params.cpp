// The twins' required-input rule.
#include "reproject/common/twin_params.h"

bool twin_command_line_complete(const ModuleArgs& args) {
  return args.seen("-n") || (args.seen("-i") && args.seen("-fi"));
}
