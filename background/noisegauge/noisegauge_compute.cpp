// noisegauge_compute: masking, the noise of every processed plane, and the
// signal-to-noise that replaces the image values.
#include <cstdio>
#include <limits>
#include <new>
#include <vector>

#include "background/noisegauge/noisegauge.h"
#include "background/noisegauge/noisegauge_codes.h"
#include "background/noisegauge/noisegauge_grid.h"

namespace {

// Computes a noise value for each pixel of the processed planes and divides the signal by it.
// Masked pixels first become NaN in the image itself; then each plane is copied out, given its
// noise by the instrument model or by the box grid, and gathered into arrays covering all
// processed planes. Only when every plane is through are the results put back into the run record,
// so an early end leaves the image masked but without signal-to-noise. Failures travel as a status
// code in the record plus a false return that stops the plane loop.
NoisegaugeEstimator estimator_of(int denominator) {
  switch (denominator) {
    case kNoisegaugeStdDev: return calculateSigma;
    case kNoisegaugeDataScale: return calculateDataScale;
    default: return calculateGaussDev;
  }
}

// The masks' first plane marks the pixel in every plane of the image.
void apply_masks(NoisegaugeImage& image) {
  // With neither mask present the image is untouched. Once either is present both are indexed
  // below, so both must then hold at least nx * ny entries.
  if (image.pmask.empty() && image.dmask.empty()) return;
  const long plane = image.nx * image.ny;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (long p = 0; p < image.planes; ++p) {
    for (long i = 0; i < plane; ++i) {
      // A pixel is dropped when it shares any bit with the selection. With the default 16384, a
      // mask value of 16385 marks the pixel and a value of 3 does not.
      if ((image.pmask[i] & image.pmask_bits) != 0 || (image.dmask[i] & image.dmask_bits) != 0) {
        image.values[p * plane + i] = nan;
      }
    }
  }
}

void dump_debug(const NoisegaugeRun& run, long plane_size, long all_size) {
  std::printf("Data Dump\n");
  std::printf("SNRP_Image->LengthX=%d     SNRP_Image->LengthY=%d\n",
              static_cast<int>(run.image.nx), static_cast<int>(run.image.ny));
  std::printf("SNRP_Noise->BoxLengthX=%d  SNRP_Noise->BoxLengthY=%d\n", run.noise.box_length,
              run.noise.box_height);
  std::printf("SNRP_Comp->EdgePixels=%d\n", run.options.edge);
  std::printf("trimfrac=%f\n", run.options.trim_fraction);
  std::printf("Allocated array sizes\n");
  std::printf("2D -> %d pixels\n", static_cast<int>(plane_size));
  std::printf("3D -> %d pixels\n", static_cast<int>(all_size));
}

// The noise of one plane by the box grid; false when the computation ends.
bool box_noise(NoisegaugeRun& run, const std::vector<double>& plane, std::vector<double>& noise) {
  const bool verbose = run.status.verbose != 0;
  const int nx = static_cast<int>(run.image.nx);
  const int ny = static_cast<int>(run.image.ny);
  const int b = run.noise.box_length;
  const int c = run.noise.box_height;
  if (verbose) std::printf("noisegauge_compute: Filling interpolation grid\n");
  // The estimator is passed as a function pointer. The bad-pixel counts go into one array used for
  // every plane, so no separate copy is kept per plane.
  const int result = FillGrid(plane.data(), nx, ny, noise.data(), b, c,
                              run.noise.bad_counts.data(), estimator_of(run.options.denominator),
                              run.options.edge, run.options.trim_fraction);
  if (result == kFillGridTooManyBad) {
    if (verbose) {
      std::printf("noisegauge_compute: Too many bad pixels encountered filling grid - aborting\n");
    }
    run.status.status_code = kNoisegaugeTooManyBad;
    return false;
  }
  // Unlike the other failures this one does not stop the work: the status is recorded, but this
  // plane is still interpolated and the following planes are still processed. The message prints
  // without the verbose flag.
  if (result == kFillGridUndefinedBox) {
    std::printf("noisegauge_compute: Number of bad pixels exceeds %d%% of sample\n", 50);
    run.status.status_code = kNoisegaugeUndefinedBox;
  } else if (result != kFillGridDone) {
    std::printf("noisegauge_compute: Memory allocation error - aborting\n");
    run.status.status_code = kNoisegaugeComputeNoMemory;
    return false;
  }
  if (verbose) std::printf("noisegauge_compute: Interpolating\n");
  // Filling, interpolating and extrapolating all work on the same noise array with the same box
  // sizes and edge, each building on what the step before left there, so their order is fixed.
  BiLinearInterp(noise.data(), nx, ny, b, c, run.options.edge);
  if (verbose) std::printf("noisegauge_compute: Extrapolating edge pixels \n");
  EdgeExtrapolate(noise.data(), nx, ny, b, c, run.options.edge);
  return true;
}

// The per-plane loop over the processed planes; false when it ends early.
bool noise_of_planes(NoisegaugeRun& run, std::vector<double>& values, std::vector<double>& noise) {
  const long plane_size = run.image.nx * run.image.ny;
  std::vector<double> plane(static_cast<std::size_t>(plane_size));
  std::vector<double> plane_noise(static_cast<std::size_t>(plane_size));
  const bool debug = run.status.debug != 0;
  for (long p = 0; p < run.noise.planes; ++p) {
    // For the last-plane choice the source is fixed while p still numbers the output slot: with 10
    // image planes, plane 9 is read and stored as plane 0. Otherwise source and slot agree, which
    // needs noise.planes to be no larger than image.planes.
    const long source = run.options.data_plane == kNoisegaugeLastPlane ? run.image.planes - 1 : p;
    if (debug) std::printf("debug - set frame start & stop\n");
    const long start = source * plane_size;
    std::copy(run.image.values.begin() + start, run.image.values.begin() + start + plane_size,
              plane.begin());
    // The work array is reused from plane to plane; clearing it keeps the previous plane's noise
    // out of this one.
    std::fill(plane_noise.begin(), plane_noise.end(), 0.0);
    if (run.options.denominator == kNoisegaugeModel) {
      if (run.status.verbose) std::printf("noisegauge_compute: Computing model noise\n");
      // Reads one read-noise value per pixel, so read_noise_plane must already hold plane_size
      // entries, even when a single read noise was given.
      calculateModel(plane.data(), plane_noise.data(), plane_size, run.options.gain,
                     run.options.read_noise_plane.data(), run.options.confusion_sigma);
    } else if (!box_noise(run, plane, plane_noise)) {
      return false;
    }
    // Stored by output slot p rather than by source plane, so signal and noise line up index for
    // index for the division later.
    std::copy(plane.begin(), plane.end(), values.begin() + p * plane_size);
    std::copy(plane_noise.begin(), plane_noise.end(), noise.begin() + p * plane_size);
    if (debug) {
      std::printf("debug - finished copy start = %d  stop=%d  frameindex=%d  index=%d\n",
                  static_cast<int>(start), static_cast<int>(start + plane_size),
                  static_cast<int>(source), static_cast<int>(p));
      dump_debug(run, plane_size, plane_size * run.noise.planes);
    }
  }
  return true;
}

}  // namespace

void noisegauge_compute(NoisegaugeRun& run) {
  if (run.status.status_code != 0) return;
  if (run.status.verbose) std::printf("noisegauge_compute: Allocating local memory\n");
  // Counts processed planes, not image planes; the result arrays are sized by it.
  const long all = run.image.nx * run.image.ny * run.noise.planes;
  std::vector<double> values;
  std::vector<double> noise;
  try {
    values.resize(static_cast<std::size_t>(all));
    noise.resize(static_cast<std::size_t>(all));
    if (run.options.denominator != kNoisegaugeModel) {
      // Boxes that fit inside the excluded border, by integer division: 128 pixels with an edge of
      // 4 and boxes of 24 give (128 - 8) / 24 = 5 per axis, 25 in all for a square image. Both box
      // sizes must be nonzero by now, so the 0 that means the whole image has to be replaced
      // before this step.
      const int boxes = static_cast<int>(((run.image.nx - 2 * run.options.edge) /
                                          run.noise.box_length) *
                                         ((run.image.ny - 2 * run.options.edge) /
                                          run.noise.box_height));
      run.noise.bad_counts.assign(static_cast<std::size_t>(boxes), 0);
    }
  } catch (const std::bad_alloc&) {
    run.status.status_code = kNoisegaugeComputeNoMemory;
    return;
  }
  // Must come before the planes are copied out, since the estimators and the model recognise an
  // excluded pixel only by its NaN.
  apply_masks(run.image);
  if (run.status.debug) {
    std::printf("debug - noise lengthZ = %d   image lengthZ = %d\n",
                static_cast<int>(run.noise.planes), static_cast<int>(run.image.planes));
  }
  try {
    if (!noise_of_planes(run, values, noise)) return;
  } catch (const std::bad_alloc&) {  // the two plane arrays
    run.status.status_code = kNoisegaugeComputeNoMemory;
    return;
  }
  if (run.status.verbose) std::printf("noisegauge_compute: Computing signal to noise\n");
  ComputeSNR(values.data(), noise.data(), all);
  if (run.status.debug) std::printf("debug - writing results to structs\n");
  // Overwrites the front of the image array without resizing it. If fewer planes were processed
  // than the image has, the remaining planes still hold the masked input, so readers must go by
  // noise.planes.
  std::copy(values.begin(), values.end(), run.image.values.begin());
  // Hands the array over without a copy; the local vector is not used after this.
  run.noise.values = std::move(noise);
  if (run.status.verbose) std::printf("noisegauge_compute: Freeing allocated memory\n");
}
