// tesssum's two optional lists: the frames' uncertainty and coverage images
// (the frames themselves come from the geometry input).
#include <cstdio>

#include "coadd/tesssum/tesssum.h"
#include "support/module/module_lists.h"

namespace {

// An empty path means the list was not given: the vector stays as it was, and later steps take an
// empty one as no images of that kind.
void read_names(const char* path, const char* title, const char* label,
                std::vector<std::string>* names, ModuleStatus* s) {
  if (module_inherits_failure(s) || path[0] == '\0') return;
  if (s->verbose) std::printf(" get_list: file containing %s fits names %s\n", title, path);
  if (!module_read_list(tesssum_spec(), path, ListNames::kInputs, names, s)) return;
  if (!s->verbose) return;
  for (std::size_t i = 0; i < names->size(); ++i) {
    std::printf("i %d %s[%s]\n", static_cast<int>(i), label, (*names)[i].c_str());
  }
}

}  // namespace

void tesssum_get_flist(TesssumParams*, TesssumFiles* files, TesssumFrames* frames,
                       TesssumTileNames*, ModuleStatus* status) {
  if (module_inherits_failure(status)) return;
  // A failure here makes the second call return at once, since read_names checks the status first.
  // The lengths are checked in the geometry step, where the frame count is known.
  read_names(files->unc_in, "Uncertainty images", "Unc image", &frames->uncs, status);
  read_names(files->cov_in, "Covertainty images", "Cov image", &frames->covs, status);
}
