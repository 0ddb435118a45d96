// seamlevel's list step: the regridded-frame list gives the number of
// images; the frame and uncertainty lists must name as many. Every list is
// a text file of names; a line longer than a name slot stops the step.
#include <cstdio>

#include "background/seamlevel/seamlevel.h"
#include "support/module/module_lists.h"

namespace {

bool named(const char* slot) { return slot[0] != '\0'; }

// Reads list `path`; with `expected` >= 0 the count must match it.
bool read_names(const char* title, const char* path, int expected, std::vector<std::string>* names,
                ModuleStatus* s) {
  if (s->verbose) std::printf(" get_list: file containing %s fits names %s\n", title, path);
  if (!module_read_list(seamlvl_spec(), path, ListNames::kInputs, names, s)) return false;
  if (s->verbose) {
    for (std::size_t i = 0; i < names->size(); ++i) {
      std::printf("i %d Image image[%s]\n", static_cast<int>(i), (*names)[i].c_str());
    }
  }
  if (expected < 0 || module_check_list_count(seamlvl_spec(), names->size(), expected, s)) {
    return true;
  }
  std::printf("Num of files in the file %s does not match with with number of images\n", path);
  return false;
}

}  // namespace

void seamlvl_get_flist(SeamlvlParams* params, SeamlvlFiles* files, SeamlvlLists* lists,
                       ModuleStatus* status) {
  if (module_inherits_failure(status)) return;
  if (named(files->regridded)) {
    if (!read_names("images", files->regridded, -1, &lists->regridded, status)) return;
    lists->count = static_cast<int>(lists->regridded.size());
  }
  // The frames are what the run corrects: images without a frame list
  // could not be written, so the list is refused as one that does not open.
  if (lists->count > 0 && !named(files->frames)) {
    std::printf(" get_list : cannot open file: %s\n", files->frames);
    status->code = module_code(seamlvl_spec().list_function, kMsgFopenFailed);
    return;
  }
  if (named(files->frames) &&
      !read_names("data images", files->frames, lists->count, &lists->frames, status)) {
    return;
  }
  if (named(files->uncs)) {
    params->use_unc = 1;
    read_names("iflat field images", files->uncs, lists->count, &lists->uncs, status);
  }
}
