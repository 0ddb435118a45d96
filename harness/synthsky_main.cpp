// synthsky: writes the small synthetic data set of the mosaic road.
//   synthsky <output folder> [number of frames] [seed]
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "harness/harness_usage.h"
#include "synth/synthsky.h"

int main(int argc, char** argv) {
  const int usage = harness_usage_status(
      argc, argv, 1, 3, "usage: synthsky <output folder> [number of frames] [seed]\n");
  if (usage >= 0) return usage;
  if (!harness_output_name_ok("synthsky", "output folder", argv[1])) return 64;
  SynthSpec spec;
  spec.hits = 20;
  spec.offset_range = 5.0;
  spec.pointing_error = true;
  // Stars of one width in MJy/sr, so that starfit fits them with one PRF
  // and gives microjansky.
  spec.star_sigma_min = spec.star_sigma_max = 1.6;
  spec.bunit = "MJy/sr";
  // Three times the default star count, so that every frame holds enough
  // stars for the pointing refinement, kept 12 px apart: at sigma 1.6 px a
  // neighbour leaves no measurable light in a star's 7 x 7 fitting box.
  spec.stars = 450;
  spec.star_separation_px = 12.0;
  if (argc > 2) spec.frames = std::atoi(argv[2]);
  if (argc > 3) spec.seed = static_cast<std::uint64_t>(std::strtoull(argv[3], nullptr, 10));
  if (spec.frames < 1 || spec.frames > 99) {
    std::printf("synthsky: the number of frames must be 1 to 99\n");
    return 64;
  }
  try {
    synth_write_dataset(spec, argv[1]);
  } catch (const std::exception& e) {
    std::printf("synthsky: %s\n", e.what());
    return 64;
  }
  std::printf(
      "synthsky: %d frames of %ld x %ld pixels (TAN-SIP order %d), their uncertainty "
      "images, frames.lst, uncs.lst, frames.tbl, stars.tbl, prf.fits, prfmap.tbl, "
      "hits.tbl (%d single-pixel hits of %.0f sigma), 16-bit masks flagging every second hit "
      "(masks.lst) and "
      "offsets.tbl (background offsets of up to +-%.0f) written to %s\n",
      spec.frames, spec.size, spec.size, spec.sip_order, spec.hits, spec.hit_sigmas,
      spec.offset_range, argv[1]);
  std::printf(
      "synthsky: headers with a seeded pointing error, the source tables (tables.lst), "
      "abs.lst, field_grf.tbl and the true pointing pointing_truth.tbl\n");
  return 0;
}
