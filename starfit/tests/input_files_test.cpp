// Reading one frame with its uncertainty image (weights, PMask, gain
// correction), the sizes that must agree, and the instrument default of
// user mode.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "pixcore/fits_image.h"
#include "pixcore/masks.h"
#include "starfit/descriptors.h"
#include "starfit/input_files.h"
#include "starfit/process.h"
#include "starfit/run_state.h"
#include "starfit/tests/starfit_test_support.h"
#include "synth/fits_frames.h"
#include "synth/text_files.h"

namespace {

using namespace starfit;
using pixcore::FitsInputImage;
using pixcore::SigmaMask;

const double kNan = std::numeric_limits<double>::quiet_NaN();

// The objects of a run that Read_Input works with, parsed and read as the
// run does before the fitting.
struct RunInputs {
  MyTableOutputList table{OutExtractLabel, OutputRaDecLabel, RhoMaxLabel,        pixcore::kRequired,
                          kOutColumns,     OUT_COLUMN_LABEL, OUT_COLUMN_DATATYPE};
  // The lists, maps and masks are built from the run's labels, so run_with has to be called before
  // a RunInputs is made.
  pixcore::File image_list{ImageListLabel, pixcore::kRequired};
  pixcore::File sigma_list{SigmaListLabel, pixcore::kOptionalQuiet};
  MapFile tile_map{TileMapLabel, pixcore::kOptionalQuiet};
  MapFile detection_map{TilelinkLabel, pixcore::kOptionalQuiet};
  pixcore::InputMask pmask{PMaskLabel, PMaskValueLabel, pixcore::kOptionalQuiet};
  std::unique_ptr<FitsInputImage> gain = std::make_unique<FitsInputImage>(
      GainCorrectionLabel, pixcore::kPixelFloat, pixcore::kOptionalQuiet);

  RunInputs() {
    // No call in this struct is handed the gain image; it is shared through this global, which
    // therefore has to be set before parsing and reading start.
    Gain_Correction_Image = gain.get();
    Parse_Input(table, image_list, sigma_list, tile_map, detection_map, pmask);
    ReadInputFiles(image_list, sigma_list, pmask);
  }
  // The destructor body runs before the members are destroyed, so the global is cleared while the
  // image still exists and never points at a freed one when the next case starts.
  ~RunInputs() { Gain_Correction_Image = nullptr; }

  // Frame `line` of the image list with its uncertainty image, as the
  // image cache reads it.
  void read_frame(FitsInputImage& frame, SigmaMask& sigma) {
    // Both flags tell what the constructor managed to open or read, so a run without an
    // uncertainty list or PMask takes the unit-weight or unmasked path through the same call.
    Read_Input(frame, sigma, pmask, sigma_list.Opened(), pmask.haveData());
  }
};

class FrameReading : public starfit_test::StarfitTest {
 protected:
  std::string list(const std::string& name, const std::vector<std::string>& files) {
    skyweave::synth::write_list_file(dir.file(name), files);
    return dir.file(name);
  }
  std::string mask(const std::string& name, long nx, const std::vector<double>& bits) {
    // The height is the number of values divided by nx, in whole numbers, so bits must fill
    // complete rows: 6 values with nx = 3 make a 3 by 2 mask.
    return image(name, nx, static_cast<long>(bits.size()) / nx, bits, 16);
  }
};

void expect_pixels(const float* got, const std::vector<double>& expected) {
  // Only as many pixels as expected holds are compared, so the caller checks the image size
  // separately and got must have at least that many.
  for (size_t i = 0; i < expected.size(); ++i) {
    // NaN compares unequal even to itself and needs its own branch. The other values are narrowed
    // to float first, so that the comparison can be exact.
    if (std::isnan(expected[i])) {
      EXPECT_TRUE(std::isnan(got[i])) << "pixel " << i;
    } else {
      EXPECT_EQ(got[i], static_cast<float>(expected[i])) << "pixel " << i;
    }
  }
}

TEST_F(FrameReading, WeightsMasksAndGain) {
  const std::string frame = image("frame.fits", 2, 2, {10, 10, kNan, 10});
  const std::string sigma = image("sigma.fits", 2, 2, {0.5, kNan, 0.5, 0.5});
  // The mask value is tested by bits: 2 & 4 is 0, so pixel 1 stays, while 4 & 4 is not 0 and pixel
  // 3 is rejected.
  const std::string pmask = mask("pmask.fits", 2, {0, 2, 0, 4});  // value 4 rejects pixel 3 only
  const std::string gain = image("gain.fits", 2, 2, {4, 0, 4, -1});
  struct Case {
    const char* name;
    bool with_sigma, with_pmask, with_gain;
    std::vector<double> frame, weights;
  };
  // A weight of -1 marks a rejected pixel, and any one cause is enough: pixel 2 is NaN in the
  // frame and so is rejected in every row, pixel 1 by its NaN uncertainty, pixel 3 by the PMask.
  // Rejection shows in the weights alone; the frame values stay as read. A gain of 0 or -1 does
  // not reject its pixel either, so the weights of the last row equal those of the first.
  const std::vector<Case> cases = {
      {"unit weights", false, false, false, {10, 10, kNan, 10}, {1, 1, -1, 1}},
      {"unit weights and PMask", false, true, false, {10, 10, kNan, 10}, {1, 1, -1, -1}},
      {"uncertainties", true, false, false, {10, 10, kNan, 10}, {0.5, -1, -1, 0.5}},
      {"uncertainties and PMask", true, true, false, {10, 10, kNan, 10}, {0.5, -1, -1, -1}},
      // sqrt(4) = 2; a gain of 0 or below, or a NaN frame pixel, changes nothing.
      {"gain correction", false, false, true, {20, 10, kNan, 10}, {1, 1, -1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> items = {"OutExtractList = " + dir.file("out.tbl"),
                                      "ImageListName = " + list("images.lst", {frame})};
    if (c.with_sigma) items.push_back("SigmaFilenameList = " + list("sigma.lst", {sigma}));
    if (c.with_pmask) {
      items.push_back("PMaskFileName = " + pmask);
      items.push_back("PMask_Value = 4");
    }
    if (c.with_gain) items.push_back("GainCorrectionImage = " + gain);
    run_with(items);
    // Made anew for each case, after run_with, so that the files and the gain pointer of one case
    // do not reach the next.
    RunInputs run;
    FitsInputImage data(frame.c_str(), pixcore::kPixelFloat, pixcore::kRequired);
    SigmaMask weights(c.with_sigma ? sigma.c_str() : "", pixcore::kRequired);
    run.read_frame(data, weights);
    // Fatal on failure, because the comparisons below read through both pointers. The weights
    // buffer must exist in the unit-weight cases too, where no uncertainty file is given and its 2
    // by 2 size has to follow the frame.
    ASSERT_TRUE(data.fdata != nullptr && weights.fdata != nullptr);
    EXPECT_EQ(weights.getX(), 2);
    EXPECT_EQ(weights.getY(), 2);
    expect_pixels(data.fdata, c.frame);
    expect_pixels(weights.fdata, c.weights);
  }
}

TEST_F(FrameReading, ImagesOfAnotherSizeEndTheRun) {
  const std::string frame = image("frame.fits", 2, 2, {1, 2, 3, 4});
  // The wide images share the frame's height of 2 and differ only in width, 3 against 2, so a
  // check of the height alone would let them through.
  const std::string wide = image("wide.fits", 3, 2, {1, 1, 1, 1, 1, 1});
  const std::string wide_mask = mask("wide_mask.fits", 3, {0, 0, 0, 0, 0, 0});
  struct Fatal {
    const char* name;
    std::vector<std::string> items;
    std::string message;
  };
  // The uncertainty message names the uncertainty image, while the PMask and gain messages name
  // the frame.
  const std::vector<Fatal> cases = {
      {"PMask",
       {"PMaskFileName = " + wide_mask, "PMask_Value = 1"},
       "ERROR: STARFIT: input image and PMask are of different sizes  in " + frame + "\n"},
      {"uncertainty image",
       {"SigmaFilenameList = " + list("sigma.lst", {wide})},
       "ERROR: STARFIT: input image and Sigma are of different sizes  in " + wide + "\n"},
      {"gain correction image",
       {"GainCorrectionImage = " + wide},
       "ERROR: STARFIT: input image and gain correction image are of different sizes  in " + frame +
           "\n"},
  };
  for (const Fatal& f : cases) {
    SCOPED_TRACE(f.name);
    std::vector<std::string> items = f.items;
    items.push_back("ImageListName = " + list("images.lst", {frame}));
    items.push_back("OutExtractList = " + dir.file("out.tbl"));
    // True when the first item starts with "Sigma". That item has to stay first in its case, since
    // it decides which file the weights are opened from.
    const bool with_sigma = f.items[0].rfind("Sigma", 0) == 0;
    // The whole run is set up inside the child, so its settings do not leak into the next case.
    // Stdout is flushed before it is joined to stderr; otherwise text still buffered from the
    // setup would land in the output being matched. Reaching the exit with 0 means that the size
    // check did not end the run.
    EXPECT_EXIT(
        {
          run_with(items);
          RunInputs run;
          FitsInputImage data(frame.c_str(), pixcore::kPixelFloat, pixcore::kRequired);
          SigmaMask weights(with_sigma ? wide.c_str() : "", pixcore::kRequired);
          std::fflush(stdout);
          dup2(2, 1);
          run.read_frame(data, weights);
          std::exit(0);
        },
        ::testing::ExitedWithCode(0x48), starfit_test::fatal_pattern(f.message, 0x270048));
  }
}

class InstrumentDefault : public starfit_test::StarfitTest {
 protected:
  // An image list whose first frame carries the given instrument keywords.
  std::string frame_list(const std::vector<std::string>& cards) {
    skyweave::synth::FrameDescription frame;
    frame.nx = frame.ny = 8;
    frame.extra_cards = cards;
    skyweave::synth::write_frame(dir.file("first.fits"), frame);
    // The second frame is listed but not written here, so the default has to come from the first
    // frame's header alone.
    skyweave::synth::write_list_file(dir.file("images.lst"),
                                     {dir.file("first.fits"), "second.fits"});
    return dir.file("images.lst");
  }
  // The grouping distance a run ends up with.
  double distance(const std::vector<std::string>& items, const std::vector<std::string>& words) {
    run_with(items, words);
    Process process = MakeProcess();
    // Parsing comes before the default is applied, because the default may only fill in a distance
    // that the run's own settings left at 0.
    process.Parse();
    pixcore::File image_list(ImageListLabel, pixcore::kRequired);
    image_list.Parse();
    ApplyInstrumentDefault(image_list);
    return ANGULAR_DIST;
  }
};

TEST_F(InstrumentDefault, ByInstrumentAndChannel) {
  using skyweave::synth::fits_card;
  struct Case {
    std::vector<std::string> cards;
    double arcsec;
  };
  // An expected 0 means that no default was found: the channel is not one with a distance for that
  // instrument, or the instrument is unknown or not given. For MELK the channel decides the
  // distance, for KORU both channels tried give 2.
  const std::vector<Case> cases = {
      {{fits_card("INSTRUME", "KORU"), fits_card("CHNLNUM", 1)}, 2.0},
      {{fits_card("INSTRUME", "KORU"), fits_card("CHNLNUM", 4)}, 2.0},
      {{fits_card("INSTRUME", "MELK"), fits_card("CHNLNUM", 1)}, 6.0},
      {{fits_card("INSTRUME", "MELK"), fits_card("CHNLNUM", 2)}, 18.0},
      {{fits_card("INSTRUME", "MELK"), fits_card("CHNLNUM", 3)}, 0.0},
      {{fits_card("INSTRUME", "OSK"), fits_card("CHNLNUM", 1)}, 0.0},
      {{fits_card("CHNLNUM", 1)}, 0.0},  // no instrument
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards[0]);
    // ANGULAR_DIST outlives a case. Without the reset, the 18 set for channel 2 would count as a
    // given distance in the channel 3 case, which expects 0.
    starfit::reset_run_state();
    const std::string images = frame_list(c.cards);
    EXPECT_EQ(distance({"InputType = image_list", "ImageListName = " + images}, {"-ui"}), c.arcsec);
  }
}

TEST_F(InstrumentDefault, OnlyInUserModeAndOnlyWithoutAGivenDistance) {
  using skyweave::synth::fits_card;
  const std::string images = frame_list({fits_card("INSTRUME", "KORU"), fits_card("CHNLNUM", 2)});
  struct Case {
    const char* name;
    std::vector<std::string> items;
    std::vector<std::string> words;
    double arcsec;
  };
  // User mode is switched on once by the User_Input item and once by the -ui word. The frame alone
  // would give 2, so 3.5 shows that a given distance wins, and 0 that nothing is applied outside
  // user mode.
  const std::vector<Case> cases = {
      {"a given 0 is no distance", {"Angular_Distance = 0", "User_Input = 1"}, {}, 2.0},
      {"a given distance stays", {"Angular_Distance = 3.5"}, {"-ui"}, 3.5},
      {"not in user mode", {}, {}, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears both the distance and the user mode of the case before; the last case depends on
    // starting with neither.
    starfit::reset_run_state();
    std::vector<std::string> items = c.items;
    items.push_back("InputType = image_list");
    items.push_back("ImageListName = " + images);
    EXPECT_EQ(distance(items, c.words), c.arcsec);
  }
}

}  // namespace
