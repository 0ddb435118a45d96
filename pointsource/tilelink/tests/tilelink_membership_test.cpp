// Which frames tilelink lists for a detection, against lists computed from
// first principles (GRF pixel to sky with WCSTools, sky to each frame with
// libwcs and a Newton inversion of the frame's A/B, then the floor rule),
// for edge margins 0 and 5; the box pre-test against the full test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pixcore/file.h"
#include "pixcore/tests/test_support.h"
#include "pointsource/tilelink/tests/tilelink_fixture.h"
#include "pointsource/tilelink/tilelink.h"
#include "pointsource/tilelink/twoplane_transformation.h"
#include "synth/text_files.h"

namespace {

using namespace tilelink_test;

// Detections of the membership fixture: every frame centre; positions
// 0.3 px inside and outside each edge of frame 1; the pixels 4, 5, 250 and
// 251 of frame 1 on both axes; one beyond every frame. The far frame (7)
// is more than 90 degrees from all of them.
std::vector<Detection> membership_detections(const std::vector<FrameDescription>& frames,
                                             WorldCoor* grf) {
  std::vector<Detection> rows;
  auto add = [&](const FrameDescription& f, double fx, double fy) {
    double x = 0.0, y = 0.0;
    frame_to_grf(f, grf, fx, fy, &x, &y);
    rows.push_back(
        {static_cast<int>(rows.size()) + 101, 2, static_cast<float>(x), static_cast<float>(y)});
  };
  for (size_t k = 0; k + 1 < frames.size(); ++k) add(frames[k], 128.0, 128.0);
  const FrameDescription& first = frames[0];
  for (double edge : {0.3, -0.3, 255.7, 256.3}) {
    add(first, edge, 100.0);
    add(first, 100.0, edge);
  }
  for (double pixel : {4.5, 5.5, 250.5, 251.5}) {
    add(first, pixel, 90.0);
    add(first, 90.0, pixel);
  }
  rows.push_back({900, 3, 5.0f, 5.0f});
  return rows;
}

class TilelinkMembership : public ::testing::Test {
 protected:
  void SetUp() override {
    frames = membership_frames(grf);
    write_membership_sky(dir, grf, frames);
    wcs = grf_wcs(grf);
    records = frame_records(frames);
    detections = membership_detections(frames, wcs.get());
    write_detections(dir, "detections.tbl", detections);
  }

  std::vector<std::vector<int>> expected_lists(int edge) const {
    std::vector<std::vector<int>> lists;
    for (const Detection& d : detections) {
      lists.push_back(expected_frames(frames, records, wcs.get(), d.x, d.y, edge));
    }
    return lists;
  }
  std::vector<std::string> expected_rows(int edge) const {
    const std::vector<std::vector<int>> lists = expected_lists(edge);
    std::vector<std::string> rows;
    for (size_t i = 0; i < lists.size(); ++i) {
      rows.push_back(map_row(detections[i].srcid, detections[i].tileid, lists[i]));
    }
    return rows;
  }

  Grf grf;
  TempDir dir;
  std::vector<FrameDescription> frames;
  skyweave::WcsPtr wcs;
  std::vector<skyweave::WcsPtr> records;
  std::vector<Detection> detections;
};

TEST_F(TilelinkMembership, RowsMatchTheFramesComputedFromFirstPrinciples) {
  for (const FrameDescription& f : frames) {
    if (f.sip) {
      ASSERT_LT(f.sip->inverse_residual_px, 0.01);
    }
  }
  for (int edge : {0, 5}) {
    SCOPED_TRACE("N_Edge " + std::to_string(edge));
    const auto r = run_tilelink(dir, {"-i", "images.lst", "-id", "detections.tbl", "-odetmap",
                                      "map.txt", "-grf", "grf.tbl", "-edge", std::to_string(edge)});
    ASSERT_EQ(r.exit_status, 0) << r.output;
    const std::vector<std::string> rows = map_rows(file_text(dir.file("map.txt")));
    EXPECT_EQ(rows, expected_rows(edge));
    EXPECT_EQ(r.output.find("status="), std::string::npos) << r.output;
  }
  // The far frame is named only under -v, one status line a detection.
  const auto verbose = run_tilelink(dir, {"-i", "images.lst", "-id", "detections.tbl", "-odetmap",
                                          "map.txt", "-grf", "grf.tbl", "-v"});
  ASSERT_EQ(verbose.exit_status, 0) << verbose.output;
  size_t lines = 0;
  for (size_t at = verbose.output.find("status=2: "); at != std::string::npos;
       at = verbose.output.find("status=2: ", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, detections.size());
  // The cases are what they claim: frame 1 takes 0.3 px inside each edge
  // and refuses 0.3 px outside; N_Edge 5 refuses pixels 4 and 251 and
  // takes 5 and 250; one detection is in no frame; the far frame (7)
  // holds none.
  const auto plain = expected_lists(0), margin = expected_lists(5);
  auto has_first = [](const std::vector<int>& list) { return !list.empty() && list.front() == 1; };
  const size_t edges = frames.size() - 1;
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(has_first(plain[edges + i]), i / 2 % 2 == 0) << i;
  for (size_t i = 0; i < 8; ++i) {
    const size_t pixel = i / 2;  // 4, 5, 250, 251
    EXPECT_EQ(has_first(margin[edges + 8 + i]), pixel == 1 || pixel == 2) << i;
  }
  EXPECT_TRUE(plain.back().empty());
  for (const auto& list : plain) {
    for (int k : list) EXPECT_NE(k, 7);
  }
}

// The pre-test by each frame's GRF box changes no answer: every detection
// against every frame, with and without it, both margins.
class TilelinkBoxPretest : public TilelinkMembership {
 protected:
  void SetUp() override {
    TilelinkMembership::SetUp();
    pixcore::object::Stat.SetProgramKeywords("TLKPROC", "TILELINK", "t", "TLK", 3.2, tilelink::kLog,
                                             tilelink::kAncillary);
    pixcore::object::Stat.code = 0;
    pixcore::object::Buffer = nullptr;
  }
};

TEST_F(TilelinkBoxPretest, GivesTheAnswersOfTheFullTest) {
  for (const char* edge : {"0", "5"}) {
    pixcore_test::Argv argv({"tilelink", "-edge", edge, "-grf", dir.file("grf.tbl")});
    pixcore::object::Argc = argv.argc();
    pixcore::object::Argv = argv.argv();
    tilelink::TwoPlane_Transformation transform(
        tilelink::kEdge, tilelink::kRefined, tilelink::kUserInput, static_cast<int>(frames.size()));
    transform.Parse();
    transform.InitializeGRF(tilelink::kGrf);
    for (size_t k = 0; k < frames.size(); ++k) {
      std::string path = dir.file("f" + std::to_string(k + 1) + ".fits");
      transform.GetFitsHeader(path.data(), static_cast<int>(k));
    }
    ASSERT_EQ(pixcore::object::Stat.code, 0u);
    for (size_t k = 0; k + 1 < frames.size(); ++k) EXPECT_TRUE(transform.Box(int(k)).valid) << k;
    EXPECT_FALSE(transform.Box(int(frames.size() - 1)).valid);
    // A grid over the whole GRF and the fixture's detections.
    std::vector<std::pair<double, double>> points;
    for (double x = -50; x <= 1250; x += 7.3) {
      for (double y = -50; y <= 1250; y += 7.9) points.push_back({x, y});
    }
    for (const Detection& d : detections) points.push_back({d.x, d.y});
    int accepted = 0;
    for (const auto& p : points) {
      for (int k = 0; k < static_cast<int>(frames.size()); ++k) {
        transform.set_box_pretest(true);
        const int with_box = transform.AcceptImage(p.first, p.second, k);
        transform.set_box_pretest(false);
        ASSERT_EQ(with_box, transform.AcceptImage(p.first, p.second, k))
            << p.first << " " << p.second;
        accepted += with_box;
      }
    }
    EXPECT_GT(accepted, 1000);
  }
}

// The members tilelink itself does not call: the direct transform undoes
// the inverse one, the GRF from a FITS header, the pixel-size check.
TEST_F(TilelinkBoxPretest, DirectTransformGrfHeaderAndPixelRatio) {
  pixcore_test::Argv argv({"tilelink"});
  pixcore::object::Argc = argv.argc();
  pixcore::object::Argv = argv.argv();
  tilelink::TwoPlane_Transformation transform(tilelink::kEdge, tilelink::kRefined,
                                              tilelink::kUserInput, 2);
  FrameDescription grf_frame;
  grf_frame.nx = grf_frame.ny = 1200;
  grf_frame.ra = grf.ra;
  grf_frame.dec = grf.dec;
  skyweave::synth::write_frame(dir.file("grf.fits"), grf_frame);
  std::string grf_path = dir.file("grf.fits");
  transform.InitializeGRF(grf_path.data());
  for (int k = 0; k < 2; ++k) {
    std::string path = dir.file("f" + std::to_string(k + 1) + ".fits");
    transform.GetFitsHeader(path.data(), k);
  }
  ASSERT_EQ(pixcore::object::Stat.code, 0u);
  for (double f : {0.0, 77.3, 200.9, 255.5}) {
    double x = 0.0, y = 0.0, fx = 0.0, fy = 0.0;
    ASSERT_EQ(transform.DirectTransform(f, 255.5 - f, &x, &y, 1), 0);
    ASSERT_EQ(transform.InverseTransform(x, y, &fx, &fy, 1), 0);
    EXPECT_NEAR(fx, f, 0.01);
    EXPECT_NEAR(fy, 255.5 - f, 0.01);
  }
  skyweave::WcsPtr frame = skyweave::synth::frame_wcs(frames[0]);
  EXPECT_EQ(transform.ComputePixelRatio(frame.get()), 0);
  frame->xinc = 0.0;
  EXPECT_EQ(transform.ComputePixelRatio(frame.get()), 1);
}

}  // namespace
