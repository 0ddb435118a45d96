// The twins' run chain, defaults, list step and exit.
#include <cstdio>

#include "background/offsets/offsets.h"
#include "support/common/same_file.h"
#include "support/module/module_lists.h"
#include "support/module/module_steps.h"
#include "support/table/tarn.h"

// The records are cleared first and the table's defaults set last, since clearing afterwards would
// wipe the defaults. The table record is not reset here.
void offsetpeel_init_const(const OffsetTwin& twin, OffsetFiles* files, OffsetLists* lists,
                           OffsetOptions* options, ModuleStatus* status) {
  *files = OffsetFiles{};
  *lists = OffsetLists{};
  *options = OffsetOptions{};
  *status = ModuleStatus{0, 0};
  module_set_defaults(offsets_spec(twin).params, module_records(options, files, status));
}

namespace {

// In place, a file the list reaches twice would get two offsets while its
// OVRLPDC names one: the list is refused before anything is written.
bool each_image_once(const OffsetFiles& files, const OffsetLists& lists, ModuleStatus* status) {
  std::size_t first = 0, second = 0;
  if (!skyweave::first_shared_file(lists.names, &first, &second)) return true;
  std::printf("get_flist: lines %d and %d of %s name one image (%s)\n", static_cast<int>(first + 1),
              static_cast<int>(second + 1), files.images, lists.names[second].c_str());
  // The list step reports this under the compute function, the same code pair the offset table's
  // mismatches use, so both kinds of unmatched input look alike to a caller.
  status->code = module_code(kOfFnCompute, kOfMsgUnmatchedList);
  return false;
}

}  // namespace

void offsetpeel_get_flist(const OffsetTwin& twin, OffsetOptions* options, OffsetFiles* files,
                          OffsetLists* lists, ModuleStatus* status) {
  // A failure from an earlier step leaves the list unread and the status as it was.
  if (module_inherits_failure(status)) return;
  if (status->verbose)
    std::printf(" get_list: file containing images fits names %s\n", files->images);
  if (!module_read_list(offsets_spec(twin), files->images, ListNames::kInputs, &lists->names,
                        status)) {
    return;
  }
  // With a prefix the results go to other names and the listed files are not replaced, so this
  // check is for in-place runs. It needs the names just read, and must come before the compute
  // step.
  if (!options->prefix_flag && !each_image_once(*files, *lists, status)) return;
  lists->count = static_cast<int>(lists->names.size());
  if (status->verbose) {
    for (std::size_t i = 0; i < lists->names.size(); ++i) {
      std::printf("i %d Image image[%s]\n", static_cast<int>(i), lists->names[i].c_str());
    }
  }
}

// Closes a table that any step left open, including one whose header or rows were refused. A
// negative handle means none is open, so a new OffsetTableRecord must start with one: runs that
// fail before the table is opened also come through here.
void offsetpeel_exit(const OffsetTwin& twin, OffsetLists* lists, OffsetTableRecord* table,
                     ModuleStatus* status) {
  if (table->handle >= 0) tbl_close(table->handle);
  *table = OffsetTableRecord{};
  *lists = OffsetLists{};
  module_finish_exit(offsets_spec(twin), status);
}

// Both programs run through here and differ by the twin alone. The records live in this frame and
// the steps capture them by reference, so the steps must not outlive the call.
int offsets_main(const OffsetTwin& twin, int argc, char** argv) {
  const ModuleSpec& spec = offsets_spec(twin);
  module_print_banner(spec);
  OffsetFiles files;
  OffsetLists lists;
  OffsetOptions options;
  OffsetImage image;
  OffsetTableRecord table;
  ModuleStatus status;
  ModuleSteps steps;
  steps.init = [&](ModuleStatus* s) { offsetpeel_init_const(twin, &files, &lists, &options, s); };
  steps.parse_namelist = [&](ModuleStatus* s) {
    offsetpeel_parse_namelist(twin, argc, argv, &options, &files, s);
  };
  steps.parse_args = [&](ModuleStatus* s) {
    offsetpeel_parse_args(twin, argc, argv, &options, &files, s);
  };
  // The list comes before the compute step, which takes the names and count from the lists record
  // filled here.
  steps.work = {
      [&](ModuleStatus* s) { offsetpeel_get_flist(twin, &options, &files, &lists, s); },
      [&](ModuleStatus* s) {
        offsetpeel_compute_results(twin, &options, &files, &lists, &image, &table, s);
      },
  };
  steps.error_handler = [&](ModuleStatus* s) { module_error_handler(spec, s); };
  steps.exit_step = [&](ModuleStatus* s) { offsetpeel_exit(twin, &lists, &table, s); };
  module_run_chain(steps, &status);
  return module_print_exit_code(&status);
}
