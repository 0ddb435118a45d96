// The bad-source masks and the bad-frame map: the marked fitting area of
// odd and even widths, cut at the frame's edges; only the rejected members
// of a chain in only their rejected frames; the bad-frame lines; and mask
// files written only for marked frames.
#include "starfit/bad_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "starfit/descriptors.h"
#include "starfit/run_state.h"
#include "starfit/tests/starfit_test_support.h"
#include "synth/fits_readback.h"
#include "synth/text_files.h"

namespace {

using starfit::AcceptedFrames;
using starfit::CharImage;
using starfit::PointSource;

class StarfitBadData : public starfit_test::StarfitTest {
 protected:
  // An image list of `frames` lines and a mask list beside it, given to the
  // run as BadMask_List.
  void Lists(int frames) {
    std::vector<std::string> images, masks;
    for (int i = 1; i <= frames; ++i) {
      images.push_back(dir.file("frame" + std::to_string(i) + ".fits"));
      masks.push_back(dir.file("mask" + std::to_string(i) + ".fits"));
    }
    skyweave::synth::write_list_file(dir.file("images.lst"), images, true);
    skyweave::synth::write_list_file(dir.file("masks.lst"), masks, true);
    run_with({"BadMask_List = " + dir.file("masks.lst")});
    starfit::MAX_N_Images = starfit::N_Images = frames;
    image_list_ =
        std::make_unique<pixcore::File>(dir.file("images.lst").c_str(), pixcore::kRequired);
    ASSERT_EQ(image_list_->Open("r"), 0);
  }
  // The marked columns of row `row` of frame `frame` as a string of 0 and 1.
  static std::string Row(const CharImage& masks, int frame, int nx, int row) {
    const unsigned char* m = masks.mask(frame);
    std::string out;
    for (int i = 0; i < nx; ++i) out += m[row * nx + i] ? '1' : '0';
    return out;
  }
  // A source of FitX x FitY, rejected in the listed frame slots.
  static void Source(PointSource& s, int id, int fit, std::vector<starfit::TwoDPoint> at,
                     const std::vector<int>& rejected_slots) {
    s.detection_id = id;
    s.FitX = s.FitY = fit;
    s.LocalPS = std::move(at);
    s.PS2FitMap.assign(s.LocalPS.size() * static_cast<size_t>(fit * fit), 0);
    for (int k : rejected_slots) s.Map(k)[0] = starfit::kOutlierSlot;
  }
  std::unique_ptr<pixcore::File> image_list_;
};

TEST_F(StarfitBadData, MarkedAreasOfOddAndEvenWidthsStayInsideTheFrame) {
  Lists(1);
  struct Case {
    const char* name;
    double x, y;
    int width;
    std::string row;  // the marked row through y
  };
  const std::vector<Case> cases = {
      {"odd width: e - h ... e + h", 4.3, 3.9, 3, "0001110000"},
      {"even width: e - h ... e + h - 1", 4.7, 3.2, 4, "0011110000"},
      {"over the left edge", 0.4, 3.0, 5, "1110000000"},
      {"a negative position counts one lower", -0.5, 3.0, 3, "1000000000"},
      {"over the right edge", 9.9, 3.0, 5, "0000000111"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CharImage masks(starfit::BadMaskListLabel, *image_list_);
    ASSERT_TRUE(masks.exists());
    masks.MarkArea(0, 10, 6, c.x, c.y, c.width, c.width);
    EXPECT_EQ(Row(masks, 0, 10, 3), c.row);
  }
  // Rows: an area of height 3 around row 0 marks rows 0 and 1 only.
  CharImage masks(starfit::BadMaskListLabel, *image_list_);
  masks.MarkArea(0, 10, 6, 5.0, 0.2, 3, 3);
  EXPECT_EQ(Row(masks, 0, 10, 0), "0000111000");
  EXPECT_EQ(Row(masks, 0, 10, 1), "0000111000");
  EXPECT_EQ(Row(masks, 0, 10, 2), "0000000000");
}

TEST_F(StarfitBadData, OnlyRejectedMembersInTheirRejectedFramesAndTheirLines) {
  Lists(4);
  CharImage masks(starfit::BadMaskListLabel, *image_list_);
  PointSource first, second;
  Source(first, 7, 3, {{2.0, 2.0}, {2.0, 2.0}, {2.0, 2.0}}, {});
  Source(second, 8, 3, {{5.0, 5.0}, {6.0, 4.0}, {1.0, 1.0}}, {1, 2});
  first.next = &second;
  const std::vector<int> numbers = {0, 3, 1}, widths = {10, 10, 10}, heights = {8, 8, 8};
  const AcceptedFrames frames{numbers.data(), widths.data(), heights.data(), 3};
  starfit::MarkBadPointSources(&first, frames, masks);
  EXPECT_EQ(masks.mask(0), nullptr);  // nothing rejected there
  EXPECT_EQ(masks.mask(2), nullptr);  // never offered
  ASSERT_NE(masks.mask(3), nullptr);
  EXPECT_EQ(Row(masks, 3, 10, 4), "0000011100");
  EXPECT_EQ(Row(masks, 3, 10, 2), "0000000000");
  ASSERT_NE(masks.mask(1), nullptr);
  EXPECT_EQ(Row(masks, 1, 10, 0), "1110000000");

  char const* descriptor[] = {"BadImages_Map", "badmap", "SFTBADMP"};
  starfit::BufferFile map(descriptor, starfit::BufferFile::kDefaultCapacity, 0);
  map.filename->set_value(dir.file("bad.map").c_str());
  ASSERT_EQ(map.Open("w"), 0);
  starfit::MarkBadImages(&first, frames, map);
  map.WriteBuffer("");
  map.Close();
  std::ifstream in(dir.file("bad.map"));
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "8,2,2,4,2\n");  // member 2 keeps its chain position

  // Files: one per marked frame, bytes 0 and 1 of the frame's size.
  masks.Write(*image_list_);
  EXPECT_FALSE(std::ifstream(dir.file("mask1.fits")).good());
  EXPECT_FALSE(std::ifstream(dir.file("mask3.fits")).good());
  const skyweave::synth::FitsImageData written =
      skyweave::synth::read_fits_image(dir.file("mask4.fits"));
  EXPECT_EQ(written.bitpix, 8);
  ASSERT_EQ(written.pixels.size(), 80u);
  EXPECT_EQ(written.pixels[4 * 10 + 6], 1.0);
  EXPECT_EQ(written.pixels[0], 0.0);
}

TEST_F(StarfitBadData, WithoutTheMaskListNothingIsMarkedOrWritten) {
  Lists(2);
  run_with({});
  CharImage masks(starfit::BadMaskListLabel, *image_list_);
  EXPECT_FALSE(masks.exists());
  masks.MarkArea(0, 10, 10, 5, 5, 3, 3);
  EXPECT_EQ(masks.mask(0), nullptr);
  masks.Write(*image_list_);
  EXPECT_FALSE(std::ifstream(dir.file("mask1.fits")).good());
}

}  // namespace
