/*
 * Checks the FITS keyword writer and two small helpers against an image held in memory, so no file
 * reaches the disk. Cards are written through FitsKeywords and read back mostly with plain CFITSIO
 * calls, which keeps the check independent of the writer.
 */
#include "support/output/fits_keywords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using skyweave::FitsKeywords;

// An open 3 by 2 float image, closed with its scope; creating it already writes the mandatory
// cards, NAXIS1 = 3 among them.
struct MemoryImage {
  fitsfile* f = nullptr;
  MemoryImage() {
    int st = 0;
    long axes[2] = {3, 2};
    fits_create_file(&f, "mem://", &st);
    fits_create_img(f, FLOAT_IMG, 2, axes, &st);
    EXPECT_EQ(st, 0);
  }
  ~MemoryImage() {
    int st = 0;
    fits_close_file(f, &st);
  }
  // Walks the header by card number, which CFITSIO counts from 1, because a lookup by name would
  // not show whether a keyword occurs twice.
  int count(const char* key) const {
    int cards = 0, st = 0;
    fits_get_hdrspace(f, &cards, nullptr, &st);
    int n = 0;
    for (int i = 1; i <= cards; ++i) {
      char name[FLEN_KEYWORD], value[FLEN_VALUE];
      fits_read_keyn(f, i, name, value, nullptr, &st);
      if (std::string(name) == key) ++n;
    }
    return n;
  }
};

// Updates replace their card, appends add one; a writer that starts from a
// failed status writes nothing and keeps that status.
TEST(FitsKeywords, UpdatesReplaceAppendsAddAndAFailureStopsTheRest) {
  MemoryImage img;
  FitsKeywords w(img.f);
  w.update_text("CTYPE1", "RA---TAN", "RA projection type");
  w.update_text("CTYPE1", std::string("RA---SIN"), "replaced");
  w.update_int("NAXIS1", 3, " Axis Length");
  w.update_double("CRVAL1", 12.5, "[deg] RA at CRPIX1,CRPIX2");
  w.append_int("TWRPOFFX", 3, "X offset relative to GRF");
  w.append_int("TWRPOFFX", 4, "a second card");
  w.append_float("DRIZ_FAC", 0.5f, "Drizzle factor used");
  w.comment("a comment card");
  ASSERT_EQ(w.status(), 0);
  EXPECT_EQ(img.count("CTYPE1"), 1);
  // The appends of 3 and 4 under one keyword both remain, while the two CTYPE1 updates left one
  // card.
  EXPECT_EQ(img.count("TWRPOFFX"), 2);
  EXPECT_TRUE(w.has("DRIZ_FAC"));
  EXPECT_FALSE(w.has("ALPHA"));
  char text[FLEN_VALUE];
  int st = 0;
  fits_read_key(img.f, TSTRING, "CTYPE1", text, nullptr, &st);
  EXPECT_STREQ(text, "RA---SIN");

  FitsKeywords after_failure(img.f, KEY_NO_EXIST);  // an earlier step failed
  after_failure.update_int("AFTER", 1, "");
  after_failure.update_text("AFTER2", "x", "");
  after_failure.append_int("AFTER3", 1, "");
  after_failure.comment("not written");
  EXPECT_EQ(after_failure.status(), KEY_NO_EXIST);
  // Asked through w, which did not begin with the failed status.
  for (const char* key : {"AFTER", "AFTER2", "AFTER3"}) EXPECT_FALSE(w.has(key)) << key;
}

TEST(FitsKeywords, ConstPixelsAndCardsPassThrough) {
  MemoryImage img;
  const std::vector<float> pixels = {1, 2, 3, 4, 5, 6};
  int st = 0;
  // Pixels are numbered from 1, and 6 is the whole 3 by 2 image.
  EXPECT_EQ(skyweave::write_fits_pixels(img.f, TFLOAT, 1, 6, pixels.data(), &st), 0);
  std::vector<float> back(6);
  fits_read_img(img.f, TFLOAT, 1, 6, nullptr, back.data(), nullptr, &st);
  EXPECT_EQ(back, pixels);
  const char card[] = "CRPIX1  =                 12.0 / Reference pixel along axis 1";
  char name[FLEN_KEYWORD];
  int length = 0;
  skyweave::card_key_name(card, name, &length, &st);
  EXPECT_STREQ(name, "CRPIX1");
  // The six letters of CRPIX1, without the two blanks that pad the name to column 8.
  EXPECT_EQ(length, 6);
  EXPECT_EQ(st, 0);
}

}  // namespace
