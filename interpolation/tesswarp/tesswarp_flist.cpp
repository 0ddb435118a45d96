// tesswarp's list files: images, uncertainties and the three mask lists.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "interpolation/tesswarp/tesswarp.h"
#include "support/module/module_lists.h"

namespace {

// The field must hold kTesswarpName bytes: a longer name is cut to fit and the result always ends
// in a null. The name is passed through "%s" so that a percent sign in it is not taken as a
// conversion.
void set_name(char* field, const std::string& name) {
  std::snprintf(field, kTesswarpName, "%s", name.c_str());
}

// Checks that `path` can be read (also when it names a single FITS file) and
// gives its names: the name itself for a single FITS file, else its lines.
bool read_names(const char* path, bool* single, std::vector<std::string>* names,
                ModuleStatus* status) {
  const ModuleSpec& spec = tesswarp_spec();
  // Tested without opening it: opening a pipe would wait for a writer.
  if (access(path, R_OK) != 0) {
    // Printed whether or not verbose is on, since the callers stop on false without a message of
    // their own.
    std::printf(" get_list : cannot open file: %s\n", path);
    status->code = module_code(spec.list_function, kMsgFopenFailed);
    return false;
  }
  *single = spec.fits_name_is_single_image && module_is_fits_name(path);
  if (*single) {
    *names = {path};
    return true;
  }
  // Here *single is already false, so the caller treats even a list of one line as a list.
  return module_read_list(spec, path, ListNames::kInputs, names, status);
}

// With maxflen set, the longest length so far is printed before each name: names of 5, 9 and 7
// characters give 5, 9 and 9. Only the image list asks for it.
void echo_names(const std::vector<std::string>& names, const char* label, bool maxflen,
                const ModuleStatus* status) {
  if (!status->verbose) return;
  std::size_t longest = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i].size() > longest) longest = names[i].size();
    if (maxflen) std::printf("maxflen %d \n", static_cast<int>(longest));
    std::printf("i %d %s[%s]\n", static_cast<int>(i), label, names[i].c_str());
  }
}

// Has to run before the other readers, because num_images is the count their lists are checked
// against.
void read_images(TesswarpOptions* o, TesswarpFiles* f, TesswarpLists* l, TesswarpFrameNames* fr,
                 ModuleStatus* s) {
  if (s->verbose) std::printf(" get_list: file containing images fits names %s\n", f->image_list);
  bool single = false;
  if (!read_names(f->image_list, &single, &l->images, s)) return;
  o->single_image = single ? 1 : 0;
  l->num_images = static_cast<int>(l->images.size());
  if (single) {
    set_name(fr->image, l->images[0]);
  } else {
    echo_names(l->images, "image", true, s);
  }
  if (s->verbose) std::printf("Num_Images = %d\n", l->num_images);
}

void read_uncs(TesswarpOptions* o, TesswarpFiles* f, TesswarpLists* l, TesswarpFrameNames* fr,
               ModuleStatus* s) {
  // An empty name means that no uncertainties were asked for, which is not an error.
  if (module_inherits_failure(s) || f->unc_list[0] == '\0') return;
  if (s->verbose) {
    std::printf(" get_list: file containing Uncertainty images fits names %s\n", f->unc_list);
  }
  bool single = false;
  if (!read_names(f->unc_list, &single, &l->uncs, s)) return;
  o->single_unc = single ? 1 : 0;
  // A single FITS file counts as one name here, so it does not stand for the uncertainties of
  // several images.
  if (!module_check_list_count(tesswarp_spec(), l->uncs.size(), l->num_images, s)) {
    if (s->verbose) {
      std::printf("Num of files in the file %s does not match with with number of images\n",
                  f->unc_list);
    }
    return;
  }
  if (single) set_name(fr->unc, l->uncs[0]);
  echo_names(l->uncs, "Unc image", false, s);
}

// PMASK: a single FITS mask serves every frame and is not opened here.
void read_pmasks(TesswarpOptions* o, TesswarpFiles* f, TesswarpLists* l, TesswarpFrameNames* fr,
                 ModuleStatus* s) {
  if (module_inherits_failure(s) || f->pmask_list[0] == '\0') return;
  o->pmask_given = 1;
  if (s->verbose) std::printf(" get_list: file containing PMASK fits names %s\n", f->pmask_list);
  // The name is tested directly and not through read_names(), so neither the access test nor the
  // count check applies: one mask serves 1 image or 50.
  if (module_is_fits_name(f->pmask_list)) {
    o->pmask_single = 1;
    set_name(fr->pmask, f->pmask_list);
    return;
  }
  std::vector<std::string> names;
  if (!module_read_list(tesswarp_spec(), f->pmask_list, ListNames::kInputs, &names, s)) return;
  if (!module_check_list_count(tesswarp_spec(), names.size(), l->num_images, s)) {
    if (s->verbose) {
      std::printf("Num of files in the list %s does not match with with number of images\n",
                  f->pmask_list);
    }
    return;
  }
  // Stored only after the count has matched, so a list of the wrong length never reaches
  // l->pmasks.
  l->pmasks = names;
  echo_names(l->pmasks, "PMask image", false, s);
}

// DMASK and BMASK: opened first; a single FITS mask counts as one name.
void read_mask_list(const char* kind, const char* path, short* given, short* single_flag,
                    std::vector<std::string>* names, char* frame_name, int num_images,
                    ModuleStatus* s) {
  // An empty path leaves *given untouched; otherwise it is set before the file is read, so it
  // tells that a mask was asked for, not that it was read.
  if (module_inherits_failure(s) || path[0] == '\0') return;
  *given = 1;
  if (s->verbose) std::printf(" get_list: file containing %sMASK fits names %s\n", kind, path);
  bool single = false;
  if (!read_names(path, &single, names, s)) return;
  *single_flag = single ? 1 : 0;
  // Unlike a single PMASK, a single mask here goes through the count check as one name.
  if (!module_check_list_count(tesswarp_spec(), names->size(), num_images, s)) {
    if (s->verbose) {
      std::printf("Num of files for %smask does not match with with number of images\n", kind);
    }
    return;
  }
  if (single) set_name(frame_name, (*names)[0]);
  // Gives "DMask image" or "BMask image", from the same letter that the messages use.
  const std::string label = std::string(kind) + "Mask image";
  echo_names(*names, label.c_str(), false, s);
}

}  // namespace

void tesswarp_get_flist(TesswarpOptions* opts, TesswarpFiles* files, TesswarpLists* lists,
                        TesswarpFrameNames* frame, ModuleStatus* status) {
  if (module_inherits_failure(status)) return;
  // The results are not tested between the calls: each later reader returns at once if the status
  // already holds a failure, so the first failure ends the work.
  read_images(opts, files, lists, frame, status);
  read_uncs(opts, files, lists, frame, status);
  read_pmasks(opts, files, lists, frame, status);
  // num_images is passed by value, so this call must come after read_images() has set it.
  read_mask_list("D", files->dmask_list, &opts->dmask_given, &opts->dmask_single, &lists->dmasks,
                 frame->dmask, lists->num_images, status);
  read_mask_list("B", files->bmask_list, &opts->bmask_given, &opts->bmask_single, &lists->bmasks,
                 frame->bmask, lists->num_images, status);
}
