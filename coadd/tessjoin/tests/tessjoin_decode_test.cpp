// tessjoin's own names in its decode tables, where they differ from the
// other co-addition modules'; the names are written here, not taken from
// the program's tables.
#include <gtest/gtest.h>

#include <ios>

#include "coadd/tessjoin/tessjoin.h"

namespace {

TEST(TessjoinDecode, ItsOwnNames) {
  struct Row {
    int code;
    const char* function;
    const char* message;
  };
  const Row rows[] = {
      {0x11001F, "COMPUTE_RESULTS", "IMAGE_OUT_OF_GRF"},
      {0x1F001E, "OUTPUT", "WRITE_DATA"},
      {0x1F0007, "OUTPUT", "BAD_KEYWORD_WRITE"},
      {0x1F0015, "OUTPUT", "BAD_FITS_HDR"},
      {0x05001A, "READ_GEOM", "TABLE_READ"},
      {0x05001B, "READ_GEOM", "BIT_ERROR"},
      {0x050008, "READ_GEOM", "MISSING_COLUMN"},
      {0x060004, "GET_FLIST", "UNMATCHED NUMBER OF FILES"},
      {0x140012, "READ_DATA", "COULDNOTREAD"},
      {0x18001D, "KEYWORDS", "Unknown error"},
      {0x1D0009, "OUTPUT_FLUXES", "UNMATCHED NUMBER OF FILES"},
  };
  for (const Row& r : rows) {
    char function[kTessjoinName], message[kTessjoinName];
    tessjoin_decode_fcnname(r.code >> 16, function);
    tessjoin_decode_message(r.code & 0xFFFF, message);
    EXPECT_STREQ(function, r.function) << std::hex << r.code;
    EXPECT_STREQ(message, r.message) << std::hex << r.code;
  }
}

}  // namespace
