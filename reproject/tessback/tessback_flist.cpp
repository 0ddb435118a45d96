// tessback's list step: the image list gives the number of frames; every
// other list must name as many. The regridded frames come from a list or a
// geometry table, the PMASK from one image or a list.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "outliers/common/geom_input.h"
#include "reproject/tessback/tessback.h"
#include "support/module/module_lists.h"
#include "support/output/output_file.h"

namespace {

constexpr const char* kFileCountText =
    "Num of files in the file %s does not match with with number of images\n";
constexpr const char* kListCountText =
    "Num of files in the list %s does not match with with number of images\n";

struct ListRead {
  const char* title;  // " get_list: file containing <title> fits names %s\n"
  const char* label;  // "i %d <label>[%s]\n"
  const char* count_text;
};

void show(const ListRead& how, const char* path, const std::vector<std::string>& names,
          const ModuleStatus* s) {
  if (!s->verbose) return;
  std::printf(" get_list: file containing %s fits names %s\n", how.title, path);
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::printf("i %d %s[%s]\n", static_cast<int>(i), how.label, names[i].c_str());
  }
}

// Reads list `path` into *names and checks it names `count` frames.
bool read_counted(const ListRead& how, const char* path, int count, std::vector<std::string>* names,
                  ModuleStatus* s) {
  if (!module_read_list(tessback_spec(), path, ListNames::kInputs, names, s)) return false;
  show(how, path, *names, s);
  if (module_check_list_count(tessback_spec(), names->size(), count, s)) return true;
  std::printf(how.count_text, path);
  return false;
}

bool read_images(const char* path, TessbackLists* lists, ModuleStatus* s) {
  if (!module_read_list(tessback_spec(), path, ListNames::kInputs, &lists->images, s)) return false;
  lists->count = static_cast<int>(lists->images.size());
  if (!s->verbose) return true;
  std::printf(" get_list: file containing images fits names %s\n", path);
  std::size_t longest = 0;
  for (std::size_t i = 0; i < lists->images.size(); ++i) {
    longest = std::max(longest, lists->images[i].size());
    std::printf("i %d image[%s]\n", static_cast<int>(i), lists->images[i].c_str());
    std::printf("maxflen %d \n", static_cast<int>(longest));
  }
  std::printf("Num_Images = %d\n", lists->count);
  return true;
}

// The regridded-frame slot must name a file that opens; a name ending in
// ".tbl" is a geometry table, whose failure does not stop the lists after it.
bool read_regridded(TessbackOptions* opts, TessbackFiles* files, TessbackLists* lists,
                    ModuleStatus* s) {
  // A folder or pipe is neither list nor table; it is refused unopened,
  // since opening a pipe waits for a writer.
  struct stat st {};
  if (stat(files->regridded, &st) == 0 && !S_ISREG(st.st_mode)) {
    std::printf(" get_list : cannot read file: %s\n", files->regridded);
    s->code = module_code(tessback_spec().list_function, kMsgCouldNotRead);
    return false;
  }
  std::FILE* probe = std::fopen(files->regridded, "r");
  if (probe == nullptr) {
    std::printf(" get_list : cannot open file: %s\n", files->regridded);
    s->code = module_code(tessback_spec().list_function, kMsgFopenFailed);
    return false;
  }
  std::fclose(probe);
  if (geom_input_is_table(files->regridded)) {
    tessback_read_geom(opts, files, lists, s);
    return true;
  }
  const ListRead how{"Int_images", "Int image", kFileCountText};
  return read_counted(how, files->regridded, lists->count, &lists->regridded, s);
}

bool read_optional(const ListRead& how, const char* path, int count,
                   std::vector<std::string>* names, ModuleStatus* s) {
  if (path[0] == '\0') return true;
  return read_counted(how, path, count, names, s);
}

// One PMASK image for every frame, or a list of them.
bool read_pmask(TessbackOptions* opts, TessbackFiles* files, TessbackLists* lists,
                TessbackFrame* frame, ModuleStatus* s) {
  if (files->pmask[0] == '\0') return true;
  opts->pmask_present = 1;
  if (module_is_fits_name(files->pmask)) {
    opts->single_pmask = 1;
    skyweave::record_input_file(files->pmask);
    std::snprintf(frame->pmask, sizeof frame->pmask, "%s", files->pmask);
    return true;
  }
  const ListRead how{"PMASK", "PMask image", kListCountText};
  return read_counted(how, files->pmask, lists->count, &lists->pmasks, s);
}

bool read_mask(const char* path, short* present, const ListRead& how, int count,
               std::vector<std::string>* names, ModuleStatus* s) {
  if (path[0] == '\0') return true;
  *present = 1;
  return read_counted(how, path, count, names, s);
}

}  // namespace

void tessback_get_flist(TessbackOptions* opts, TessbackFiles* files, TessbackLists* lists,
                        TessbackFrame* frame, ModuleStatus* status) {
  if (module_inherits_failure(status)) return;
  if (!read_images(files->images, lists, status)) return;
  if (!read_regridded(opts, files, lists, status)) return;
  const int n = lists->count;
  const ListRead cov{"Coverage images", "Cov image", kFileCountText};
  const ListRead unc{"Uncertainty images", "Unc image", kFileCountText};
  if (!read_optional(cov, files->coverages, n, &lists->coverages, status)) return;
  if (!read_optional(unc, files->uncs, n, &lists->uncs, status)) return;
  if (!read_optional(unc, files->regridded_uncs, n, &lists->regridded_uncs, status)) return;
  if (!read_pmask(opts, files, lists, frame, status)) return;
  const ListRead dmask{"DMASK", "DMask image", kListCountText};
  const ListRead bmask{"BMASK", "BMask image", kListCountText};
  const ListRead rmask{"RMASK", "RMask image", kListCountText};
  if (!read_mask(files->dmask, &opts->dmask_present, dmask, n, &lists->dmasks, status)) return;
  if (!read_mask(files->bmask, &opts->bmask_present, bmask, n, &lists->bmasks, status)) return;
  read_mask(files->rmask, &opts->rmask_present, rmask, n, &lists->rmasks, status);
}
