// The run frame shared by the re-projection and background modules
// (tessback, tesscarve, tesscast, tesswarpflag, seamlevel, offsetpeel,
// offsetpile): each one's banner name, version, step prefix and its
// function and message decode tables. Every one of these modules takes its
// names and tables from here and declares none of its own.
#pragma once

#include "support/module/module_kit.h"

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
