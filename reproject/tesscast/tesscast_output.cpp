// tesscast's projected image: the input's header made grid-aligned, the
// GRF's world coordinates shifted to the frame box, and the marks.
#include <fitsio.h>

#include <cstdio>
#include <string>

#include "reproject/common/twin_output.h"
#include "reproject/tesscast/tesscast.h"
#include "support/common/fits_file.h"
#include "support/module/module_naming.h"
#include "support/module/run_frame_codes.h"

namespace {

// Keywords tesscast appends itself: a copied card of the same name would
// leave two of them.
const char* const kOwnAppended[] = {"REFINED", "TWRPOFFX", "TWRPOFFY"};

// The message is used as the printf format with the name as its one argument, so it must hold
// exactly one %s. The status gets the output step's function code together with the given message
// code.
bool fail(ModuleStatus* s, const char* message, const std::string& name, int code) {
  std::printf(message, name.c_str());
  s->code = module_code(kTcFnOutput, code);
  return false;
}

// The refined-pointing flag and the moving-object position, between CRPIX2
// and the offsets.
void write_pointing_keywords(fitsfile* out, const TesscastOptions* o, int* status) {
  // TINT makes cfitsio read an int through the pointer, so the flag goes through an int local. The
  // card is appended without looking for an existing one, which is why REFINED has to stay in
  // kOwnAppended.
  int refined = o->redefine_pointing;
  fits_write_key(out, TINT, "REFINED", &refined, "redefine_pointing applied. 1 is yes", status);
  double ra = o->ra_rest, dec = o->dec_rest;
  // An update replaces a card of that name or appends it if there is none, so REST_RA and REST_DEC
  // need no entry in kOwnAppended.
  if (o->ra_given) {
    fits_update_key(out, TDOUBLE, "REST_RA", &ra, "Moving object RA in n-th frame", status);
  }
  if (o->dec_given) {
    fits_update_key(out, TDOUBLE, "REST_DEC", &dec, "Moving object DEC in n-th frame", status);
  }
}

bool write_file(const std::string& name, fitsfile* in, const TesscastOptions* o,
                const WorldCoor* grf, const std::vector<double>& image, ModuleStatus* s) {
  char comment[FLEN_COMMENT];
  std::snprintf(comment, sizeof comment, "TESSCAST Module Version %2.1f image created",
                kTesscastVersion);
  // The pixels are handed over as doubles and stored as 32-bit floats. The 3 is the length of
  // kOwnAppended and must change with it.
  const TwinOutputKind kind{comment,
                            -32,
                            "Bits per pixel- floating point",
                            FLOAT_IMG,
                            TDOUBLE,
                            kOwnAppended,
                            3,
                            frame_module_write_data(FrameModule::kTesscast)};
  return twin_write_output(
      name, in, kind, o->grid, grf, image.data(), static_cast<long long>(image.size()),
      [o](fitsfile* out, int* st) { write_pointing_keywords(out, o, st); }, s);
}

}  // namespace

std::string tesscast_output_name(const TesscastOptions* o, const char* input) {
  return module_fits_create_name(module_output_name(o->prefix, "_", module_base_name(input)));
}

void tesscast_output(TwinFrame* frame, const TesscastOptions* o, ModuleStatus* s,
                     const WorldCoor* grf, const std::vector<double>& image) {
  if (module_inherits_failure(s)) return;
  const std::string bang = tesscast_output_name(o, frame->input);
  // The slot takes at most kTwinName - 1 characters and a longer name is cut without an error. The
  // file is therefore written under the name held in bang, not under this copy.
  std::snprintf(frame->output, kTwinName, "%s", bang.c_str());
  if (s->verbose) std::printf("in file[%s]\noutfile[%s]\n", frame->input, frame->output);
  skyweave::FitsFile in;
  int st = 0;
  if (skyweave::open_fits_input(in.out(), frame->input, &st) != 0) {
    fail(s, "Output: Error in opening %s\n", frame->input, kTcMsgFopen);
    return;
  }
  // The name carries one leading character that frame->output keeps and substr(1) drops here. The
  // input stays open during the write because its header is the source of the output's.
  if (!write_file(bang.substr(1), in.get(), o, grf, image, s)) return;
  if (s->verbose) std::printf("tesscast_output: Results written to file(s).\n");
}
