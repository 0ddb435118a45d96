// The flux conversion factor from the first frame's BUNIT and pixel area.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "pixcore/file.h"
#include "starfit/descriptors.h"
#include "starfit/point_source_table.h"
#include "starfit/tests/starfit_test_support.h"
#include "synth/fits_frames.h"
#include "synth/text_files.h"

namespace {

using namespace starfit;
using skyweave::synth::fits_card;
using skyweave::synth::FrameDescription;
using skyweave::synth::LinearForm;

// The factor comes back as a member of the table, the units as the last cell of the process-wide
// echo list, so last_units has to be called after factor_of with nothing else echoed in between.
class FluxConversion : public starfit_test::StarfitTest {
 protected:
  // The factor of an image list whose first frame is `frame`, with what
  // the call printed (not captured when `printed` is null).
  double factor_of(const FrameDescription& frame, std::string* printed) {
    const std::string path = dir.file("frame.fits");
    skyweave::synth::write_frame(path, frame);
    const std::string list = dir.file("images.lst");
    skyweave::synth::write_list_file(list, {path});
    run_with({"ImageListName = " + list, "OutExtractList = " + dir.file("out.tbl")});
    MyTableOutputList table(OutExtractLabel, OutputRaDecLabel, RhoMaxLabel, pixcore::kRequired,
                            kOutColumns, OUT_COLUMN_LABEL, OUT_COLUMN_DATATYPE);
    pixcore::File images(ImageListLabel, pixcore::kRequired);
    images.Parse();
    // The exit test passes null because it has already sent stdout to stderr, where its message is
    // matched; capturing here would take that text away from the matcher.
    if (printed == nullptr) {
      table.FindConversionFactor(images);
    } else {
      *printed = pixcore_test::captured_stdout([&] { table.FindConversionFactor(images); });
    }
    return table.conversion_factor;
  }

  // The text of the last echoed cell (the output flux units).
  static std::string last_units() {
    // Neither an empty list nor the type of the last cell is checked here: there must be at least
    // one node, and the tail must hold a StringCell.
    const pixcore::OutputNode* node = pixcore::object::Stat.list.head;
    while (node->next != nullptr) node = node->next;
    return static_cast<const pixcore::StringCell*>(node->cell)->value;
  }
};

FrameDescription cdelt_frame(const std::string& bunit, double cdelt1, double cdelt2) {
  FrameDescription frame;
  frame.nx = frame.ny = 8;
  frame.form = LinearForm::kCdeltCrota;
  frame.cdelt1 = cdelt1;
  frame.cdelt2 = cdelt2;
  // An empty bunit leaves the card out altogether, which makes the "no BUNIT" case.
  if (!bunit.empty()) frame.extra_cards.push_back(fits_card("BUNIT", bunit));
  return frame;
}

TEST_F(FluxConversion, UnitsAndPixelAreas) {
  FrameDescription cd = cdelt_frame("MJy/sr", 0, 0);
  cd.form = LinearForm::kCd;
  // The determinant is -0.0002 * 0.0003 - 0.0001 * 0.0001 = -7e-8 square degrees; the factor takes
  // its size, 7e-8 * 304617408 = 21.32.
  cd.cd = std::array<double, 4>{-0.0002, 0.0001, 0.0001, 0.0003};
  struct Case {
    const char* name;
    FrameDescription frame;
    double factor;
    std::string units;
    std::string printed;
  };
  // One square degree is 3.04617408e-4 sr and 1 MJy is 1e12 microJy, hence 304617408. A square
  // degree is also 3600 * 3600 = 12960000 square arcsec, so pixels of 0.0005 degrees (1.8 arcsec)
  // give 3.24. The negative CDELT1 must not make the factor negative.
  const std::vector<Case> cases = {
      {"MJy/sr from CDELT", cdelt_frame("MJy/sr", -0.000333, 0.000333),
       0.000333 * 0.000333 * 304617408.0, "microJansky", ""},
      {"MJy/sr from the CD matrix", cd, (0.0002 * 0.0003 + 0.0001 * 0.0001) * 304617408.0,
       "microJansky", ""},
      {"microjansky per square arcsec", cdelt_frame("microJy arcsec**(-2)", -0.0005, 0.0005),
       0.0005 * 0.0005 * 12960000.0, "microJansky", ""},
      {"DN", cdelt_frame("DN", -0.000333, 0.000333), 1.0, "Units of the input image",
       "Warning, the units DN are not of surface brightness,\nproceed at your own risk!\n"},
      {"no BUNIT", cdelt_frame("", -0.000333, 0.000333), 1.0, "Units of the input image",
       "Warning, keyword BUNIT is not specified,\nproceed at your own risk!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string printed;
    const double factor = factor_of(c.frame, &printed);
    EXPECT_NEAR(factor, c.factor, 1e-6 * c.factor);
    EXPECT_EQ(last_units(), c.units);
    EXPECT_EQ(printed, c.printed);
  }
  std::string printed;
  // A plain number, so that a mistake in the constants of the table above cannot hide in both
  // places: 0.000333 squared times 304617408 is 33.779.
  EXPECT_NEAR(factor_of(cases[0].frame, &printed), 33.78, 0.005);
}

TEST_F(FluxConversion, AKnownUnitWithoutPixelSizeEndsTheRun) {
  for (const char* missing : {"CDELT1", "CDELT2"}) {
    SCOPED_TRACE(missing);
    FrameDescription frame = cdelt_frame("MJy/sr", -0.000333, 0.000333);
    frame.omit_keywords.push_back(missing);
    const std::string message =
        std::string("Neither CDmatrix nor keyword ") + missing + " are not found in the fitsheader";
    // If factor_of returns, the child leaves with 0 instead of 0x40 and the test fails.
    EXPECT_EXIT(
        {
          dup2(2, 1);
          factor_of(frame, nullptr);
          std::exit(0);
        },
        ::testing::ExitedWithCode(0x40), starfit_test::fatal_pattern(message, 0x420040));
  }
}

}  // namespace
