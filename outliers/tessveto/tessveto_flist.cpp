// tessveto_get_flist: the frame list, the per-frame lists of maps and masks
// (entry k belongs to frame k) and the coverage name: one coverage map, or
// a list of coverage tiles of any length.
#include <cstdio>

#include "outliers/tessveto/tessveto.h"
#include "support/module/module_lists.h"

namespace {

constexpr int kMsgCouldNotRead = 0x12;

// How one per-frame list is announced, echoed and refused.
struct ListText {
  // Labels the path line that is printed before the list is read, in verbose runs only.
  const char* title;     // " get_list: file containing %s %s\n"
  const char* label;     // "i %d %s[%s]\n"
  // Handed to printf as the format itself, with the list's path as the one argument, so each text
  // must hold exactly one %s and no other conversion.
  const char* mismatch;  // "... %s does not match ...", with the list's name
  // When true, a count mismatch is announced in verbose runs only. It changes the printing alone:
  // read_frame_list gives up on the list either way.
  bool mismatch_verbose_only;
};

void echo_names(const char* label, const std::vector<std::string>& names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::printf("i %d %s[%s]\n", static_cast<int>(i), label, names[i].c_str());
  }
}

// An empty path means the list was not given: names stays as it came in and no error is raised.
// The count check is what lets later code index the list by frame number. On a mismatch the names
// already read stay in the vector, so its contents count only if the status is good.
void read_frame_list(const char* path, const ListText& text, int count,
                     std::vector<std::string>* names, ModuleStatus* s) {
  if (module_inherits_failure(s) || path[0] == '\0') return;
  if (s->verbose) std::printf(" get_list: file containing %s %s\n", text.title, path);
  if (!module_read_list(tessveto_spec(), path, ListNames::kInputs, names, s)) return;
  if (!module_check_list_count(tessveto_spec(), names->size(), count, s)) {
    if (!text.mismatch_verbose_only || s->verbose) std::printf(text.mismatch, path);
    return;
  }
  if (s->verbose) echo_names(text.label, *names);
}

// Chooses between two inputs by the name alone: a FITS name becomes a list of one and sets
// single_coverage, and any other name is read as a text list of tiles. The list branch does not
// touch single_coverage, which keeps the value it came in with.
void read_coverage(TessvetoParams* p, const char* path, TessvetoLists* lists, ModuleStatus* s) {
  if (module_inherits_failure(s) || path[0] == '\0') return;
  if (module_is_fits_name(path)) {
    p->single_coverage = 1;
    lists->coverages.assign(1, path);
    return;
  }
  if (!module_read_list(tessveto_spec(), path, ListNames::kInputs, &lists->coverages, s)) return;
  if (lists->coverages.empty()) {
    // No tile would cover any pixel, and the map stages would flag none.
    std::printf(" get_list : no coverage tile named in file: %s\n", path);
    // Reading an empty list counts as a success, so the failure code has to be set here by hand.
    s->code = module_code(tessveto_spec().list_function, kMsgCouldNotRead);
    return;
  }
  if (!s->verbose) return;
  // A running maximum, printed at each step: names of 12, 9 and 15 characters print maxflen 12, 12
  // and 15.
  std::size_t longest = 0;
  for (std::size_t i = 0; i < lists->coverages.size(); ++i) {
    if (lists->coverages[i].size() > longest) longest = lists->coverages[i].size();
    std::printf("maxflen %d \n", static_cast<int>(longest));
    std::printf("i %d covgs[%s]\n", static_cast<int>(i), lists->coverages[i].c_str());
  }
  std::printf("Num_Covs = %d\n", static_cast<int>(lists->coverages.size()));
}

constexpr ListText kOutliers{"Outliers images fits names", "Outlrs image",
                             "Num of files in the Outlier file %s does not match with with "
                             "number of images\n",
                             false};
constexpr ListText kBoxes{"Box_Outliers images fits names", "Outlrs image",
                          "Num of files in the Box Outlier file %s does not match with with "
                          "number of images\n",
                          false};
constexpr ListText kMasks{"MASK fits names", "Mask image",
                          "Num of files in the Mask file %s does not match with with number of "
                          "images\n",
                          false};
// Title and label equal those of kOutliers, so in verbose output the path is what tells the two
// lists apart.
constexpr ListText kDuals{"Outliers images fits names", "Outlrs image",
                          "Num of files in the Dual Outlier file %s does not match with with "
                          "number of images\n",
                          true};

}  // namespace

void tessveto_get_flist(TessvetoParams* params, const TessvetoFiles* files, TessvetoLists* lists,
                        ModuleStatus* status) {
  if (module_inherits_failure(status)) return;
  if (status->verbose) {
    std::printf(" get_list: file containing images fits names %s\n", files->images);
  }
  if (!module_read_list(tessveto_spec(), files->images, ListNames::kInputs, &lists->frames,
                        status)) {
    return;
  }
  // The frame list sets the length that the per-frame lists below are checked against, so it has
  // to be read first.
  const int count = static_cast<int>(lists->frames.size());
  if (status->verbose) {
    echo_names("image", lists->frames);
    std::printf("Num_Images = %d\n", count);
  }
  // There is no test between these calls: each reader looks at the status on entry and returns if
  // an earlier step failed.
  read_frame_list(files->outliers, kOutliers, count, &lists->outliers, status);
  read_frame_list(files->boxes, kBoxes, count, &lists->boxes, status);
  read_frame_list(files->masks, kMasks, count, &lists->masks, status);
  read_frame_list(files->duals, kDuals, count, &lists->duals, status);
  read_coverage(params, files->coverage, lists, status);
}
