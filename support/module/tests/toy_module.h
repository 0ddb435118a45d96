// toymod: a pipeline module built only for the kit's tests, declared as
// the kit's header says a new module is: its records and parameter rows,
// its code tables, one ModuleSpec with its named steps, and its steps.
// It reads a list name, a scale and a count, and its one work step prints
// them.
#pragma once

#include <cstddef>

#include "support/module/module_kit.h"

constexpr int kToymodName = 64;

struct ToymodFiles {
  char namelist[kToymodName];
  char image_list[kToymodName];
};

struct ToymodOptions {
  double scale;
  int count;  // passes; at least 1
};

const ModuleSpec& toymod_spec();

// The whole run; the process exit status (0 or 64).
int toymod_main(int argc, char** argv);

void toymod_init_const(ToymodFiles* files, ToymodOptions* opts, ModuleStatus* status);
void toymod_parse_namelist(int argc, char** argv, ToymodFiles* files, ToymodOptions* opts,
                           ModuleStatus* status);
void toymod_parse_args(int argc, char** argv, ToymodFiles* files, ToymodOptions* opts,
                       ModuleStatus* status);
// Prints "toymod: <list>, <count> passes of <scale>\n"; a count below 1 is
// 0x110019.
void toymod_compute_results(const ToymodFiles* files, const ToymodOptions* opts,
                            ModuleStatus* status);
void toymod_error_handler(ModuleStatus* status);
void toymod_exit(ModuleStatus* status);
void toymod_usage();
void toymod_decode_fcnname(int code, char* text, std::size_t size);
void toymod_decode_message(int code, char* text, std::size_t size);
