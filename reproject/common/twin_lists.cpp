// The twins' input lists, under the run frame's list rule (line ends
// stripped, a line over 255 characters refused).
#include <cstdio>
#include <string>

#include "reproject/common/twin_front.h"
#include "support/module/module_lists.h"

namespace {

// The slot must hold kTwinName bytes; a longer name is cut to 255 characters and still ends in
// NUL.
void set_name(char* slot, const std::string& name) {
  std::snprintf(slot, kTwinName, "%s", name.c_str());
}

// The code is set in quiet runs too; only the message depends on verbose.
bool mismatch(const ModuleSpec& spec, const char* list, ModuleStatus* s) {
  if (s->verbose) {
    std::printf("Num of files in the bcd list %s does not match with with number of images\n",
                list);
  }
  s->code = module_code(spec.list_function, spec.count_mismatch_message);
  return false;
}

// A single FITS name still has to name a file that opens.
bool opens(const ModuleSpec& spec, const char* path, ModuleStatus* s) {
  // Opening for reading is the whole test; the content is not looked at here.
  std::FILE* f = std::fopen(path, "r");
  if (f != nullptr) {
    std::fclose(f);
    return true;
  }
  std::printf(" get_list : cannot open file: %s\n", path);
  s->code = module_code(spec.list_function, kMsgFopenFailed);
  return false;
}

// Runs after the masks are known, because both the mode and the mask count decide what is
// accepted. A single pointing image goes into frame->bcd and leaves l->bcds alone.
void read_bcds(const ModuleSpec& spec, const TwinFiles* f, short single_file, TwinLists* l,
               TwinFrame* frame, ModuleStatus* s) {
  if (s->verbose) {
    std::printf(" get_list: file containing BCD images fits names %s\n", f->bcd_images);
  }
  if (module_is_fits_name(f->bcd_images)) {
    if (!opens(spec, f->bcd_images, s)) return;
    if (!single_file) {
      mismatch(spec, f->bcd_images, s);
      return;
    }
    set_name(frame->bcd, f->bcd_images);
    return;
  }
  std::vector<std::string> names;
  if (!module_read_list(spec, f->bcd_images, ListNames::kInputs, &names, s)) return;
  // Single-file mode counts 0 masks although l->images holds one name, so even a pointing-image
  // list with exactly one entry is a mismatch (1 against 0).
  const std::size_t masks = single_file ? 0 : l->images.size();
  if (names.size() != masks) {
    mismatch(spec, f->bcd_images, s);
    return;
  }
  if (s->verbose) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      std::printf("i %d BCD_Images image[%s]\n", static_cast<int>(i), names[i].c_str());
    }
  }
  // Stored only once the counts agree, so bcds[i] belongs to images[i]. The echo above has to come
  // first, as the move gives the names away.
  l->bcds = std::move(names);
}

}  // namespace

void twin_cast_list(const ModuleSpec& spec, const TwinFiles* f, TwinLists* l, ModuleStatus* s) {
  if (module_inherits_failure(s)) return;
  if (s->verbose) std::printf(" get_list: file containing images fits names %s\n", f->images);
  // Returns on a failed read and also after a good read in a quiet run; what follows is only the
  // echo.
  if (!module_read_list(spec, f->images, ListNames::kInputs, &l->images, s) || !s->verbose) return;
  for (std::size_t i = 0; i < l->images.size(); ++i) {
    std::printf("i %d image[%s]\n", static_cast<int>(i), l->images[i].c_str());
  }
  std::printf("Num_Images = %d\n", static_cast<int>(l->images.size()));
}

// *single_file is set to 1 for a FITS name but never cleared here, so the caller must pass it in
// as 0.
void twin_flag_lists(const ModuleSpec& spec, const TwinFiles* f, int bcd_given, short* single_file,
                     TwinLists* l, TwinFrame* frame, ModuleStatus* s) {
  if (module_inherits_failure(s)) return;
  if (s->verbose) std::printf(" get_list: file containing images fits names %s\n", f->images);
  if (module_is_fits_name(f->images)) {
    if (!opens(spec, f->images, s)) return;
    *single_file = 1;
    set_name(frame->input, f->images);
    // The single mask is also stored as a list of one, so the count printed below is 1.
    l->images = {f->images};
  } else if (!module_read_list(spec, f->images, ListNames::kInputs, &l->images, s)) {
    return;
  }
  if (s->verbose) std::printf("Num_Images = %d\n", static_cast<int>(l->images.size()));
  if (bcd_given) read_bcds(spec, f, *single_file, l, frame, s);
}
