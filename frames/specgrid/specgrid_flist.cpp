// The two exposure lists: on-source first, then off-source, each a list
// file of one name a line (no single-image form, no count comparison).
#include <cstdio>

#include "frames/specgrid/specgrid.h"
#include "support/module/module_lists.h"

namespace {

constexpr int kMsgNoImages = 0x10;

void read_list(const char* path, std::vector<std::string>* names, ModuleStatus* status) {
  if (module_inherits_failure(status) || path[0] == '\0') return;
  if (status->verbose) std::printf(" get_list: file containing images fits names %s\n", path);
  if (!module_read_list(specgrid_spec(), path, ListNames::kInputs, names, status)) return;
  if (names->empty()) {
    std::printf("No images found in input list file %s\n", path);
    status->code = module_code(specgrid_spec().list_function, kMsgNoImages);
    return;
  }
  if (status->verbose) {
    for (std::size_t i = 0; i < names->size(); ++i) {
      std::printf("i %d Image image[%s]\n", static_cast<int>(i), (*names)[i].c_str());
    }
  }
}

}  // namespace

void specgrid_get_flist(const SpecgridFiles* files, SpecgridLists* lists, ModuleStatus* status) {
  if (module_inherits_failure(status)) return;
  read_list(files->on_list, &lists->on, status);
  read_list(files->off_list, &lists->off, status);
}
