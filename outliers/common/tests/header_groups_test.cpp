// The data-driven header copy: groups copied card by card, the writer's own
// cards at their insertion points, CD elements filled, structural cards
// kept in place, COMMENT cards once, and the failures of a required group.
#include <gtest/gtest.h>

#include <fitsio.h>

#include <string>
#include <vector>

#include "outliers/common/header_groups.h"
#include "support/common/fits_file.h"
#include "synth/fits_readback.h"
#include "synth/regridded_frames.h"
#include "synth/temp_dir.h"

namespace {

using skyweave::synth::fits_card;

// The keyword ends at the first blank or equals sign, so "COMMENT frame note" gives COMMENT. A
// card with neither is taken whole.
std::string key_of(const std::string& card) {
  const std::size_t end = card.find_first_of(" =");
  return card.substr(0, end == std::string::npos ? card.size() : end);
}

// Holds copies of everything the checks need, since the temporary folder with both files is gone
// when run_copy() returns.
struct CopyRun {
  bool copied = false;
  int code = 0;
  std::string out;
  std::vector<std::string> keys;  // of the new header, in order
  std::vector<std::string> cards;
};

// Copies `plan` from a regridded frame with `extra` cards into a new 3 x 2
// float image.
CopyRun run_copy(const HeaderCopyPlan& plan, const std::vector<std::string>& extra) {
  skyweave::synth::TempDir dir;
  auto frame = skyweave::synth::regridded_frame(skyweave::synth::grf_grid(20, 10), 2, 3, 6, 4);
  for (const std::string& c : extra) frame.extra_cards.push_back(c);
  skyweave::synth::write_float_image(dir.file("src.fits"), frame, std::vector<float>(24, 1.0f));
  CopyRun r;
  {
    // The inner block ends the life of both file objects before dst.fits is read back below.
    skyweave::FitsFile src, dst;
    // CFITSIO calls do nothing once the status is nonzero, so the single check after the three
    // calls covers them all.
    int st = 0;
    fits_open_file(src.out(), dir.file("src.fits").c_str(), READONLY, &st);
    // The leading "!" tells CFITSIO to replace a file of that name.
    fits_create_file(dst.out(), ("!" + dir.file("dst.fits")).c_str(), &st);
    long naxes[2] = {3, 2};
    fits_create_img(dst.get(), FLOAT_IMG, 2, naxes, &st);
    EXPECT_EQ(st, 0);
    ModuleStatus status;
    testing::internal::CaptureStdout();
    r.copied = copy_header_groups(src.get(), dst.get(), plan, &status);
    r.out = testing::internal::GetCapturedStdout();
    r.code = status.code;
    // The six pixels fill the 3 x 2 image. They are written after a failed copy too, so the
    // read-back works in both tests.
    float pixels[6] = {};
    fits_write_img(dst.get(), TFLOAT, 1, 6, pixels, &st);
  }
  r.cards = skyweave::synth::read_fits_cards(dir.file("dst.fits"));
  for (const std::string& c : r.cards) r.keys.push_back(key_of(c));
  return r;
}

TEST(HeaderGroups, GroupsInsertsAndFilledCd) {
  // In the order CD1_1, CD1_2, CD2_1, CD2_2. The source frame gets no CD cards from this test's
  // extras, and CD1_2 is expected back as the 1e-5 given here.
  const double cd[4] = {-2e-4, 1e-5, 1e-5, 2e-4};
  HeaderCopyPlan plan;
  plan.function = 0x08;
  plan.cd = cd;
  HeaderGroup standard = standard_group();
  // Cards in `then` follow those copied for their own group: PRODTYPE is expected after INSTRUME
  // and before the pointing group's CRVAL1.
  standard.then = {string_card("PRODTYPE", "IMAGE", "type of this data")};
  HeaderGroup photometric = photometric_group();
  photometric.then = {double_card("MINCOV", 1.0, "Minimum Covergae for this tile")};
  plan.groups = {standard, time_group(), pointing_group(), photometric,
                 header_group({"INT_MTHD", "REFINED"})};
  const CopyRun r = run_copy(
      plan, {fits_card("BUNIT", "MJy/sr", "units"), fits_card("INSTRUME", "KORU", "instrument"),
             fits_card("INT_MTHD", 1, "method"), "COMMENT frame note"});
  ASSERT_TRUE(r.copied) << r.out;
  // The new image's structural cards and its own two COMMENT cards come first, then the groups in
  // plan order. The frame's note is the only COMMENT added, and it comes last.
  const std::vector<std::string> expected = {
      "SIMPLE",  "BITPIX",   "NAXIS",    "NAXIS1",  "NAXIS2", "EXTEND",  "COMMENT",
      "COMMENT", "INSTRUME", "PRODTYPE", "CRVAL1",  "CRVAL2", "EQUINOX", "CTYPE1",
      "CTYPE2",  "CRPIX1",   "CRPIX2",   "CD1_1",   "CD1_2",  "CD2_1",   "CD2_2",
      "BUNIT",   "MINCOV",   "INT_MTHD", "REFINED", "COMMENT"};
  EXPECT_EQ(r.keys, expected);
  EXPECT_EQ(skyweave::synth::keyword_double(r.cards, "CD1_2").value_or(0), 1e-5);
  EXPECT_NE(skyweave::synth::find_card(r.cards, "CD2_2")->find("Pointing Recon"),
            std::string::npos);
  EXPECT_EQ(skyweave::synth::keyword_string(r.cards, "BUNIT").value_or(""), "MJy/sr");
  // 18 is the length of "COMMENT frame note"; cutting there ignores any padding of the card.
  EXPECT_EQ(r.cards.back().substr(0, 18), "COMMENT frame note");
}

TEST(HeaderGroups, RequiredKeywordMissing) {
  HeaderCopyPlan plan;
  plan.function = 0x1D;
  // The first two keywords are present in the frame, so the copy gets as far as the third before
  // it fails.
  HeaderGroup offsets = header_group({"TWRPOFFX", "TWRPOFFY", "NOSUCHKY"});
  offsets.required = true;
  offsets.report_write = true;
  plan.groups = {offsets};
  const CopyRun r = run_copy(plan, {});
  EXPECT_FALSE(r.copied);
  // The plan's function 0x1D stands above the low 16 bits, and the message number 0x0007 fills
  // them.
  EXPECT_EQ(r.code, 0x1D0007);
  // 202 is CFITSIO's status for a keyword that does not exist. Comparing the whole output also
  // shows that the two keywords found printed nothing.
  EXPECT_EQ(r.out, "stat 202 for kwd [NOSUCHKY]\n");
}

}  // namespace
