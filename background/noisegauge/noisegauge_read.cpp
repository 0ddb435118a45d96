// noisegauge_read_data: the input image, the read-noise image and the two
// bit masks, with the box defaulting and the box-size check.
#include <fitsio.h>

#include <climits>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "background/noisegauge/noisegauge.h"
#include "background/noisegauge/noisegauge_codes.h"
#include "support/common/fits_file.h"
#include "support/common/image_extent.h"
#include "support/common/plain_file.h"
#include "support/output/output_file.h"

namespace {

struct ImageSize {
  long nx = 0;
  long ny = 0;
  long planes = 1;
};

// Opens `name` read-only and reads NAXIS1 to NAXIS3 (one plane when fewer
// than three are found). Returns the CFITSIO status.
int open_image(const std::string& name, skyweave::FitsFile& file, ImageSize& size) {
  // Refused before CFITSIO sees the name, yet reported with a CFITSIO code, so callers treat it
  // like a failed open.
  if (!skyweave::opens_as_plain_file(name.c_str())) return FILE_NOT_OPENED;
  int status = 0;
  skyweave::open_fits_input(file.out(), name.c_str(), &status);
  if (status != 0) return status;
  skyweave::record_input_file(name);
  long naxes[3] = {0, 0, 1};
  int found = 0;
  fits_read_keys_lng(file.get(), "NAXIS", 1, 3, naxes, &found, &status);
  if (status != 0) return status;
  // A header with only NAXIS1 = 512 and NAXIS2 = 256 gives found = 2, hence one plane.
  size = {naxes[0], naxes[1], found < 3 ? 1 : naxes[2]};
  return 0;
}

// Reads count pixels from the first one on, converted by CFITSIO to the memory type that `type`
// names, which must agree with T. The null pointer argument turns off its check for undefined
// pixels.
template <typename T>
int read_pixels(fitsfile* file, int type, long count, T* values) {
  int status = 0;
  int anynull = 0;
  fits_read_img(file, type, 1, count, nullptr, values, &anynull, &status);
  return status;
}

// Loads all planes of the input as doubles and records the dimensions that the read-noise and mask
// readers compare their own files with.
void noisegauge_read_image(NoisegaugeRun& run) {
  const bool verbose = run.status.verbose != 0;
  if (verbose) std::printf("noisegauge_read_image: Opening image file\n");
  skyweave::FitsFile file;
  ImageSize size;
  int status = open_image(run.names.input, file, size);
  if (status == 0) {
    skyweave::ImageExtent extent;
    // The size is tested before any memory is requested, and a refusal shares its code with a
    // failed allocation.
    if (!skyweave::image_extent_fits(file.get(), sizeof(double), LONG_MAX, &extent)) {
      std::printf("noisegauge_read_image: Error - %s\n",
                  skyweave::image_extent_refusal(run.names.input.c_str(), extent).c_str());
      run.status.status_code = kNoisegaugeReadNoMemory;
      return;
    }
    try {
      run.image.values.assign(extent.pixels, 0.0);
    } catch (const std::bad_alloc&) {
      run.status.status_code = kNoisegaugeReadNoMemory;
      return;
    }
    run.image.nx = size.nx;
    run.image.ny = size.ny;
    run.image.planes = size.planes;
    if (verbose) std::printf("noisegauge_read_image: Reading image\n");
    status = read_pixels(file.get(), TDOUBLE, static_cast<long>(run.image.values.size()),
                         run.image.values.data());
  }
  // The close is also attempted after a failed open or read, and its status counts only if nothing
  // failed earlier, so the first error is the one reported.
  const int closed = file.close();
  if (status == 0) status = closed;
  if (status != 0) {
    run.status.status_code = kNoisegaugeReadFits | status;
    return;
  }
  if (verbose) {
    std::printf("noisegauge_read_image: X Length = %d\n", static_cast<int>(run.image.nx));
    std::printf("noisegauge_read_image: Y Length = %d\n", static_cast<int>(run.image.ny));
  }
}

// Overwrites the uniform read noise that allocate_planes put in read_noise_plane. That buffer must
// already have its full size, because its size() is the number of pixels read. Plane counts must
// match too, as there is one value for each pixel of each plane.
void noisegauge_read_readnoise(NoisegaugeRun& run) {
  const bool verbose = run.status.verbose != 0;
  if (verbose) std::printf("noisegauge_read_readnoise: Opening readnoise file\n");
  skyweave::FitsFile file;
  ImageSize size;
  int status = open_image(run.names.readnoise, file, size);
  if (status == 0 &&
      (size.nx != run.image.nx || size.ny != run.image.ny || size.planes != run.image.planes)) {
    if (verbose) {
      std::printf("noisegauge_read_readnoise: Error - Mask and Image are different sizes\n");
    }
    run.status.status_code = kNoisegaugeReadNoiseSize;
    return;
  }
  if (status == 0) {
    if (verbose) std::printf("noisegauge_read_readnoise: Reading mask\n");
    status =
        read_pixels(file.get(), TDOUBLE, static_cast<long>(run.options.read_noise_plane.size()),
                    run.options.read_noise_plane.data());
  }
  const int closed = file.close();
  if (status == 0) status = closed;
  if (status != 0) run.status.status_code = kNoisegaugeReadFits | status;
}

// Only width and height are compared, because the buffer from allocate_planes holds a single
// plane; from a mask file with several planes, just the first is read.
void noisegauge_read_mask(NoisegaugeRun& run, const std::string& name,
                          std::vector<std::int32_t>& mask) {
  if (run.status.verbose)
    std::printf("noisegauge_read_mask: Opening image file %s\n", name.c_str());
  skyweave::FitsFile file;
  ImageSize size;
  int status = open_image(name, file, size);
  if (status == 0) {
    bool fits = true;
    // Each differing axis prints its own message, so a 90 x 80 mask for a 100 x 100 image prints
    // two.
    for (const bool differs : {size.nx != run.image.nx, size.ny != run.image.ny}) {
      if (!differs) continue;
      std::printf("noisegauge_read_mask: Error - mask dimensions do not match image dimensions\n");
      run.status.status_code = kNoisegaugeMaskSize;
      fits = false;
    }
    if (!fits) return;
    if (run.status.verbose) std::printf("noisegauge_read_mask: Reading mask\n");
    status = read_pixels(file.get(), TINT, static_cast<long>(mask.size()), mask.data());
  }
  const int closed = file.close();
  if (status == 0) status = closed;
  if (status != 0) run.status.status_code = kNoisegaugeReadFits | status;
}

// Box defaulting and the multiple-of-box check; false on failure.
bool settle_boxes(NoisegaugeRun& run) {
  NoisegaugeNoise& noise = run.noise;
  const long width = run.image.nx - 2L * run.options.edge;
  const long height = run.image.ny - 2L * run.options.edge;
  // When both sides are 0, one box covers everything inside the edges: a 1024 x 1024 image with
  // edge 4 gets a box of 1016 x 1016.
  if (noise.box_length == 0 && noise.box_height == 0) {
    noise.box_length = static_cast<int>(width);
    noise.box_height = static_cast<int>(height);
  }
  if (run.options.denominator == kNoisegaugeModel) return true;
  // The tests for positive sizes come first so that % cannot divide by zero. For a width of 1016,
  // a length of 127 gives 8 boxes, while 100 leaves 16 pixels over and fails. box_grid depends on
  // this exact fit.
  if (width > 0 && height > 0 && noise.box_length > 0 && noise.box_height > 0 &&
      width % noise.box_length == 0 && height % noise.box_height == 0) {
    return true;
  }
  if (run.status.verbose) {
    std::printf(
        "noisegauge_read_data: Error - Image size is not integral multiple of sample "
        "box size\n");
  }
  run.status.status_code = kNoisegaugeBoxNotFitting;
  return false;
}

// The read-noise plane and the mask planes; false on failure.
bool allocate_planes(NoisegaugeRun& run, bool masks) {
  const std::size_t size = static_cast<std::size_t>(run.image.nx * run.image.ny);
  try {
    if (run.options.denominator == kNoisegaugeModel) {
      // Every pixel of every plane starts with the single read_noise value, so the model has a
      // full plane even when no read-noise image is named.
      run.options.read_noise_plane.assign(size * static_cast<std::size_t>(run.image.planes),
                                          run.options.read_noise);
    }
    // Both masks are allocated even if only one is named; the other stays zero, with no bit set.
    if (masks) {
      run.image.pmask.assign(size, 0);
      run.image.dmask.assign(size, 0);
    }
  } catch (const std::bad_alloc&) {
    run.status.status_code = kNoisegaugeDataNoMemory;
    return false;
  }
  return true;
}

}  // namespace

// The image comes first because its size decides the box check and the buffers, and the buffers
// come before the files read into them. A status code set by one step stops the later ones.
void noisegauge_read_data(NoisegaugeRun& run) {
  if (run.status.status_code != 0) return;
  noisegauge_read_image(run);
  if (run.status.status_code != 0) return;
  if (!settle_boxes(run)) return;
  run.noise.nx = run.image.nx;
  run.noise.ny = run.image.ny;
  // Processing only the first or last plane leaves one noise plane for an image of several;
  // set_structure in the output code recognises that difference and sets NAXIS3 to 1.
  run.noise.planes = run.options.data_plane == kNoisegaugeAllPlanes ? run.image.planes : 1;
  if (run.status.debug) {
    std::printf("noisegauge_read_data: Image LengthX = %d  LengthY = %d\n",
                static_cast<int>(run.image.nx), static_cast<int>(run.image.ny));
    std::printf("noisegauge_read_data: Noise LengthX = %d  LengthY = %d\n",
                static_cast<int>(run.noise.nx), static_cast<int>(run.noise.ny));
  }
  const bool masks = !run.names.pmask.empty() || !run.names.dmask.empty();
  if (!allocate_planes(run, masks)) return;
  // A read-noise image named for another denominator is not opened.
  if (run.options.denominator == kNoisegaugeModel && !run.names.readnoise.empty()) {
    noisegauge_read_readnoise(run);
    if (run.status.status_code != 0) return;
  }
  if (!run.names.pmask.empty()) noisegauge_read_mask(run, run.names.pmask, run.image.pmask);
  if (run.status.status_code == 0 && !run.names.dmask.empty()) {
    noisegauge_read_mask(run, run.names.dmask, run.image.dmask);
  }
}
