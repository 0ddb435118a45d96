// tesswarpflag's projected mask: the input's header made grid-aligned, the
// GRF's world coordinates shifted to the frame box, and the bits as
// 16-bit integers.
#include <fitsio.h>

#include <cstdio>
#include <string>

#include "reproject/common/twin_output.h"
#include "reproject/tesswarpflag/tesswarpflag.h"
#include "support/common/fits_file.h"
#include "support/module/module_naming.h"
#include "support/module/run_frame_codes.h"

namespace {

// Keywords tesswarpflag appends itself: a copied card of the same name
// would leave two of them.
const char* const kOwnAppended[] = {"TWRPOFFX", "TWRPOFFY"};

}  // namespace

std::string tesswarpflag_output_name(const TesswarpflagOptions* o, const char* input) {
  return module_fits_create_name(module_output_name(o->prefix, "_", module_base_name(input)));
}

void tesswarpflag_output(TwinFrame* frame, const TesswarpflagOptions* o, ModuleStatus* s,
                         const WorldCoor* grf, const std::vector<std::int16_t>& image) {
  if (module_inherits_failure(s)) return;
  const std::string bang = tesswarpflag_output_name(o, frame->input);
  std::snprintf(frame->output, kTwinName, "%s", bang.c_str());
  if (s->verbose) std::printf("in file[%s]\noutfile[%s]\n", frame->input, frame->output);
  // The input stays open until the output is written.
  skyweave::FitsFile in;
  int st = 0;
  if (skyweave::open_fits_input(in.out(), frame->input, &st) != 0) {
    std::printf("Output: Error in opening %s\n", frame->input);
    s->code = module_code(kTwfFnOutput, kTwfMsgFopen);
    return;
  }
  char comment[FLEN_COMMENT];
  std::snprintf(comment, sizeof comment, "TESSWARPFLAG Module Version %2.1f image created",
                kTesswarpflagVersion);
  const TwinOutputKind kind{comment,
                            16,
                            "Bits per pixel- short",
                            SHORT_IMG,
                            TSHORT,
                            kOwnAppended,
                            2,
                            frame_module_write_data(FrameModule::kTesswarpflag)};
  if (!twin_write_output(bang.substr(1), in.get(), kind, o->grid, grf, image.data(),
                         static_cast<long long>(image.size()), nullptr, s)) {
    return;
  }
  if (s->verbose) std::printf("tesswarpflag_output: Results written to file(s).\n");
}
