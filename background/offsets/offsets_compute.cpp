// The twins' row loop: the offset table read and checked whole, then each
// row's image read, corrected and written, with the output list under a
// prefix.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>

#include "background/offsets/offsets.h"
#include "support/module/module_naming.h"
#include "support/output/output_stream.h"

namespace {

bool plain_file(const char* name) {
  struct stat st {};
  return stat(name, &st) == 0 && S_ISREG(st.st_mode);
}

bool open_output_list(const OffsetOptions& o, OffsetFiles* f, skyweave::OutputStream* list,
                      ModuleStatus* s) {
  const std::string name = std::string(o.prefix) + "_" + module_base_name(f->images);
  std::snprintf(f->out_list, sizeof f->out_list, "%s", name.c_str());
  std::string error;
  if (name.size() < sizeof f->out_list && list->open(name, &error)) return true;
  std::printf("Error in opening Output Img list File %s\n", name.c_str());
  s->code = module_code(kOfFnCompute, kMsgFopenFailed);
  return false;
}

bool read_table(const OffsetFiles& f, int count, OffsetTableRecord* t, ModuleStatus* s) {
  if (s->verbose) std::printf(" READ_TABLE: input TABLE filename  = %s\n", f.table);
  if (!plain_file(f.table)) {
    std::printf(" read_tbl: input table error: open ifile = %s\n", f.table);
    s->code = module_code(kOfFnReadTable, kMsgFopenFailed);
    return false;
  }
  offsetpeel_read_tblhdr(f.table, t, s);
  offsetpeel_read_offsets(count, t, s);
  return !module_inherits_failure(s);
}

// Row r: the image its Image_id names, corrected and written.
bool correct_row(const OffsetTwin& twin, std::size_t r, OffsetOptions* o, const OffsetLists& lists,
                 const OffsetTableRecord& t, OffsetImage* image, skyweave::OutputStream* list,
                 skyweave::OutputBatch* batch, ModuleStatus* s) {
  const std::size_t k = static_cast<std::size_t>(t.images[r]);
  image->input = lists.names[k];
  // An image the list names twice is corrected again from what this run
  // wrote, as when each output went under its name at once.
  std::string error;
  if (batch->holds(image->input) && !batch->publish(&error)) {
    std::printf("Output: %s\n", error.c_str());
    s->code = module_code(kOfFnOutput, frame_module_write_data(twin.module));
    return false;
  }
  std::vector<double> pixels;
  // Opened once: the pixels are read from it, the output's header copied.
  skyweave::FitsFile in;
  if (!offsetpeel_read_fits(twin, &pixels, image, o, s, &in)) return false;
  const double offset = t.offsets[r];
  for (double& v : pixels) v += twin.sign * offset;  // NaN stays NaN
  o->offset = offset;
  if (o->prefix_flag) {
    image->output = std::string(o->prefix) + "_" + module_base_name(image->input);
  } else {
    image->output = image->input;
  }
  if (!offsetpeel_output(twin, *image, *o, s, pixels, in.get(), batch)) return false;
  if (o->prefix_flag) std::fprintf(list->get(), "%-s\n", image->output.c_str());
  return true;
}

}  // namespace

void offsetpeel_compute_results(const OffsetTwin& twin, OffsetOptions* o, OffsetFiles* f,
                                OffsetLists* lists, OffsetImage* image, OffsetTableRecord* t,
                                ModuleStatus* s) {
  if (module_inherits_failure(s)) return;
  // A bad table stops the run before any image is read or written; read
  // first, it is an input that the output list may not replace.
  if (!read_table(*f, lists->count, t, s)) return;
  skyweave::OutputStream list;
  if (o->prefix_flag && !open_output_list(*o, f, &list, s)) return;
  // The images and the list reach their names together at the end.
  skyweave::OutputBatch batch;
  std::size_t written = 0;
  for (std::size_t r = 0; r < t->offsets.size(); ++r) {
    if (!correct_row(twin, r, o, *lists, *t, image, &list, &batch, s)) break;
    ++written;
  }
  // In place, the images are replaced all together or not at all: a rerun
  // after a failure then subtracts each offset once. With a prefix, the
  // list names the images written, also when a later row failed; a run
  // that wrote none leaves no list.
  std::string error;
  if (!o->prefix_flag && written < t->offsets.size()) batch.discard();
  if (written == 0) list.discard();
  if (list.active() && !list.commit(&error, &batch)) {
    std::printf("Error in writing Output Img list File %s\n", error.c_str());
    if (!module_inherits_failure(s))
      s->code = module_code(kOfFnCompute, frame_module_write_data(twin.module));
  }
  if (!batch.publish(&error)) {
    std::printf("Output: %s\n", error.c_str());
    if (!module_inherits_failure(s))
      s->code = module_code(kOfFnOutput, frame_module_write_data(twin.module));
  }
}
