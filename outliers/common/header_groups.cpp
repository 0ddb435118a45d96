// Data-driven header copy of the co-addition and outlier writers.
#include "outliers/common/header_groups.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

constexpr int kMsgWrite = 0x07;
constexpr int kMsgRead = 0x16;
constexpr int kMsgCards = 0x1A;

// The order must match plan.cd, because the index cd_index finds here picks the matrix element:
// CD2_1 gives 2, so absent writes plan.cd[2].
const char* const kCdKeys[4] = {"CD1_1", "CD1_2", "CD2_1", "CD2_2"};

// State of one copy_header_groups call. It refers to the caller's plan rather than copying it, so
// it must not outlive that call. fail sets the status code and returns false, which lets a helper
// report and leave in one return statement.
struct Copier {
  fitsfile* src;
  fitsfile* dst;
  const HeaderCopyPlan& plan;
  ModuleStatus* status;
  bool fail(int message) {
    status->code = module_code(plan.function, message);
    return false;
  }
};

int cd_index(const char* key) {
  for (int i = 0; i < 4; ++i) {
    if (std::strcmp(key, kCdKeys[i]) == 0) return i;
  }
  return -1;
}

bool structural(const char* key) {
  // The NAXIS test compares five characters only, so NAXIS1, NAXIS2 and NAXIS3 match as well as
  // NAXIS itself.
  return std::strcmp(key, "SIMPLE") == 0 || std::strcmp(key, "BITPIX") == 0 ||
         std::strncmp(key, "NAXIS", 5) == 0;
}

bool dst_has(fitsfile* dst, const char* key) {
  char card[FLEN_CARD];
  // The lookup has its own status, so a card that is not there leaves no error behind to make the
  // caller's next CFITSIO call return without acting.
  int st = 0;
  return fits_read_card(dst, key, card, &st) == 0;
}

bool write_card(Copier* c, const HeaderCard& card) {
  int st = 0;
  const char* key = card.key.c_str();
  const char* comment = card.comment.c_str();
  switch (card.type) {
    case HeaderCard::Type::kString:
      fits_update_key_str(c->dst, key, card.text.c_str(), comment, &st);
      break;
    case HeaderCard::Type::kDouble: {
      double v = card.number;
      fits_update_key(c->dst, TDOUBLE, key, &v, comment, &st);
      break;
    }
    case HeaderCard::Type::kInt: {
      int v = card.integer;
      fits_update_key(c->dst, TINT, key, &v, comment, &st);
      break;
    }
  }
  return st == 0 || c->fail(kMsgWrite);
}

// A keyword the source lacks: a CD element from the run's matrix, a
// failure when the group requires it, else nothing.
bool absent(Copier* c, const HeaderGroup& g, const char* key) {
  // The matrix is tried before g.required is looked at, so a CD element missing from the source is
  // filled in even in a required group, and fails only if the write does.
  const int cd = cd_index(key);
  if (cd >= 0 && c->plan.cd != nullptr) {
    return write_card(c, double_card(key, c->plan.cd[cd], "CD matrix element with Pointing Recon"));
  }
  if (!g.required) return true;
  if (g.report_write) std::printf("stat %d for kwd [%s]\n", KEY_NO_EXIST, key);
  return c->fail(kMsgWrite);
}

bool copy_key(Copier* c, const HeaderGroup& g, const char* key) {
  if (c->status->verbose) std::printf("key [%s]\n", key);
  char card[FLEN_CARD];
  int st = 0;
  fits_read_card(c->src, key, card, &st);
  // This test must come before the general one: a missing keyword is an ordinary case that absent
  // settles, while any other non-zero status is a read failure.
  if (st == KEY_NO_EXIST) return absent(c, g, key);
  if (st != 0) {
    if (g.report_read) std::printf("stat %d for kwd [%s]\n", st, key);
    return c->fail(kMsgRead);
  }
  // Skipping counts as success. If the source has NAXIS3 and dst does not, the card is passed over
  // and the copy goes on.
  if (structural(key) && !dst_has(c->dst, key)) return true;
  // st is still 0 here, since both failure branches have returned; with a non-zero status CFITSIO
  // would skip the update.
  fits_update_card(c->dst, key, card, &st);
  if (st == 0) return true;
  if (g.report_write) std::printf("stat %d for kwd [%s]\n", st, key);
  return c->fail(kMsgWrite);
}

// The COMMENT cards of a header, as text.
bool comment_cards(fitsfile* f, std::vector<std::string>* cards) {
  int st = 0, nkeys = 0, more = 0;
  if (fits_get_hdrspace(f, &nkeys, &more, &st) != 0) return false;
  // CFITSIO numbers header records from 1, so the loop runs through nkeys itself.
  for (int k = 1; k <= nkeys; ++k) {
    char card[FLEN_CARD];
    if (fits_read_record(f, k, card, &st) != 0) return false;
    if (std::strncmp(card, "COMMENT", 7) == 0) cards->push_back(card);
  }
  return true;
}

// The source's COMMENT cards, but for those the new header already holds
// word for word (the FITS library's own notes on the format).
bool copy_comments(Copier* c) {
  std::vector<std::string> source, present;
  // Both lists are complete before the first card is written. A text that appears twice in the
  // source and not in dst is therefore appended twice, as present is not extended by the loop
  // below.
  if (!comment_cards(c->src, &source) || !comment_cards(c->dst, &present)) {
    return c->fail(kMsgCards);
  }
  for (const std::string& card : source) {
    if (std::find(present.begin(), present.end(), card) != present.end()) continue;
    int st = 0;
    if (fits_write_record(c->dst, card.c_str(), &st) != 0) return c->fail(kMsgCards);
  }
  return true;
}

}  // namespace

HeaderCard string_card(const std::string& key, const std::string& value,
                       const std::string& comment) {
  HeaderCard c;
  c.key = key;
  c.type = HeaderCard::Type::kString;
  c.text = value;
  c.comment = comment;
  return c;
}

HeaderCard double_card(const std::string& key, double value, const std::string& comment) {
  HeaderCard c;
  c.key = key;
  c.type = HeaderCard::Type::kDouble;
  c.number = value;
  c.comment = comment;
  return c;
}

// The group keeps the pointers and not the text, so the keywords must live as long as the group;
// string literals, as used below, do.
HeaderGroup header_group(std::vector<const char*> keys) {
  HeaderGroup g;
  g.keys = std::move(keys);
  return g;
}

HeaderGroup standard_group() {
  return header_group({"SIMPLE", "BITPIX", "NAXIS", "NAXIS1", "NAXIS2", "NAXIS3", "TELESCOP",
                       "INSTRUME", "CHNLNUM", "FILENAME", "EXPTYPE", "FOVID", "FOVNAME"});
}
HeaderGroup programme_group() { return header_group({"OBSRVR", "OBSRVRID", "PROCYCL", "PROGID"}); }
HeaderGroup time_group() { return header_group({"DATE_OBS"}); }
HeaderGroup pointing_group() {
  return header_group({"CRVAL1", "CRVAL2", "RADESYS", "EQUINOX", "CTYPE1", "CTYPE2", "CRPIX1",
                       "CRPIX2", "RA_CMD", "DEC_CMD", "CD1_1", "CD1_2", "CD2_1", "CD2_2"});
}
HeaderGroup photometric_group() {
  return header_group({"BUNIT", "FLUXCNV1", "FLUXCNV2", "FLUXCNV3", "FLUXCNV4", "GAIN1", "GAIN2",
                       "GAIN3", "GAIN4"});
}
HeaderGroup data_flow_group() { return header_group({"AORKEY", "DPID"}); }

// Order matters: a group's own cards follow its copied keywords and so replace a copied card of
// the same name, and a later group can replace either. The first failure ends the copy, with the
// cards written so far left in dst.
bool copy_header_groups(fitsfile* src, fitsfile* dst, const HeaderCopyPlan& plan,
                        ModuleStatus* status) {
  if (module_inherits_failure(status)) return false;
  Copier c{src, dst, plan, status};
  if (status->verbose) std::printf(" Copying  header keywords\n");
  for (const HeaderGroup& g : plan.groups) {
    for (const char* key : g.keys) {
      if (!copy_key(&c, g, key)) return false;
    }
    for (const HeaderCard& card : g.then) {
      if (!write_card(&c, card)) return false;
    }
  }
  return !plan.comments || copy_comments(&c);
}
