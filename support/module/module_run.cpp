#include "support/module/module_run.h"
#include "support/common/local_date.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <stdexcept>

#include "support/output/output_file.h"

void module_print_banner(const ModuleSpec& spec) {
  std::printf("Pipeline Module %s Version %2.1f\n", spec.banner_name, spec.version);
  std::printf("Processing time %s\n", skyweave::local_date_text().c_str());
  std::printf("\n");
  std::fflush(stdout);
}

namespace {

constexpr int kExecFunction = 0x01;  // "EXEC" in every module's function table

// The last line of defence against memory exhaustion: a step that meets
// an allocation it cannot make, or a size no container can hold (outside
// the size checks beside its own allocations), ends with MALLOC_FAILED in
// the EXEC function, and the chain goes on to the error report and the
// exit as for any failure.
void run_step(const ModuleStep& step, ModuleStatus* status) {
  if (!step) return;
  try {
    step(status);
  } catch (const std::bad_alloc&) {
    std::printf("Error in allocating memory\n");
    status->code = module_code(kExecFunction, kMsgMallocFailed);
  } catch (const std::length_error&) {  // a size beyond what can be addressed
    std::printf("Error in allocating memory\n");
    status->code = module_code(kExecFunction, kMsgMallocFailed);
  }
}

void run_always(const ModuleStep& step, ModuleStatus* status) { run_step(step, status); }

}  // namespace

int module_run_chain(const ModuleSteps& steps, ModuleStatus* status) {
  // An interrupted run removes the outputs it has not finished.
  skyweave::install_output_cleanup();
  run_always(steps.init, status);
  run_always(steps.parse_namelist, status);
  run_always(steps.parse_args, status);
  for (const ModuleStep& step : steps.work) {
    if (module_inherits_failure(status)) break;
    run_step(step, status);
  }
  run_always(steps.error_handler, status);
  run_always(steps.exit_step, status);
  return status->code;
}

void module_decode(const CodeTable& table, int code, char* text, std::size_t size) {
  const char* name = table.unknown;
  for (std::size_t i = 0; i < table.count; ++i) {
    if (table.rows[i].code == code) {
      name = table.rows[i].name;
      break;
    }
  }
  std::snprintf(text, size, "%s", name);
}

int module_message_part(const ModuleSpec& spec, int code) {
  int message = code & 0xFFFF;
  if (spec.handler_strips_fits_flag && (message & kFitsStatusFlag) != 0) {
    message -= kFitsStatusFlag;
  }
  return message;
}

int module_function_part(int code) { return (code >> 16) & 0xFFFF; }

void module_error_handler(const ModuleSpec& spec, const ModuleStatus* status) {
  if (status->code != 0) {
    char text[256];
    int message = module_message_part(spec, status->code);
    int function = module_function_part(status->code);
    module_decode(spec.messages, message, text, sizeof text);
    std::printf("%s Error Message      0x%04x: %s.\n", spec.prefix, message, text);
    module_decode(spec.functions, function, text, sizeof text);
    std::printf("%s Error in Function  0x%04x: %s.\n", spec.prefix, function, text);
  }
  std::printf("Time = %5.3f seconds\n", module_processor_seconds());
  if (status->verbose) std::printf("%s_error_handler: Exception Handler finished.\n", spec.prefix);
}

void module_finish_exit(const ModuleSpec& spec, ModuleStatus* status) {
  if (status->code != 0 && spec.exit_policy == ExitPolicy::kSixtyFour) status->code = 64;
  if (status->verbose) std::printf("%s_exit: Memory Deallocated.\n", spec.prefix);
}

int module_print_exit_code(const ModuleStatus* status) {
  std::printf("exit code %d\n", status->code);
  std::fflush(stdout);
  return status->code;
}
