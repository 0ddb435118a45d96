/*
 * Exercises redefine_pointing and moving_object_pointing_replacement on header strings built card
 * by card, and at the end on strings taken from a synthesised frame. Each test makes a
 * std::string, passes its writable buffer to the routine, then checks the return code, the printed
 * lines and the cards left in the string. Both routines edit in place, so a copy, a known offset
 * or the original text serves as the reference. Cards are 80 characters long, which turns a card
 * index into an offset: card 3 starts at 240.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/header/header_strings.h"
#include "support/header/redefine_pointing.h"
#include "support/header/tests/header_strings_cards.h"
#include "synth/fits_frames.h"

using header_cards::card;
using header_cards::value_card;

namespace {

// Refined-pointing keywords and their values in the fixtures.
struct Refined {
  const char* keyword;
  // Kept as text because it goes into the card as written; the tests then compare it with the
  // number parsed back or with the reformatted card.
  const char* value;
};
// The order here is the order of the refined cards in a fixture, whatever order the caller lists
// the names in.
const Refined kRefined[] = {
    {"CD11RFND", "-0.00033"}, {"CD12RFND", "0.00001"}, {"CD21RFND", "0.00002"},
    {"CD22RFND", "0.00034"},  {"RARFND", "150.125"},   {"DECRFND", "-33.25"},
    {"CT2RFND", "12.5"},
};

// A frame header in the CD form (cd = true) or the CROTA2 form, carrying the
// refined keywords named in `present`. A HISTORY card quotes every refined
// key, so a search not tied to card starts would find them all.
std::string frame_header(bool cd, const std::vector<std::string>& present) {
  // Tests address cards by index, so this order matters: SIMPLE is 0, the two HISTORY cards 1 and
  // 2, CRVAL1 3, CRVAL2 4, and the linear terms start at 5. A card inserted above those would
  // shift the offsets used below.
  std::string h = card("SIMPLE  =                    T");
  h += card("HISTORY CD11RFND= 1 CD12RFND= 1 CD21RFND= 1 CD22RFND= 1 RARFND  = 1");
  h += card("HISTORY DECRFND = 1 CT2RFND = 1");
  h += value_card("CRVAL1", "150.0", "RA at reference pixel");
  h += value_card("CRVAL2", "-33.0", "Dec at reference pixel");
  // All four CD cards are written or none, because redefine_pointing chooses the CD form only when
  // it can read all four.
  if (cd) {
    h += value_card("CD1_1", "-0.000330");
    h += value_card("CD1_2", "0.0");
    h += value_card("CD2_1", "0.0");
    h += value_card("CD2_2", "0.000330");
  } else {
    h += value_card("CDELT1", "-0.000330");
    h += value_card("CDELT2", "0.000330");
    h += value_card("CROTA2", "10.0", "rotation");
  }
  // A name in `present` that is not in kRefined adds no card and raises no error, so a misspelt
  // name looks like a missing keyword.
  for (const Refined& r : kRefined) {
    for (const std::string& p : present) {
      if (p == r.keyword) h += value_card(r.keyword, r.value, "refined");
    }
  }
  return h + card("END");
}

// Uses EXPECT rather than ASSERT because a fatal gtest assertion needs a void function. A failed
// parse is therefore recorded under the keyword's name and the test carries on.
double read(const std::string& h, const char* keyword) {
  double v = 0.0;
  EXPECT_EQ(parse_double(h.c_str(), &v, keyword), 0) << keyword;
  return v;
}

// Returns the captured text and passes the routine's code through `result`. `h` is a non-const
// reference because the routine writes into its buffer. The capture is ended here, since gtest
// allows only one stdout capture at a time.
std::string run_verbose(std::string& h, int* result) {
  testing::internal::CaptureStdout();
  *result = redefine_pointing(h.data(), 1);
  return testing::internal::GetCapturedStdout();
}

}  // namespace

// The bit sums for missing refined keywords; the header stays byte-identical.
TEST(RedefinePointing, MissingKeywordsGiveBitSumAndLeaveHeaderUnchanged) {
  const std::vector<std::string> all_cd = {"CD11RFND", "CD12RFND", "CD21RFND", "CD22RFND"};
  struct Case {
    const char* name;
    bool cd;
    std::vector<std::string> present;
    int expected;
    std::string messages;
  };
  // The expected codes are sums of bits: CD11RFND (1) and CD21RFND (4) missing give 5. With the
  // whole refined matrix present but RARFND and DECRFND absent the result is 3, not 7, because the
  // CD form never asks for CT2RFND. The messages differ in a blank before the newline, which the
  // comparison also checks.
  const std::vector<Case> cases = {
      {"CD form, CD22RFND missing",
       true,
       {"CD11RFND", "CD12RFND", "CD21RFND", "RARFND", "DECRFND"},
       8,
       "redefine_pointing(): couldn't find \"CD22RFND\" keyword \n"},
      {"CD form, CD11RFND and CD21RFND missing",
       true,
       {"CD12RFND", "CD22RFND", "RARFND", "DECRFND"},
       5,
       "redefine_pointing(): couldn't find \"CD11RFND\" keyword\n"
       "redefine_pointing(): couldn't find \"CD21RFND\" keyword \n"},
      {"CD form, nothing refined: the matrix is checked first",
       true,
       {},
       15,
       "redefine_pointing(): couldn't find \"CD11RFND\" keyword\n"
       "redefine_pointing(): couldn't find \"CD12RFND\" keyword \n"
       "redefine_pointing(): couldn't find \"CD21RFND\" keyword \n"
       "redefine_pointing(): couldn't find \"CD22RFND\" keyword \n"},
      {"CD form, DECRFND missing",
       true,
       {"CD11RFND", "CD12RFND", "CD21RFND", "CD22RFND", "RARFND", "CT2RFND"},
       2,
       "redefine_pointing(): couldn't find \"DECRFND\" keyword \n"},
      {"CD form, RARFND and DECRFND missing", true, all_cd, 3,
       "redefine_pointing(): couldn't find \"RARFND\" keyword\n"
       "redefine_pointing(): couldn't find \"DECRFND\" keyword \n"},
      {"CROTA2 form, CT2RFND missing",
       false,
       {"RARFND", "DECRFND", "CD11RFND"},
       4,
       "redefine_pointing(): couldn't find \"CT2RFND\" keyword \n"},
      {"CROTA2 form, RARFND missing",
       false,
       {"DECRFND", "CT2RFND"},
       1,
       "redefine_pointing(): couldn't find \"RARFND\" keyword\n"},
      {"CROTA2 form, nothing refined",
       false,
       {},
       7,
       "redefine_pointing(): couldn't find \"RARFND\" keyword\n"
       "redefine_pointing(): couldn't find \"DECRFND\" keyword \n"
       "redefine_pointing(): couldn't find \"CT2RFND\" keyword \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string h = frame_header(c.cd, c.present);
    const std::string before = h;
    int result = 0;
    EXPECT_EQ(run_verbose(h, &result), c.messages);
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(h, before);

    // The second call can reuse `h` because the first one left it unchanged. With verbose 0 the
    // code must be the same and nothing may be printed.
    testing::internal::CaptureStdout();
    EXPECT_EQ(redefine_pointing(h.data(), 0), c.expected);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(h, before);
  }
}

TEST(RedefinePointing, CdFormReplacesPointingAndMatrix) {
  std::string h = frame_header(
      true, {"CD11RFND", "CD12RFND", "CD21RFND", "CD22RFND", "RARFND", "DECRFND", "CT2RFND"});
  const std::size_t length = h.size();
  // Starts at a value the routine cannot return, so a result that was never stored cannot pass as
  // success.
  int result = -99;
  EXPECT_EQ(run_verbose(h, &result), "");
  ASSERT_EQ(result, 0);
  EXPECT_EQ(h.size(), length);
  EXPECT_EQ(h.substr(3 * 80, 80), value_card("CRVAL1", "150.12500000", "RA at reference pixel"));
  EXPECT_EQ(h.substr(4 * 80, 80), value_card("CRVAL2", "-33.25000000", "Dec at reference pixel"));
  // The old card already held -0.000330, equal in value to the refined element, so only the card
  // text shows that it was rewritten.
  EXPECT_EQ(h.substr(5 * 80, 80), value_card("CD1_1", "-3.3E-04"));
  EXPECT_EQ(read(h, "CD1_2"), 0.00001);
  EXPECT_EQ(read(h, "CD2_1"), 0.00002);
  EXPECT_EQ(read(h, "CD2_2"), 0.00034);
  // The history cards quoting the keys are untouched.
  EXPECT_EQ(h.substr(80, 160), frame_header(true, {}).substr(80, 160));
}

TEST(RedefinePointing, CrotaFormReplacesPointingAndRotation) {
  std::string h = frame_header(false, {"RARFND", "DECRFND", "CT2RFND"});
  ASSERT_EQ(redefine_pointing(h.data(), 0), 0);
  EXPECT_EQ(read(h, "CRVAL1"), 150.125);
  EXPECT_EQ(read(h, "CRVAL2"), -33.25);
  // CROTA2 is card 7 here, after CDELT1 and CDELT2. Its value is written with eight decimals and
  // the comment stays in place.
  EXPECT_EQ(h.substr(7 * 80, 80), value_card("CROTA2", "12.50000000", "rotation"));
  EXPECT_EQ(read(h, "CDELT1"), -0.00033);

  // Three of the four CD keywords do not make the CD form.
  std::string partial = card("CD1_1   = 1.0") + card("CD1_2   = 0.0") + card("CD2_1   = 0.0") +
                        frame_header(false, {"RARFND", "DECRFND", "CT2RFND"});
  // CD2_2 is absent, so CROTA2 is replaced and CD1_1 keeps its 1.0.
  EXPECT_EQ(redefine_pointing(partial.data(), 0), 0);
  EXPECT_EQ(read(partial, "CROTA2"), 12.5);
  EXPECT_EQ(read(partial, "CD1_1"), 1.0);
}

TEST(RedefinePointing, FailedReplacementIsNegative) {
  // CROTA2 form (no CD matrix) but no CROTA2 card to replace.
  std::string h = card("CRVAL1  = 1.0") + card("CRVAL2  = 2.0") + value_card("RARFND", "3.0") +
                  value_card("DECRFND", "4.0") + value_card("CT2RFND", "5.0") + card("END");
  int result = 0;
  EXPECT_EQ(run_verbose(h, &result), "redefine_pointing(): couldn't replace \"CROTA2\" keyword \n");
  // CROTA2 carries bit 4 and is the last of the three replacements, so the two CRVAL cards have
  // already been changed when it fails.
  EXPECT_EQ(result, -4);
  EXPECT_EQ(read(h, "CRVAL1"), 3.0);
  EXPECT_EQ(read(h, "CRVAL2"), 4.0);

  // CD form without CRVAL cards: CRVAL1 and CRVAL2 fail, the matrix is set.
  std::string cd = card("CD1_1   = 1.0") + card("CD1_2   = 0.0") + card("CD2_1   = 0.0") +
                   card("CD2_2   = 1.0") + value_card("CD11RFND", "2.0") +
                   value_card("CD12RFND", "0.5") + value_card("CD21RFND", "0.25") +
                   value_card("CD22RFND", "3.0") + value_card("RARFND", "3.0") +
                   value_card("DECRFND", "4.0");
  // CRVAL1 (1) and CRVAL2 (2) fail and give -3. The loop does not stop at a failure, so the four
  // matrix cards after them are still written.
  EXPECT_EQ(redefine_pointing(cd.data(), 0), -3);
  EXPECT_EQ(read(cd, "CD1_1"), 2.0);
  EXPECT_EQ(read(cd, "CD2_2"), 3.0);
}

TEST(MovingObjectPointing, ShiftsReferenceValueByTargetMotion) {
  std::string h = card("SIMPLE  =                    T") + value_card("CRVAL1", "100.0", "RA") +
                  value_card("CRVAL2", "20.0", "Dec") + value_card("RA_REF", "10.2") +
                  value_card("DEC_REF", "-5.1") + card("END");
  testing::internal::CaptureStdout();
  // RA gives 10.0 - 10.2 + 100.0 = 99.8, and Dec gives -5.0 - (-5.1) + 20.0 = 20.1.
  ASSERT_EQ(moving_object_pointing_replacement(h.data(), 10.0, -5.0, 1), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(h.substr(80, 80), value_card("CRVAL1", "99.80000000", "RA"));
  EXPECT_EQ(h.substr(160, 80), value_card("CRVAL2", "20.10000000", "Dec"));
  EXPECT_NEAR(read(h, "CRVAL1"), 99.8, 1e-12);
  EXPECT_NEAR(read(h, "CRVAL2"), 20.1, 1e-12);
}

TEST(MovingObjectPointing, MissingKeywordsGiveBitSum) {
  struct Case {
    std::string header;
    int expected;
    std::string messages;
  };
  // Quotes both reference keywords away from the card start, so they must still count as missing.
  const std::string history = card("HISTORY RA_REF  = 1.0 DEC_REF = 2.0");
  // RA_REF (4) and DEC_REF (8) missing give 12. The messages pad each keyword to eight characters,
  // hence two blanks before RA_REF and one before DEC_REF.
  const std::vector<Case> cases = {
      {history + value_card("CRVAL1", "100.0") + value_card("CRVAL2", "20.0"), 12,
       "redefine_pointing(): couldn't find \"  RA_REF\" keyword \n"
       "redefine_pointing(): couldn't find \" DEC_REF\" keyword \n"},
      {value_card("RA_REF", "1.0") + value_card("DEC_REF", "2.0"), 3,
       "redefine_pointing(): couldn't find \"  CRVAL1\" keyword\n"
       "redefine_pointing(): couldn't find \"  CRVAL2\" keyword \n"},
      {value_card("CRVAL1", "100.0") + value_card("RA_REF", "1.0") + value_card("DEC_REF", "2.0"),
       2, "redefine_pointing(): couldn't find \"  CRVAL2\" keyword \n"},
  };
  for (const Case& c : cases) {
    std::string h = c.header;
    testing::internal::CaptureStdout();
    EXPECT_EQ(moving_object_pointing_replacement(h.data(), 1.0, 1.0, 1), c.expected);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.messages);
    EXPECT_EQ(h, c.header);
  }
}

TEST(MovingObjectPointing, ReplacementThatDoesNotFitIsNegative) {
  // A last card cut short after its value: CRVAL2 cannot take the new number.
  std::string h = value_card("CRVAL1", "100.0") + value_card("RA_REF", "1.0") +
                  value_card("DEC_REF", "2.0") + "CRVAL2  = 20.0";
  testing::internal::CaptureStdout();
  // The arguments equal RA_REF and DEC_REF, so the shift is zero and CRVAL1 is written as 100
  // again. Only CRVAL2 (bit 2) fails, since the 14-character last card ends before its value field
  // does.
  EXPECT_EQ(moving_object_pointing_replacement(h.data(), 1.0, 2.0, 1), -2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "redefine_pointing(): couldn't replace \"CRVAL2\" keyword \n");
  // Three full cards precede the cut one, so it starts at 240 and must keep its old text.
  EXPECT_EQ(h.substr(240), "CRVAL2  = 20.0");
  EXPECT_EQ(read(h, "CRVAL1"), 100.0);
}

// Header strings as CFITSIO makes them of a written frame, in both forms.
TEST(RedefinePointing, WorksOnCfitsioHeaderStrings) {
  using skyweave::synth::fits_card;
  for (auto form : {skyweave::synth::LinearForm::kCd, skyweave::synth::LinearForm::kCdeltCrota}) {
    skyweave::synth::FrameDescription frame;
    frame.form = form;
    // Differs from the CT2RFND value of 4.5 below, so a rotation that was not replaced would show.
    frame.crota2 = 5.0;
    // Both forms get the same refined cards; each reads the ones it needs and ignores the rest,
    // CT2RFND in the CD form and the CDnnRFND cards in the other.
    frame.extra_cards = {card("HISTORY CRVAL1  = 0.0 and CD1_1   = 0.0 were rejected"),
                         fits_card("RARFND", 150.001, "refined RA"),
                         fits_card("DECRFND", 2.002, "refined Dec"),
                         fits_card("CT2RFND", 4.5),
                         fits_card("CD11RFND", -2.5e-4),
                         fits_card("CD12RFND", 1.5e-5),
                         fits_card("CD21RFND", 1.25e-5),
                         fits_card("CD22RFND", 2.75e-4)};
    std::string h = skyweave::synth::frame_header_string(frame);
    const bool cd = form == skyweave::synth::LinearForm::kCd;
    SCOPED_TRACE(cd ? "CD form" : "CROTA2 form");
    const std::size_t length = h.size();
    ASSERT_EQ(redefine_pointing(h.data(), 0), 0);
    EXPECT_EQ(h.size(), length);
    EXPECT_EQ(read(h, "CRVAL1"), 150.001);
    EXPECT_EQ(read(h, "CRVAL2"), 2.002);
    if (cd) {
      EXPECT_EQ(read(h, "CD1_1"), -2.5e-4);
      EXPECT_EQ(read(h, "CD1_2"), 1.5e-5);
      EXPECT_EQ(read(h, "CD2_1"), 1.25e-5);
      EXPECT_EQ(read(h, "CD2_2"), 2.75e-4);
    } else {
      EXPECT_EQ(read(h, "CROTA2"), 4.5);
    }
    EXPECT_NE(h.find("HISTORY CRVAL1  = 0.0 and CD1_1   = 0.0 were rejected"), std::string::npos);
    EXPECT_EQ(h.size() % 80, 0u);
  }
}
