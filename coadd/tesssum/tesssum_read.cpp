// tesssum's frame reader: the windows of one frame, its uncertainty image
// and its coverage image over the tile being built.
#include <cstdio>

#include "coadd/tesssum/tesssum_tile.h"

namespace {

constexpr int kMsgOpen = 0x11;
constexpr int kMsgRead = 0x12;
constexpr int kMsgSize = 0x1C;

bool fail(ModuleStatus* s, int message) {
  s->code = module_code(kTsFnReadData, message);
  return false;
}

// Reads one image's window; `companion` images report a failed open with
// 0x11 and no message, the frame itself with 0x12 and the message. An image
// that must have the frame's size and has not fails with 0x1C.
bool read_one(const std::string& path, const FrameWindowBounds& w, bool companion,
              const GeomFrame* same_size, std::vector<float>* out, ModuleStatus* s) {
  if (s->verbose) std::printf("read_data: Reading input data from FITS file %s\n", path.c_str());
  const FrameWindowRead found = read_frame_window(path, w, out);
  if (found.opened && same_size != nullptr &&
      (found.nx != same_size->nx || found.ny != same_size->ny)) {
    std::printf("Coverage image %s does not have the size of its frame\n", path.c_str());
    return fail(s, kMsgSize);
  }
  if (found.fits_status == 0) return true;
  if (companion && !found.opened) return fail(s, kMsgOpen);
  std::printf("Error reading input data from FITS file %s\n", path.c_str());
  return fail(s, kMsgRead);
}

}  // namespace

bool tesssum_read_data(TesssumFrameData* data, const TesssumTileNames* names,
                       const GeomFrame& frame, const FrameWindowBounds& window,
                       ModuleStatus* status) {
  if (module_inherits_failure(status)) return false;
  if (!read_one(names->frame, window, false, nullptr, &data->values, status)) return false;
  data->has_unc = !names->unc.empty();
  if (data->has_unc) {
    if (!read_one(names->unc, window, true, nullptr, &data->uncs, status)) return false;
    if (status->verbose) std::printf("Input image Uncertainty file read successfully..continue\n");
  }
  data->has_cov = !names->cov.empty();
  if (data->has_cov) {
    if (!read_one(names->cov, window, true, &frame, &data->covs, status)) return false;
    if (status->verbose) std::printf("Input image Coverage file read successfully..continue\n");
  }
  return true;
}
