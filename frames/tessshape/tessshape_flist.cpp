// tessshape's list files: images, and optionally uncertainties and two
// mask lists, each a list file of one name a line.
#include <cstdio>
#include <string>
#include <vector>

#include "frames/tessshape/tessshape.h"
#include "support/module/module_lists.h"

namespace {

// Loads the image list and up to three companion lists into memory, and sets the option flags that
// later steps use to decide which output lists to write. The images must be read first, because
// their number is what each companion list is checked against. Names pair up by position: entry i
// of a companion list belongs to image i. A failure is kept in the status, and the readers after
// it return at once.
void echo_names(const std::vector<std::string>& names, const char* label,
                const ModuleStatus* status) {
  if (!status->verbose) return;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::printf("i %d %s[%s]\n", static_cast<int>(i), label, names[i].c_str());
  }
}

// The count check of a companion list; the mismatch line only with verbose on.
bool count_matches(const std::vector<std::string>& names, int num_images,
                   const std::string& mismatch, ModuleStatus* s) {
  // The kit's check gets the status and records a mismatch there; the boolean only tells the
  // caller whether to go on, and the printed line is extra.
  if (module_check_list_count(tessshape_spec(), names.size(), num_images, s)) return true;
  if (s->verbose) std::printf("%s", mismatch.c_str());
  return false;
}

std::string mismatch_line(const char* start, const char* list) {
  return std::string(start) + list + " does not match with with number of images\n";
}

void read_images(TessshapeFiles* f, TessshapeLists* l, ModuleStatus* s) {
  // With no image list num_images keeps its initial 0, and the companion lists are then compared
  // with 0.
  if (f->image_list[0] == '\0') return;
  if (s->verbose) std::printf(" get_list: file containing images fits names %s\n", f->image_list);
  if (!module_read_list(tessshape_spec(), f->image_list, ListNames::kInputs, &l->images, s)) return;
  l->num_images = static_cast<int>(l->images.size());
  echo_names(l->images, "Image image", s);
}

void read_uncs(TessshapeOptions* o, TessshapeFiles* f, TessshapeLists* l, ModuleStatus* s) {
  if (module_inherits_failure(s) || f->unc_list[0] == '\0') return;
  // Set before the read, so the flag is on even if the read fails; the failed status then keeps
  // the later steps from acting on it.
  o->unc_given = 1;
  if (s->verbose) {
    std::printf(" get_list: file containing Uncsertainty images fits names %s\n", f->unc_list);
  }
  if (!module_read_list(tessshape_spec(), f->unc_list, ListNames::kInputs, &l->uncs, s)) return;
  echo_names(l->uncs, "Uncs image", s);
  // The result is not needed here, since nothing follows in this reader and the next one tests the
  // status on entry.
  count_matches(l->uncs, l->num_images, mismatch_line("Num of files in the file ", f->unc_list), s);
}

// Mask list 1 is checked before its names are echoed, mask list 2 after.
void read_masks1(TessshapeOptions* o, TessshapeFiles* f, TessshapeLists* l, ModuleStatus* s) {
  if (module_inherits_failure(s) || f->mask1_list[0] == '\0') return;
  o->mask1_given = 1;
  if (s->verbose) std::printf(" get_list: file containing MASK1 fits names %s\n", f->mask1_list);
  if (!module_read_list(tessshape_spec(), f->mask1_list, ListNames::kInputs, &l->masks1, s)) return;
  // A mismatch returns before the echo, so with verbose on the names of a list of the wrong length
  // are not printed.
  if (!count_matches(l->masks1, l->num_images,
                     mismatch_line("Num of files in the list ", f->mask1_list), s)) {
    return;
  }
  echo_names(l->masks1, "Masks1 image", s);
}

void read_masks2(TessshapeOptions* o, TessshapeFiles* f, TessshapeLists* l, ModuleStatus* s) {
  if (module_inherits_failure(s) || f->mask2_list[0] == '\0') return;
  o->mask2_given = 1;
  if (s->verbose) std::printf(" get_list: file containing DMASK fits names %s\n", f->mask2_list);
  if (!module_read_list(tessshape_spec(), f->mask2_list, ListNames::kInputs, &l->masks2, s)) return;
  echo_names(l->masks2, "Masks2 image", s);
  count_matches(l->masks2, l->num_images,
                "Num of files for Mask2 does not match with with number of images\n", s);
}

}  // namespace

void tessshape_get_flist(TessshapeOptions* opts, TessshapeFiles* files, TessshapeLists* lists,
                         ModuleStatus* status) {
  if (module_inherits_failure(status)) return;
  read_images(files, lists, status);
  read_uncs(opts, files, lists, status);
  read_masks1(opts, files, lists, status);
  read_masks2(opts, files, lists, status);
}
