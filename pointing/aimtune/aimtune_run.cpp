// Path expansion, the output gate and the exit step.
#include <cstdio>
#include <string>
#include <vector>

#include "pointing/aimtune/aimtune_codes.h"
#include "pointing/aimtune/aimtune_solution.h"
#include "pointing/aimtune/aimtune_steps.h"
#include "support/output/output_file.h"
#include "support/runlog/expand_envvar.h"

namespace {

// Expands one slot in place; false (with the message) when the result does
// not fit a slot.
bool expand_slot(std::string* name, bool verbose_each) {
  const std::string expanded =
      skyweave::runlog::expand_envvar_string(*name, skyweave::runlog::PieceRule::kFirstWord);
  if (expanded.size() > kAimtuneNameMax) {
    std::printf("aimtune_expand_envvar: name longer than 255 characters: %s\n", expanded.c_str());
    return false;
  }
  *name = expanded;
  if (verbose_each) std::printf("aimtune_expand_envvar: %s\n", name->c_str());
  return true;
}

// The refined table, the tangent-shift table and the log are checked
// before any header is updated: one name for two of them would keep only
// the later, after the frames had already changed.
bool outputs_distinct(const AimtuneFiles& files, AimtuneStatus* status) {
  const std::vector<std::string> names = {aimtune_output_name(files.refined_table),
                                          aimtune_output_name(files.tangent_table),
                                          files.log == "stdout" ? std::string() : files.log};
  std::string repeated;
  if (skyweave::distinct_output_names(names, &repeated)) return true;
  std::printf("aimtune_output_table: %s\n", repeated.c_str());
  status->code = (aimtune_code::kOutputTables << 16) | 0x46;
  return false;
}

}  // namespace

void aimtune_expand_envvar(AimtuneFiles* files, AimtuneStatus* status) {
  if (aimtune_inherits_failure(status)) return;
  const bool v = status->verbose != 0;
  bool ok = true;
  for (std::string* name :
       {&files->namelist, &files->refined_table, &files->tangent_table, &files->reference_image}) {
    if (!name->empty()) ok = expand_slot(name, v) && ok;
  }
  ok = expand_slot(&files->image_list, false) && ok;
  ok = expand_slot(&files->table_list, false) && ok;
  if (!files->grf_table.empty()) ok = expand_slot(&files->grf_table, false) && ok;
  if (!files->absolute_list.empty()) ok = expand_slot(&files->absolute_list, false) && ok;
  ok = expand_slot(&files->log, false) && ok;
  if (!ok) {
    status->code = aimtune_code::kOutOfRange;
    return;
  }
  if (!outputs_distinct(*files, status)) return;
  if (!v) return;
  for (const std::string* name :
       {&files->image_list, &files->table_list, &files->grf_table, &files->absolute_list}) {
    if (!name->empty()) std::printf("aimtune_expand_envvar: %s\n", name->c_str());
  }
  std::printf("aimtune_expand_envvar: %s\n\n", files->log.c_str());
}

void aimtune_output(const AimtuneParams&, const AimtuneFiles& files, AimtuneImages* images,
                    AimtuneSolution* solution, AimtuneStatus* status, const AimtuneMatch& match) {
  if ((status->code & 0xFFFF) >= 0x40) return;
  // The GRF frame the solution appends in absolute mode is no input image.
  if (aimtune_absolute_mode(files) && images->image_count > 0) --images->image_count;
  aimtune_output_keywords(*solution, files, *images, status, match);
  if (!files.refined_table.empty()) aimtune_output_table(files, *images, *solution, match, status);
}

void aimtune_exit(AimtuneStatus* status) {
  if ((status->code & 0xFFFF) >= 0x40) return;
  if (status->qa_stream != nullptr) {
    std::fclose(status->qa_stream);
    status->qa_stream = nullptr;
  }
  if (!status->qa) std::remove(kAimtuneQaFile);
  if (status->verbose) std::printf("aimtune_exit: Memory Deallocated.\n");
}
