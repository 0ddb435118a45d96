// Frames whose headers would overrun libwcs or the pixel loops: SIP orders
// outside 0..9 (libwcs sizes its own tables by them) and axes beyond int or
// below 1. The frame programs refuse them when they read the header.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/bad_input/refusal_fixture.h"
#include "tests/support/fits_patch.h"

namespace {

using bad_input::error_message_line;
using bad_input::expect_refused;
using bad_input::TempDir;
using bad_input::Refusal;
using skyweave::synth::fits_card;

// The two programs that make frame records, on frame.fits; tessshape opens
// its tables before it reads a frame, so only tesswarp's image is checked.
std::vector<Refusal> both_programs(const std::string& name,
                                   const std::vector<std::string>& messages, int warp_code,
                                   int shape_code) {
  std::vector<std::string> warp = messages, shape = messages;
  warp.push_back(error_message_line("tesswarp", warp_code));
  shape.push_back(error_message_line("tessshape", shape_code));
  return {{"tesswarp, " + name, "tesswarp", {"-id", "frame.fits", "-fi", "grf.tbl"}, warp,
           {"interp_frame.fits"}},
          {"tessshape, " + name, "tessshape", {"-i", "frames.lst", "-f", "grf.tbl"}, shape, {}}};
}

TEST(BadInputFrames, SipOrdersOutsideZeroToNineAreRefusedBeforeLibwcs) {
  struct Case {
    const char* keyword;
    int order;
    bool second_card;  // added after a valid card of the same keyword
  };
  const Case cases[] = {
      {"AP_ORDER", 12, false}, {"BP_ORDER", 40, false}, {"A_ORDER", 10, false},
      {"B_ORDER", -1, false},  {"AP_ORDER", 12, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    bad_input::FrameDescription frame = bad_input::small_frame();
    frame.extra_cards = {fits_card(c.keyword, c.order)};
    if (!c.second_card) frame.omit_keywords = {c.keyword};
    bad_input::write_frame_inputs(dir, frame);
    const std::string refused = "Error in keyword [" + std::string(c.keyword) + "]: order " +
                                std::to_string(c.order) + " outside 0 to 9\n";
    const std::string no_wcs = "geom_trans: Error initializing WCS structure for image ";
    for (const Refusal& r : both_programs(std::string(c.keyword) + " " + std::to_string(c.order) +
                                              (c.second_card ? " in a second card" : ""),
                                          {refused, no_wcs}, 0x130009, 0x130009)) {
      expect_refused(dir, r);
    }
  }
}

TEST(BadInputFrames, AxesBeyondIntOrBelowOneAreRefusedAtRead) {
  struct Case {
    const char* keyword;
    const char* value;
  };
  const Case cases[] = {
      {"NAXIS1", "4294967296"}, {"NAXIS2", "2147483648"}, {"NAXIS1", "0"}};
  for (const Case& c : cases) {
    TempDir dir;
    bad_input::write_frame_inputs(dir, bad_input::small_frame());
    std::string card = c.keyword;
    card.resize(8, ' ');
    card += "= " + std::string(20 - std::string(c.value).size(), ' ') + c.value;
    skyweave::testing::patch_header_card(dir.file("frame.fits"), c.keyword, card);
    const std::string message = "geom_trans:Error - " + std::string(c.keyword) + " = " + c.value;
    for (const Refusal& r : both_programs(std::string(c.keyword) + " = " + c.value, {message},
                                          0x14001C, 0x140015)) {
      expect_refused(dir, r);
    }
  }
}

}  // namespace
