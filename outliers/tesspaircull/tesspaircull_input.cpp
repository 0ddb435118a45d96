// tesspaircull's inputs: the GRF, the deviation images, the output-name
// list, the tiling and the pixels of one image.
#include <cstdio>
#include <limits>

#include "outliers/common/mosaic_grf.h"
#include "outliers/tesspaircull/tesspaircull.h"
#include "support/common/fits_file.h"
#include "support/module/module_lists.h"
#include "support/module/module_numbers.h"

namespace {

void report_open_failure(const char* name, int, int) {
  std::printf("READ_GEOM: Error in reading file [%s]\n", name);
}

}  // namespace

// A null second argument goes where the shared reader has a further parameter; this module passes
// only the GRF name and the status.
skyweave::WcsPtr tesspaircull_grf_read(TesspaircullFiles* files, ModuleStatus* status) {
  return mosaic_grf_read(files->grf_in, nullptr, status);
}

// Fills images->images, whose length and order the later steps rely on: the output list is checked
// against that length, and output names are looked up by the same index. On failure it returns
// before the move, leaving the images as they were.
void tesspaircull_read_geom(TesspaircullFiles* files, TesspaircullImages* images,
                            ModuleStatus* status) {
  if (module_inherits_failure(status)) return;
  GeomReaderSpec spec;
  spec.join_with_slash = true;
  spec.read_first_cd = false;
  spec.report_open_failure = report_open_failure;
  GeomInput in;
  // The reader's signature wants room for a CD matrix. With read_first_cd off, this module has no
  // use for it and drops the array on return.
  double unused_cd[4] = {0, 0, 0, 0};
  if (!read_geom_input(files->geom_in, tesspaircull_spec(), spec, unused_cd, &in, status)) return;
  images->images = std::move(in.frames);
}

// Lines lose their line end only (the list reader's rule).
void tesspaircull_get_flist(TesspaircullFiles* files, TesspaircullImages* images,
                            ModuleStatus* status) {
  // The list is optional. Without one the status stays untouched and outputs stays empty, which
  // tells tesspaircull_output_name to build the names from the prefix.
  if (module_inherits_failure(status) || files->out_list[0] == '\0') return;
  if (status->verbose) {
    std::printf(" get_list: file containing Output file names %s\n", files->out_list);
  }
  const ModuleSpec& spec = tesspaircull_spec();
  if (!module_read_list(spec, files->out_list, ListNames::kOutputs, &images->outputs, status)) {
    return;
  }
  // This needs the images from tesspaircull_read_geom, so it must run after that step. The counts
  // have to agree because output j is later taken for image j without a further check.
  const int count = static_cast<int>(images->images.size());
  if (!module_check_list_count(spec, images->outputs.size(), count, status)) return;
  if (!status->verbose) return;
  for (std::size_t i = 0; i < images->outputs.size(); ++i) {
    std::printf("i %d Output image[%s]\n", static_cast<int>(i), images->outputs[i].c_str());
  }
}

void tesspaircull_tile_geom(TesspaircullParams* params, ModuleStatus* status,
                            const WorldCoor* grf) {
  // This check must come before grf is dereferenced: after a failed GRF read there may be no grid
  // to look at.
  if (module_inherits_failure(status)) return;
  grf_tile_geom(module_double_to_int(grf->nxpix), module_double_to_int(grf->nypix),
                params->tile_xsiz, params->tile_ysiz, false, status, &params->tiles);
}

// Returns true only when the open, the type query and the read all succeed. On false the buffer
// has already been resized and may hold old or partly read values, so the caller must not use it.
bool tesspaircull_read_data(std::vector<float>* pixels, const std::string& name,
                            ModuleStatus* status, long count) {
  if (module_inherits_failure(status)) return false;
  if (status->verbose) {
    std::printf("read_data: Reading input data from FITS file %s\n", name.c_str());
  }
  skyweave::FitsFile f;
  // CFITSIO calls do nothing when handed a positive status, so st has to start at 0; the one test
  // at the end then covers the whole sequence.
  int st = 0, anynul = 0, bitpix = 0;
  float nan = std::numeric_limits<float>::quiet_NaN();
  pixels->resize(static_cast<std::size_t>(count));  // every element is read
  if (skyweave::open_fits_input(f.out(), name.c_str(), &st) == 0 &&
      fits_get_img_type(f.get(), &bitpix, &st) == 0) {
    // Undefined pixels become NaN. In a floating-point image they are NaN
    // already, so the library's check of every pixel is skipped.
    const bool floating = bitpix == FLOAT_IMG || bitpix == DOUBLE_IMG;
    // Elements are counted from 1 in CFITSIO. The NaN matters to the thinning, which counts an
    // element as data only if it is not NaN.
    fits_read_img(f.get(), TFLOAT, 1, count, floating ? nullptr : &nan, pixels->data(), &anynul,
                  &st);
  }
  if (st == 0) return true;
  status->code = module_code(kTpFnReadData, kMsgCouldNotRead);
  return false;
}
