// dualveil's outputs against numpy's where() on the same files, maps of 0
// that leave the long exposure as it is, and the headers of both outputs.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "frametools/dualveil/tests/dualveil_fixture.h"
#include "synth/fits_readback.h"
#include "tests/support/python_check.h"

namespace {

using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;

std::string key_of(const std::string& card) {
  std::string k = card.substr(0, 8);
  return k.erase(k.find_last_not_of(' ') + 1);
}

// numpy's differing pixels of the repaired image and of the mask, the
// number of flagged pixels and VLZNDEPI, and the mask's pixel type.
std::string numpy_check(const TempDir& d) {
  std::vector<std::string> args;
  for (const char* name :
       {"long.fits", "short.fits", "det.fits", "diff.fits", "repaired.fits", "mask.fits"}) {
    args.push_back(d.file(name));
  }
  const ProgramResult py = skyweave::testing::run_python(
      skyweave::testing::source_dir() + "/frametools/dualveil/tests/dualveil_check.py", args);
  if (py.exit_status == skyweave::testing::kPythonModuleMissing) return "";
  EXPECT_EQ(py.exit_status, 0) << py.output;
  return py.output;
}

TEST(DualveilRepair, EqualsNumpysWhereBitForBit) {
  TempDir d;
  dualveil_test::write_inputs(d, false);
  const ProgramResult r = dualveil_test::run_dualveil(d, dualveil_test::run_arguments());
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const std::string check = numpy_check(d);
  if (check.empty()) GTEST_SKIP() << "no astropy";
  std::istringstream in(check);
  long repaired_differ = -1, mask_differ = -1, flagged = -1, echoed = -1, itemsize = 0;
  std::string kind;
  ASSERT_TRUE(in >> repaired_differ >> mask_differ >> flagged >> echoed >> kind >> itemsize)
      << check;
  EXPECT_EQ(repaired_differ, 0);
  EXPECT_EQ(mask_differ, 0);
  EXPECT_EQ(echoed, flagged);
  // (3/6)^2 of the pixels are flagged by both maps.
  EXPECT_GT(flagged, 5000);
  EXPECT_EQ(kind + std::to_string(itemsize), "u1");
  // NaN of the short exposure comes through where the pixel is replaced,
  // and NaN of the long one stays elsewhere: both kinds occur here.
  const auto repaired = skyweave::synth::read_fits_image(d.file("repaired.fits"));
  const auto mask = skyweave::synth::read_fits_image(d.file("mask.fits"));
  int nan_replaced = 0, nan_kept = 0;
  for (size_t i = 0; i < repaired.pixels.size(); ++i) {
    if (repaired.pixels[i] != repaired.pixels[i]) (mask.pixels[i] != 0 ? nan_replaced : nan_kept)++;
  }
  EXPECT_GT(nan_replaced, 0);
  EXPECT_GT(nan_kept, 0);
}

TEST(DualveilRepair, MapsOfZeroLeaveTheLongExposure) {
  TempDir d;
  dualveil_test::write_inputs(d, true);
  const ProgramResult r = dualveil_test::run_dualveil(d, dualveil_test::run_arguments());
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const auto in = skyweave::synth::read_fits_image(d.file("long.fits"));
  const auto repaired = skyweave::synth::read_fits_image(d.file("repaired.fits"));
  const auto mask = skyweave::synth::read_fits_image(d.file("mask.fits"));
  ASSERT_EQ(repaired.pixels.size(), in.pixels.size());
  EXPECT_EQ(
      std::memcmp(repaired.pixels.data(), in.pixels.data(), in.pixels.size() * sizeof(double)), 0);
  EXPECT_EQ(mask.pixels, std::vector<double>(in.pixels.size(), 0.0));
  EXPECT_EQ(skyweave::synth::keyword_long(repaired.cards, "VLZNDEPI"), 0);
}

// Both outputs: the long exposure's cards, the program keywords, then the
// echo in the order of the names and the count last; fitsverify accepts both.
TEST(DualveilRepair, OutputsCarryTheLongExposuresHeaderAndTheEcho) {
  TempDir d;
  dualveil_test::write_inputs(d, false);
  const ProgramResult r = dualveil_test::run_dualveil(d, dualveil_test::run_arguments());
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const std::vector<std::string> in = skyweave::synth::read_fits_cards(d.file("long.fits"));
  for (const char* name : {"repaired.fits", "mask.fits"}) {
    SCOPED_TRACE(name);
    const auto out = skyweave::synth::read_fits_image(d.file(name));
    EXPECT_EQ(out.bitpix, std::string(name) == "mask.fits" ? 8 : -32);
    ASSERT_GT(out.cards.size(), in.size());
    for (size_t k = 0; k < in.size(); ++k) {
      // The structural cards are the output's own, with the library's comments.
      const std::string key = key_of(in[k]);
      const bool own = key == "SIMPLE" || key == "BITPIX" || key.rfind("NAXIS", 0) == 0;
      EXPECT_EQ(own ? key_of(out.cards[k]) : out.cards[k], own ? key : in[k]);
    }
    std::vector<std::string> rest;
    for (size_t k = in.size(); k < out.cards.size(); ++k) rest.push_back(key_of(out.cards[k]));
    const std::vector<std::string> expected = {"DATE",     "VLZPROC",  "VLZVERSN", "VLZIMAGE",
                                               "VLZRTIME", "VLZINFIL", "VLZINFIS", "VLZINDET",
                                               "VLZINDDT", "VLZOFIX",  "VLZOMASK", "VLZNDEPI"};
    EXPECT_EQ(rest, expected);
    EXPECT_EQ(skyweave::synth::keyword_string(out.cards, "VLZPROC"), "dualveil");
    EXPECT_EQ(skyweave::synth::keyword_double(out.cards, "VLZVERSN"), 1.0);
    EXPECT_EQ(skyweave::synth::keyword_string(out.cards, "VLZOFIX"), "mask.fits");
    EXPECT_EQ(skyweave::synth::keyword_string(out.cards, "VLZOMASK"), "repaired.fits");
    const ProgramResult v =
        skyweave::testing::run_program("/usr/bin/fitsverify", {"-q", d.file(name)});
    EXPECT_EQ(v.exit_status, 0) << v.output;
  }
}

}  // namespace
