// tesswarp's decode tables and closing steps, in-process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpolation/tesswarp/tesswarp.h"

namespace {

struct Decoded {
  int code;
  const char* name;
};

const std::vector<Decoded> kFunctionNames = {
    {0x00, "No function"},     {0x01, "EXEC"},           {0x02, "INIT_CONSTANTS"},
    {0x03, "INIT"},            {0x04, "GRF_UPDATE"},     {0x05, "READ_MASK"},
    {0x06, "GET_FLIST"},       {0x08, "GRFS_READ"},      {0x0A, "INNER_PROD"},
    {0x0B, "SSORTP"},          {0x11, "COMPUTE_RESULTS"}, {0x13, "GEOM_TRANS"},
    {0x14, "READ_DATA"},       {0x16, "INIT_ALLOCATE"},  {0x17, "READ_FF_TABLE"},
    {0x18, "KEYWORDS"},        {0x1B, "FILEN_KEYWORDS"}, {0x1C, "NAMELIST"},
    {0x1D, "OUTPUT_FLUXES"},   {0x1E, "OUTPUT_MAGS"},    {0x1F, "OUTPUT"},
    {0x20, "PARSE_ARGS"},      {0x07, "Unknown function."}, {0x12, "Unknown function."},
    {0x21, "Unknown function."}, {-1, "Unknown function."},
};

const std::vector<Decoded> kMessageNames = {
    {0x00, "No Exceptions"},   {0x03, "TABLE_READ_ERR"},
    {0x04, "UNMATCHED NUMBER OF FILES"}, {0x05, "PROJECTION_FAILS"},
    {0x06, "MISSING_KEYWORD"}, {0x07, "BAD_KEYWORD_WRITE"},
    {0x08, "TWO_PLANE_ERROR"}, {0x09, "WCS_IMG"},
    {0x10, "WCS_REF"},         {0x11, "FOPEN_FAILED"},
    {0x12, "COULDNOTREAD"},    {0x13, "NO_ARGS"},
    {0x14, "REQ_ARGS_INCOMP"}, {0x15, "BAD_FITS_HDR"},
    {0x16, "BAD_KEYWORD_READ"}, {0x17, "INCRT_ARRAY"},
    {0x18, "CL_ARGS_INCRT"},   {0x19, "INCRT_PARAMS"},
    {0x1A, "WRONG_PIX_INP"},   {0x1B, "BIT_ERROR"},
    {0x1C, "UNMATCHED DIMS IN INPUT FITS FILES"},
    {0x1E, "MISSING_COLUMN in input GRF "},
    {0x71, "MALLOC_FAILED"},   {0x01, "Unknown error"},
    {0x0A, "Unknown error"},   {0x1D, "Unknown error"},
    {0x1F, "Unknown error"},   {0x69, "Unknown error"},
};

TEST(TesswarpDecode, EveryFunctionAndMessageCode) {
  char text[kTesswarpName];
  for (const Decoded& d : kFunctionNames) {
    tesswarp_decode_fcnname(d.code, text);
    EXPECT_STREQ(text, d.name) << std::hex << d.code;
  }
  for (const Decoded& d : kMessageNames) {
    tesswarp_decode_message(d.code, text);
    EXPECT_STREQ(text, d.name) << std::hex << d.code;
  }
  // A short buffer is never overrun.
  char small[8];
  tesswarp_decode_message(0x1C, small, sizeof small);
  EXPECT_STREQ(small, "UNMATCH");
}

struct HandlerCase {
  int code;
  int verbose;
  std::string expected;  // the handler's lines before "Time = "
};

TEST(TesswarpDecode, ErrorHandlerLinesAndExit) {
  const std::vector<HandlerCase> cases = {
      {0, 0, ""},
      {0x200014, 0,
       "tesswarp Error Message      0x0014: REQ_ARGS_INCOMP.\n"
       "tesswarp Error in Function  0x0020: PARSE_ARGS.\n"},
      // A FITS-library status: the 0x1000 mark is removed before decoding.
      {0x1F1069, 0,
       "tesswarp Error Message      0x0069: Unknown error.\n"
       "tesswarp Error in Function  0x001f: OUTPUT.\n"},
      {0x04001E, 1,
       "tesswarp Error Message      0x001e: MISSING_COLUMN in input GRF .\n"
       "tesswarp Error in Function  0x0004: GRF_UPDATE.\n"},
  };
  for (const HandlerCase& c : cases) {
    ModuleStatus status{c.code, c.verbose};
    testing::internal::CaptureStdout();
    tesswarp_error_handler(&status);
    TesswarpLists lists;
    lists.images = {"a.fits"};
    TesswarpOptions opts{};
    skyweave::WcsPtr grf;
    tesswarp_exit(&lists, &opts, &status, &grf);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(out.substr(0, c.expected.size()), c.expected) << out;
    EXPECT_EQ(out.compare(c.expected.size(), 7, "Time = "), 0) << out;
    EXPECT_NE(out.find(" seconds\n"), std::string::npos) << out;
    const bool verbose_lines =
        out.find("tesswarp_error_handler: Exception Handler finished.\n"
                 "tesswarp_exit: Memory Deallocated.\n") != std::string::npos;
    EXPECT_EQ(verbose_lines, c.verbose != 0) << out;
    EXPECT_EQ(status.code, c.code == 0 ? 0 : 64);
    EXPECT_TRUE(lists.images.empty());
  }
}

}  // namespace
