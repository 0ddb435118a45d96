// The mapping record (wcs_for_mapping) maps as the full record does, bit for
// bit, on TAN-SIP headers of every forward and reverse order, rotation,
// linear form and axis order; the orders are still checked on the whole
// header.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/twoplane/header_wcs.h"
#include "synth/fits_frames.h"

namespace {

using skyweave::synth::FrameDescription;
using skyweave::synth::LinearForm;

// Compares the bytes of the two doubles, so a NaN matches a NaN of the same bits while 0.0 and
// -0.0 differ; with == both would come out the other way round.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void expect_same_mapping(WorldCoor* full, WorldCoor* mapping) {
  // The grid reaches about 30 pixels beyond the 256 x 200 image on each side, so extrapolated
  // positions are compared as well. The steps of 17.3 and 13.1 land mostly between pixel centres.
  for (double x = -30.0; x <= 290.0; x += 17.3) {
    for (double y = -30.0; y <= 230.0; y += 13.1) {
      double ra1, dec1, ra2, dec2;
      pix2wcs(full, x, y, &ra1, &dec1);
      pix2wcs(mapping, x, y, &ra2, &dec2);
      ASSERT_TRUE(same_bits(ra1, ra2) && same_bits(dec1, dec2)) << x << " " << y;
      double x1, y1, x2, y2;
      int off1, off2;
      // Both inversions start from ra1, dec1, already shown to equal ra2, dec2 bit for bit, so a
      // difference here can only come from wcs2pix and its record.
      wcs2pix(full, ra1, dec1, &x1, &y1, &off1);
      wcs2pix(mapping, ra1, dec1, &x2, &y2, &off2);
      ASSERT_TRUE(same_bits(x1, x2) && same_bits(y1, y2) && off1 == off2) << x << " " << y;
    }
  }
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(same_bits(full->cd[k], mapping->cd[k]));
  EXPECT_TRUE(same_bits(full->nxpix, mapping->nxpix) && same_bits(full->nypix, mapping->nypix));
}

TEST(HeaderWcs, MappingRecordMapsAsTheFullRecord) {
  int seed = 0;
  for (int order = 2; order <= 5; ++order) {
    for (int reverse : {0, 3, 7}) {
      for (double crota2 : {0.0, 37.0, -120.0}) {
        for (LinearForm form : {LinearForm::kCd, LinearForm::kCdeltCrota}) {
          for (bool flip : {false, true}) {
            SCOPED_TRACE(std::to_string(order) + "/" + std::to_string(reverse) + " rot " +
                         std::to_string(crota2) + (flip ? " flipped" : ""));
            FrameDescription f;
            f.nx = 256;
            f.ny = 200;
            f.dec = 40.0;
            f.crota2 = crota2;
            f.form = form;
            f.coorflip = flip;
            // The last argument runs from 301 to 444, a new value for each of the 4 * 3 * 3 * 2 *
            // 2 = 144 combinations.
            skyweave::synth::set_frame_sip(f, order, 2.0, reverse, 300 + ++seed);
            const std::string header = skyweave::synth::frame_header_string(f);
            const skyweave::WcsPtr full = skyweave::wcs_from_header(header.c_str());
            const skyweave::WcsPtr mapping = skyweave::wcs_for_mapping(header.c_str());
            ASSERT_TRUE(full && mapping);
            EXPECT_EQ(mapping->distcode, 0);
            expect_same_mapping(full.get(), mapping.get());
          }
        }
      }
    }
  }
}

TEST(HeaderWcs, MappingRecordChecksTheReverseOrders) {
  FrameDescription f;
  f.nx = f.ny = 64;
  skyweave::synth::set_frame_sip(f, 2, 1.0, 3, 7);
  std::string header = skyweave::synth::frame_header_string(f);
  const std::size_t at = header.find("AP_ORDER");
  ASSERT_NE(at, std::string::npos);
  // The card name and "= " take 10 characters. The replacement is 18 blanks and "12", again 20
  // characters, so the cards after it stay on their 80-character grid. Order 12 is outside 0..9
  // and must be refused even though wcs_for_mapping drops the AP_ cards: the range check reads the
  // whole header before they are cut out.
  header.replace(at + 10, 20, std::string(18, ' ') + "12");
  EXPECT_EQ(skyweave::wcs_for_mapping(header.c_str()), nullptr);
  EXPECT_EQ(skyweave::wcs_for_mapping(nullptr), nullptr);
}

}  // namespace
