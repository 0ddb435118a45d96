/*
 * Runs tesswarp in a temporary folder and loads the images it leaves there, with their pixel
 * offsets taken from the main image's header.
 */
#include "tests/support/warp_outputs.h"

#include <gtest/gtest.h>

namespace skyweave::testing {

ProgramResult run_tesswarp(const TempDir& dir, const std::vector<std::string>& args) {
  ProgramResult r = run_program("tesswarp", args, dir.path());
  // Only death by a signal fails here; the exit status is left to the caller.
  EXPECT_EQ(r.term_signal, 0) << r.output;
  return r;
}

WarpOutputs read_outputs(const TempDir& dir, const std::string& root, const std::string& unc,
                         bool with_bad) {
  WarpOutputs out;
  out.image = synth::read_fits_image(dir.file("interp_" + root + ".fits"));
  // Here unc completes the file name, extension included, unlike root.
  out.unc = synth::read_fits_image(dir.file("interp_unc_" + unc));
  out.cov = synth::read_fits_image(dir.file("interp_" + root + "_cov.fits"));
  if (with_bad) out.bad = synth::read_fits_image(dir.file("interp_" + root + "_bad.fits"));
  // An offset of -1 stands for a missing keyword.
  out.offset_x = synth::keyword_long(out.image.cards, "TWRPOFFX").value_or(-1);
  out.offset_y = synth::keyword_long(out.image.cards, "TWRPOFFY").value_or(-1);
  return out;
}

}  // namespace skyweave::testing
