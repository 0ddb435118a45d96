// The run frame's decode tables. One base pair of tables (function and
// message names) serves every pipeline module whose codes follow the run
// frame: each module's own table is the base with its differences applied
// (code_rows_with_changes, module_codes.h).
//
// The re-projection and background modules (tessback, tesscarve, tesscast,
// tesswarpflag, seamlevel, offsetpeel, offsetpile) take their banner name,
// version, step prefix and tables from here and declare none of their own.
#pragma once

#include "support/module/module_kit.h"

// The base tables: the run frame's function names and its message names
// (the re-projection modules' functions, tessback's messages). Unknown
// texts: "Unknown function." and "Unknown error".
const CodeTable& run_frame_functions();
const CodeTable& run_frame_messages();

// The tables of the modules that lay frames on a tile grid (offsetpeel,
// offsetpile; specgrid and tessshape differ from them in a few rows): the
// base with the differences these modules share.
const CodeTable& run_frame_grid_functions();
const CodeTable& run_frame_grid_messages();

enum class FrameModule {
  kTessback,
  kTesscarve,
  kTesscast,
  kTesswarpflag,
  kSeamlevel,
  kOffsetpeel,
  kOffsetpile,
};

// Message code of a failed pixel write: WRITE_DATA. seamlevel's table has
// it at 0x1F; the other six at 0x02, a code free in all of them.
constexpr int kFrameMsgWriteData = 0x02;
constexpr int kSeamlevelMsgWriteData = 0x1F;

struct FrameModuleNames {
  const char* prefix;       // step and message prefix: "seamlvl"
  const char* banner_name;  // "SEAMLEVEL"
  double version;
  CodeTable functions;
  CodeTable messages;
};

// frame_module_names: the names and tables of module `m`.
const FrameModuleNames& frame_module_names(FrameModule m);

// frame_module_write_data: the message code of a failed pixel write in `m`.
int frame_module_write_data(FrameModule m);

// frame_module_spec: a ModuleSpec with m's prefix, banner name, version and
// tables; the module adds its section, rows and policies.
ModuleSpec frame_module_spec(FrameModule m);
