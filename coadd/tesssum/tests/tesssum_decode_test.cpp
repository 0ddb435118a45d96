// tesssum's decode tables: every status code its steps set, decoded as the
// error handler prints it; the names are written here, not taken from the
// program's tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coadd/tesssum/tesssum.h"

namespace {

// The upper 16 bits of `status` are the function and the lower 16 the message: 0x1F0007 is
// function 0x1F, message 0x07.
struct CodeCase {
  int status;
  const char* message;   // decoded message name
  const char* function;  // decoded function name
};

// The two halves are decoded apart from each other, and the rows pin both fallbacks: 0x050008 has
// a known function with an unknown message, 0x080016 the reverse, and 0x42004B knows neither.
TEST(TesssumDecode, EveryCodeOfItsSteps) {
  const std::vector<CodeCase> cases = {
      {0x1C0013, "NO_ARGS", "NAMELIST"},
      {0x1C0011, "FOPEN_FAILED", "NAMELIST"},
      {0x1C0012, "COULDNOTREAD", "NAMELIST"},
      {0x200018, "CL_ARGS_INCRT", "PARSE_ARGS"},
      {0x200014, "REQ_ARGS_INCOMP", "PARSE_ARGS"},
      {0x060011, "FOPEN_FAILED", "GET_FLIST"},
      {0x060012, "COULDNOTREAD", "GET_FLIST"},
      {0x060071, "MALLOC_FAILED", "GET_FLIST"},
      {0x040011, "FOPEN_FAILED", "GRF_READ"},
      {0x040006, "MISSING_KEYWORD", "GRF_READ"},
      {0x040019, "INCRT_PARAMS", "GRF_READ"},
      {0x050011, "FOPEN_FAILED", "READ_GEOM"},
      {0x050012, "COULDNOTREAD", "READ_GEOM"},
      {0x05001E, "TABLE_READ", "READ_GEOM"},
      {0x050008, "Unknown error", "READ_GEOM"},
      {0x050071, "MALLOC_FAILED", "READ_GEOM"},
      {0x050009, "UNMATCHED NUMBER OF FILES", "READ_GEOM"},
      {0x050020, "FITSOPEN_FAILED", "READ_GEOM"},
      {0x050016, "BAD_KEYWORD_READ", "READ_GEOM"},
      {0x05001C, "UNMATCHED DIMS IN INPUT FITS FILES", "READ_GEOM"},
      {0x050006, "MISSING_KEYWORD", "READ_GEOM"},
      {0x110071, "MALLOC_FAILED", "COMPUTE_RESULTS"},
      {0x170019, "INCRT_PARAMS", "TILE_GEOM"},
      {0x110011, "FOPEN_FAILED", "COMPUTE_RESULTS"},
      {0x110002, "WRITE_DATA", "COMPUTE_RESULTS"},
      {0x140011, "FOPEN_FAILED", "READ_DATA"},
      {0x140012, "COULDNOTREAD", "READ_DATA"},
      {0x14001C, "UNMATCHED DIMS IN INPUT FITS FILES", "READ_DATA"},
      {0x140071, "MALLOC_FAILED", "READ_DATA"},
      {0x080016, "BAD_KEYWORD_READ", "Unknown function."},
      {0x080007, "BAD_KEYWORD_WRITE", "Unknown function."},
      {0x08001A, "BAD_HDR_READ", "Unknown function."},
      {0x1F0011, "FOPEN_FAILED", "OUTPUT"},
      {0x1F0015, "BAD_FITS_HDR", "OUTPUT"},
      {0x1F0007, "BAD_KEYWORD_WRITE", "OUTPUT"},
      {0x1F0002, "WRITE_DATA", "OUTPUT"},
      {0x181069, "Unknown error", "KEYWORDS"},            // FITS status 0x69, flag removed
      {0x1D0004, "Unknown error", "OUTPUT_FLUXES"},
      {0x1D0005, "Unknown error", "OUTPUT_FLUXES"},
      {0x1D001D, "Unknown error", "OUTPUT_FLUXES"},
      {0x1D001F, "Unknown error", "OUTPUT_FLUXES"},
      {0x42004B, "Unknown error", "Unknown function."},
  };
  for (const CodeCase& c : cases) {
    ModuleStatus status{c.status, 0};
    // The handler prints to standard output, so the capture must start before the call and be
    // collected before the next case.
    testing::internal::CaptureStdout();
    tesssum_error_handler(&status);
    const std::string out = testing::internal::GetCapturedStdout();
    char message[128], function[128];
    // Bit 0x1000 marks a FITS status and is not printed: 0x181069 has the lower half 0x1069, which
    // must appear as 0x0069.
    std::snprintf(message, sizeof message, "tesssum Error Message      0x%04x: %s.\n",
                  (c.status & 0xFFFF) & ~0x1000, c.message);
    // The shift leaves the function number alone, so 0x181069 is printed as 0x0018.
    std::snprintf(function, sizeof function, "tesssum Error in Function  0x%04x: %s.\n",
                  c.status >> 16, c.function);
    // rfind from position 0 returns 0 just when the output begins with both lines, message before
    // function. Text after them is accepted.
    EXPECT_EQ(out.rfind(std::string(message) + function, 0), 0u) << out;
  }
}

// The decoders take the bare message or function number here, not a full status code. Eight bytes
// leave room for seven characters and the terminator, so "UNMATCHED DIMS IN INPUT FITS FILES" is
// cut to "UNMATCH".
TEST(TesssumDecode, NamesFitTheCallersBuffer) {
  char text[8];
  tesssum_decode_message(0x1C, text, sizeof text);
  EXPECT_STREQ(text, "UNMATCH");
  // The same limit for function names: "COMPUTE_RESULTS" keeps its first seven characters.
  tesssum_decode_fcnname(0x11, text, sizeof text);
  EXPECT_STREQ(text, "COMPUTE");
}

}  // namespace
