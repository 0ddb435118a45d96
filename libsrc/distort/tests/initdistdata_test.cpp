// The SIP readers on one table of headers: each header is read as a header
// string and, written with CFITSIO into a temporary file, through the file
// reader, so the cases where the two forms differ by design sit side by side.
#include <fitsio.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "libsrc/distort/distort.h"
#include "synth/fits_frames.h"
#include "synth/temp_dir.h"

namespace {

using Cards = std::vector<std::string>;

// A card laid out by hand in the fixed format, for values no CFITSIO writer
// produces (a Fortran D exponent, an unpadded short string).
std::string raw_card(const std::string& key, const std::string& value) {
  std::string c = key;
  c.resize(8, ' ');
  c += "= " + std::string(value.size() < 20 ? 20 - value.size() : 0, ' ') + value;
  c.resize(80, ' ');
  return c;
}

// A card as CFITSIO writes it (through the synthetic-frame writer): a quoted
// value is a string, one that parses as an integer an integer, any other a
// double, and a Fortran D exponent goes through raw_card.
std::string card(const std::string& key, const std::string& value) {
  if (value.front() == '\'') {
    return skyweave::synth::fits_card(key, value.substr(1, value.size() - 2));
  }
  std::size_t used = 0;
  const long as_long = std::stol(value, &used);
  if (used == value.size()) return skyweave::synth::fits_card(key, as_long);
  if (value.find_first_of("Dd") == std::string::npos) {
    return skyweave::synth::fits_card(key, std::stod(value));
  }
  return raw_card(key, value);
}

std::string header_string(const Cards& cards) {
  std::string h;
  for (const std::string& c : cards) h += c;
  std::string end = "END";
  end.resize(80, ' ');
  return h + end;
}

// A primary header holding `cards` after the mandatory ones.
void write_fits(const std::string& path, const Cards& cards) {
  fitsfile* f = nullptr;
  int status = 0;
  const std::string name = "!" + path;
  ffinit(&f, name.c_str(), &status);
  long naxes[2] = {10, 10};
  ffcrim(f, FLOAT_IMG, 2, naxes, &status);
  for (const std::string& c : cards) ffprec(f, c.c_str(), &status);
  ffclos(f, &status);
  ASSERT_EQ(status, 0) << "writing " << path;
}

// A complete SIP header: A and B of order 3, AP and BP of order 2, with
// every term present (constant and linear ones too); the value of a
// coefficient encodes its table and indices.
double coeff_value(int table, int p, int q) { return (table + 1) * 1e-3 + p * 1e-5 + q * 1e-7; }

Cards full_sip(const std::string& ctype1 = "'RA---TAN-SIP'") {
  Cards c = {card("CTYPE1", ctype1), card("CTYPE2", "'DEC--TAN-SIP'"), card("CRPIX1", "32.5"),
             card("CRPIX2", "-40.25")};
  const char* names[4] = {"A", "B", "AP", "BP"};
  const int orders[4] = {3, 3, 2, 2};
  for (int t = 0; t < 4; ++t) {
    c.push_back(card(std::string(names[t]) + "_ORDER", std::to_string(orders[t])));
    for (int p = 0; p <= orders[t]; ++p) {
      for (int q = 0; p + q <= orders[t]; ++q) {
        char key[32];
        std::snprintf(key, sizeof key, "%s_%d_%d", names[t], p, q);
        c.push_back(skyweave::synth::fits_card(key, coeff_value(t, p, q)));
      }
    }
  }
  return c;
}

Cards without(Cards c, const std::string& key) {
  std::string k = key;
  k.resize(8, ' ');
  for (auto it = c.begin(); it != c.end(); ++it) {
    if (it->compare(0, 8, k) == 0) {
      c.erase(it);
      return c;
    }
  }
  ADD_FAILURE() << "fixture has no " << key;
  return c;
}

Cards replaced(Cards c, const std::string& key, const std::string& value, bool raw = false) {
  c = without(c, key);
  c.push_back(raw ? raw_card(key, value) : card(key, value));
  return c;
}

struct Outcome {
  int result = 99;
  std::string printed;
  DistCoeff coeff;
};

// A record filled with a byte pattern, to see whether a reader touched it.
DistCoeff sentinel() {
  DistCoeff c;
  std::memset(&c, 0x5A, sizeof c);
  return c;
}

Outcome read_header(const Cards& cards) {
  Outcome o;
  o.coeff = sentinel();
  const std::string h = header_string(cards);
  ::testing::internal::CaptureStdout();
  o.result = initdata_byheader(h.c_str(), &o.coeff);
  std::fflush(stdout);
  o.printed = ::testing::internal::GetCapturedStdout();
  return o;
}

Outcome read_file(const Cards& cards) {
  skyweave::synth::TempDir dir;
  const std::string path = dir.file("sip.fits");
  write_fits(path, cards);
  Outcome o;
  o.coeff = sentinel();
  ::testing::internal::CaptureStdout();
  const int opened = openfitsfile(path.c_str());
  o.result = initdata_byfile(ffp_FITS_In, &o.coeff);
  closefitsfile();
  std::fflush(stdout);
  o.printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(opened, 0);
  return o;
}

bool untouched(const DistCoeff& c) {
  const DistCoeff s = sentinel();
  return std::memcmp(&c, &s, sizeof c) == 0;
}

struct ReaderCase {
  const char* name;
  Cards cards;
  int header_result;
  int file_result;
  const char* header_message;  // expected output, exactly
  const char* file_message;
};

std::vector<ReaderCase> reader_cases() {
  const std::string miss = "Error reading keyword ";
  return {
      {"plain TAN", replaced(full_sip(), "CTYPE1", "'RA---TAN'"), 0, 0, "", ""},
      {"plain TAN padded", replaced(full_sip(), "CTYPE1", "'RA---TAN   '"), 0, 0, "", ""},
      {"complete SIP", full_sip(), 1, 1, "", ""},
      {"other suffix", replaced(full_sip(), "CTYPE1", "'RA---TAN-TPV'"), -1, -1, "", ""},
      {"short type", replaced(full_sip(), "CTYPE1", "'RA--TAN'"), -1, -1, "", ""},
      {"no CTYPE1", without(full_sip(), "CTYPE1"), -1, -1, "Error reading keyword [CTYPE1]\n",
       "Error reading keyword [CTYPE1]\n"},
      {"no A_ORDER", without(full_sip(), "A_ORDER"), 1, 1, "Error reading keyword [A_ORDER]\n",
       "Error reading keyword [A_ORDER]\n"},
      {"no B_ORDER", without(full_sip(), "B_ORDER"), 1, 1, "Error reading keyword [B_ORDER]\n", ""},
      {"no AP_ORDER", without(full_sip(), "AP_ORDER"), 1, 1, "Error reading keyword [AP_ORDER]\n",
       "Error reading keyword [AP_ORDER]\n"},
      {"no CRPIX1", without(full_sip(), "CRPIX1"), -1, -1, "Error reading CRPIX1\n",
       "Error reading CRPIX1\n"},
      {"no CRPIX2", without(full_sip(), "CRPIX2"), -1, -1, "", ""},
      {"order 12", replaced(full_sip(), "A_ORDER", "12"), -1, -1,
       "Error in keyword [A_ORDER]: order 12 outside 0 to 9\n",
       "Error in keyword [A_ORDER]: order 12 outside 0 to 9\n"},
      {"order -1", replaced(full_sip(), "BP_ORDER", "-1"), -1, -1,
       "Error in keyword [BP_ORDER]: order -1 outside 0 to 9\n",
       "Error in keyword [BP_ORDER]: order -1 outside 0 to 9\n"},
  };
}

TEST(SipReaders, HeaderAndFileFormsOnTheSameHeaders) {
  for (const ReaderCase& c : reader_cases()) {
    SCOPED_TRACE(c.name);
    const Outcome h = read_header(c.cards);
    const Outcome f = read_file(c.cards);
    EXPECT_EQ(h.result, c.header_result);
    EXPECT_EQ(f.result, c.file_result);
    EXPECT_EQ(h.printed, c.header_message);
    EXPECT_EQ(f.printed, c.file_message);
    // The record changes only when the coefficients were read.
    EXPECT_EQ(untouched(h.coeff), h.result != 1);
    EXPECT_EQ(untouched(f.coeff), f.result != 1);
  }
}

void expect_full_table(const DistCoeff& c, int table, const double (&t)[10][10], int order) {
  for (int p = 0; p < 10; ++p) {
    for (int q = 0; q < 10; ++q) {
      const double want = p + q <= order ? coeff_value(table, p, q) : 0.0;
      EXPECT_DOUBLE_EQ(t[p][q], want) << "table " << table << " [" << p << "][" << q << "]";
    }
  }
  (void)c;
}

TEST(SipReaders, CompleteHeaderFillsEveryTermAndClearsTheRest) {
  for (const Outcome& o : {read_header(full_sip()), read_file(full_sip())}) {
    ASSERT_EQ(o.result, 1);
    const DistCoeff& c = o.coeff;
    EXPECT_EQ(c.A_ORDER, 3);
    EXPECT_EQ(c.B_ORDER, 3);
    EXPECT_EQ(c.AP_ORDER, 2);
    EXPECT_EQ(c.BP_ORDER, 2);
    expect_full_table(c, 0, c.A, 3);  // A[1][3], A[3][3] ... stay 0
    expect_full_table(c, 1, c.B, 3);
    expect_full_table(c, 2, c.AP, 2);
    expect_full_table(c, 3, c.BP, 2);
    EXPECT_EQ(c.crpix1, 32.5);
    EXPECT_EQ(c.crpix2, -40.25);
    EXPECT_EQ(c.a_dmax, 0.0);
    EXPECT_EQ(c.b_dmax, 0.0);
  }
}

TEST(SipReaders, MissingOrderRepeatsThePreviousOrder) {
  // No B_ORDER: B takes A's order 3. The file form skips B[0][0] (the failed
  // order read leaves CFITSIO's status set for the next call), the header form
  // reads it.
  const Outcome h = read_header(without(full_sip(), "B_ORDER"));
  const Outcome f = read_file(without(full_sip(), "B_ORDER"));
  EXPECT_EQ(h.coeff.B_ORDER, 3);
  EXPECT_EQ(f.coeff.B_ORDER, 3);
  EXPECT_DOUBLE_EQ(h.coeff.B[0][0], coeff_value(1, 0, 0));
  EXPECT_EQ(f.coeff.B[0][0], 0.0);
  EXPECT_DOUBLE_EQ(f.coeff.B[0][1], coeff_value(1, 0, 1));
  EXPECT_DOUBLE_EQ(f.coeff.B[3][0], coeff_value(1, 3, 0));

  // No A_ORDER: the working order starts at 0, so A has order 0.
  const Outcome ha = read_header(without(full_sip(), "A_ORDER"));
  const Outcome fa = read_file(without(full_sip(), "A_ORDER"));
  EXPECT_EQ(ha.coeff.A_ORDER, 0);
  EXPECT_EQ(fa.coeff.A_ORDER, 0);
  EXPECT_DOUBLE_EQ(ha.coeff.A[0][0], coeff_value(0, 0, 0));
  EXPECT_EQ(fa.coeff.A[0][0], 0.0);
  EXPECT_EQ(ha.coeff.A[1][0], 0.0);
  EXPECT_EQ(ha.coeff.B_ORDER, 3);  // B_ORDER present again
}

TEST(SipReaders, MissingCoefficientStaysZeroAndOthersAreRead) {
  const Cards cards = without(full_sip(), "A_2_1");
  for (const Outcome& o : {read_header(cards), read_file(cards)}) {
    ASSERT_EQ(o.result, 1);
    EXPECT_EQ(o.coeff.A[2][1], 0.0);
    EXPECT_DOUBLE_EQ(o.coeff.A[3][0], coeff_value(0, 3, 0));
    EXPECT_DOUBLE_EQ(o.coeff.B[0][0], coeff_value(1, 0, 0));
  }
}

TEST(SipReaders, FortranExponentIsRead) {
  const Cards cards = replaced(full_sip(), "A_2_0", "1.5D-05");
  for (const Outcome& o : {read_header(cards), read_file(cards)}) {
    ASSERT_EQ(o.result, 1);
    EXPECT_DOUBLE_EQ(o.coeff.A[2][0], 1.5e-5);
  }
}

TEST(SipReaders, SpectralReaderAcceptsOnlyPaddedAngle) {
  const std::map<std::string, int> cases = {
      {"'ANGLE   '", 1}, {"'ANGLES  '", -1}, {"'RA---TAN-SIP'", -1}, {"'ANGLE'", -1}};
  for (const auto& [ctype, want] : cases) {
    SCOPED_TRACE(ctype);
    DistCoeff c = sentinel();
    const bool raw = ctype == "'ANGLE'";  // CFITSIO would pad it to eight characters
    const std::string h = header_string(replaced(full_sip(), "CTYPE1", ctype, raw));
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(initdata_byheader_SED(h.c_str(), &c), want);
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(untouched(c), want != 1);
    if (want == 1) {
      EXPECT_DOUBLE_EQ(c.BP[2][0], coeff_value(3, 2, 0));
    }
  }
  DistCoeff c = sentinel();
  const std::string h = header_string(without(full_sip(), "CTYPE1"));
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(initdata_byheader_SED(h.c_str(), &c), -1);
  std::fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Error reading keyword [CTYPE1]\n");
}

TEST(SipReaders, OpenAndCloseReportFailures) {
  skyweave::synth::TempDir dir;
  ::testing::internal::CaptureStdout();
  const std::string missing = dir.file("absent.fits");
  EXPECT_EQ(openfitsfile(missing.c_str()), -1);
  EXPECT_EQ(ffp_FITS_In, nullptr);
  closefitsfile();
  DistCoeff c = sentinel();
  EXPECT_EQ(initdata_byfile(nullptr, &c), -1);
  std::fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Error openning file " + missing +
                                                          "\nError closing file\n" +
                                                          "Error reading keyword [CTYPE1]\n");
  EXPECT_TRUE(untouched(c));
}

}  // namespace

namespace {

// Every order card is checked before a header goes to a library that sizes
// tables by it: a value that reads as a number outside 0..9 (in any card of
// the key, quoted or not) refuses the header; text that reads as no number,
// and cards that only quote the key, are left alone.
TEST(SipOrderCards, OrdersOutsideZeroToNineRefuseTheHeader) {
  struct Case {
    const char* name;
    Cards cards;
    bool accepted;
    const char* message;
  };
  const std::string pad = raw_card("CRVAL1", "10.0");
  const std::vector<Case> cases = {
      {"orders 0 and 9", {raw_card("A_ORDER", "0"), raw_card("AP_ORDER", "9")}, true, ""},
      {"9.5 is read as 9", {raw_card("BP_ORDER", "9.5")}, true, ""},
      {"no number", {raw_card("B_ORDER", "'x'")}, true, ""},
      {"quoted in a HISTORY card", {"HISTORY AP_ORDER= 12"}, true, ""},
      {"AP_ORDER 12",
       {raw_card("AP_ORDER", "12")},
       false,
       "Error in keyword [AP_ORDER]: order 12 outside 0 to 9\n"},
      {"quoted 12",
       {raw_card("BP_ORDER", "'12'")},
       false,
       "Error in keyword [BP_ORDER]: order 12 outside 0 to 9\n"},
      {"exponent",
       {raw_card("A_ORDER", "1E9")},
       false,
       "Error in keyword [A_ORDER]: order 1000000000 outside 0 to 9\n"},
      {"negative",
       {raw_card("B_ORDER", "-1")},
       false,
       "Error in keyword [B_ORDER]: order -1 outside 0 to 9\n"},
      {"a second card",
       {raw_card("AP_ORDER", "3"), pad, raw_card("AP_ORDER", "40")},
       false,
       "Error in keyword [AP_ORDER]: order 40 outside 0 to 9\n"},
      {"a short last card",
       {pad, "BP_ORDER= 15"},
       false,
       "Error in keyword [BP_ORDER]: order 15 outside 0 to 9\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string header;  // every card but the last padded to 80 characters
    for (std::size_t k = 0; k < c.cards.size(); ++k) {
      std::string card = c.cards[k];
      if (k + 1 < c.cards.size()) card.resize(80, ' ');
      header += card;
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(sip_order_cards_in_range(header.c_str()), c.accepted);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
  }
}

}  // namespace
