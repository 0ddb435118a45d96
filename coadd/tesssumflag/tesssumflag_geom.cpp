// tesssumflag's GRF, geometry and tiling steps: the shared readers with
// tesssumflag's messages and codes, and the reader of one mask's window.
#include <cstdio>
#include <new>

#include "coadd/tesssumflag/tesssumflag.h"
#include "support/module/module_numbers.h"

namespace {

constexpr int kMsgColumnOrRow = 0x1F;
constexpr int kMsgMaskOpen = 0x20;

void report_open_failure(const char* name, int index, int) {
  std::printf("Error in opening Fits file [%s] for image %d\n", name, index);
}

}  // namespace

skyweave::WcsPtr tesssumflag_grf_read(TesssumflagParams* params, TesssumflagFiles* files,
                                      ModuleStatus* status) {
  return mosaic_grf_read(files->grf_in, params->cd, status);
}

// OUTPUT_DIR is put directly before each file name; the header copy takes
// its CD elements from the GRF alone, so no frame's are read.
void tesssumflag_read_geom(TesssumflagParams*, TesssumflagFiles* files, TesssumflagFrames* frames,
                           ModuleStatus* status) {
  if (module_inherits_failure(status)) return;
  GeomReaderSpec spec;
  spec.refuse_no_frames = true;
  spec.input_line = " read_geom_table: GEOM input filename = %s\n";
  spec.table_lines_always = true;
  spec.read_first_cd = false;
  spec.row_message = kMsgColumnOrRow;
  spec.open_message = kMsgMaskOpen;
  spec.report_open_failure = report_open_failure;
  double unused_cd[4] = {0, 0, 0, 0};
  GeomInput in;
  if (!read_geom_input(files->geom_in, tesssumflag_spec(), spec, unused_cd, &in, status)) return;
  frames->frames = std::move(in.frames);
}

void tesssumflag_tile_geom(TesssumflagParams* params, ModuleStatus* status, const WorldCoor* grf) {
  if (module_inherits_failure(status)) return;
  grf_tile_geom(module_double_to_int(grf->nxpix), module_double_to_int(grf->nypix),
                params->tilemax_x, params->tilemax_y, true, status, &params->tiles);
}

bool tesssumflag_read_data(std::vector<std::int16_t>* window, const std::string& path,
                           const FrameWindowBounds& bounds, ModuleStatus* status) {
  if (module_inherits_failure(status)) return false;
  if (status->verbose) {
    std::printf("read_data: Reading input data from FITS file %s\n", path.c_str());
  }
  FrameWindowRead found;
  try {
    found = read_frame_window(path, bounds, window);
  } catch (const std::bad_alloc&) {
    std::printf("Error in allocating memory for input Images \n");
    status->code = module_code(kTfFnCompute, kMsgMallocFailed);
    return false;
  }
  if (found.fits_status == 0) return true;
  status->code = module_code(kTfFnReadData, kTfMsgRead);
  return false;
}
