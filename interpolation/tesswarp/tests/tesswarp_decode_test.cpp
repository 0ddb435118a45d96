// tesswarp's decode tables and closing steps, in-process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpolation/tesswarp/tesswarp.h"

namespace {

// Checks how status codes become text and what the closing steps leave behind. The first test
// looks codes up directly in the function and message tables, including codes without a row and a
// buffer too short for its name. The second sends whole status codes through the error handler and
// then the exit step, as at the end of a run, and compares the captured output, the final code and
// the cleared list.
struct Decoded {
  int code;
  const char* name;
};

// A few codes the run reports, the names with inner and trailing blanks,
// and codes without a row.
TEST(TesswarpDecode, NamedAndUnknownCodes) {
  const std::vector<Decoded> functions = {
      {0x00, "No function"},       {0x06, "GET_FLIST"},
      {0x1C, "NAMELIST"},          {0x20, "PARSE_ARGS"},
      {0x07, "Unknown function."}, {0x12, "Unknown function."},
      {0x21, "Unknown function."}, {-1, "Unknown function."},
  };
  const std::vector<Decoded> messages = {
      {0x04, "UNMATCHED NUMBER OF FILES"},
      {0x14, "REQ_ARGS_INCOMP"},
      {0x1C, "UNMATCHED DIMS IN INPUT FITS FILES"},
      {0x1E, "MISSING_COLUMN in input GRF "},
      {0x71, "MALLOC_FAILED"},
      {0x01, "Unknown error"},
      {0x1D, "Unknown error"},
      {0x69, "Unknown error"},
  };
  char text[kTesswarpName];
  for (const Decoded& d : functions) {
    tesswarp_decode_fcnname(d.code, text);
    EXPECT_STREQ(text, d.name) << std::hex << d.code;
  }
  for (const Decoded& d : messages) {
    tesswarp_decode_message(d.code, text);
    EXPECT_STREQ(text, d.name) << std::hex << d.code;
  }
  // A short buffer is never overrun.
  char small[8];
  tesswarp_decode_message(0x1C, small, sizeof small);
  // Eight bytes hold seven characters and the terminating null, so the name is cut after UNMATCH.
  EXPECT_STREQ(small, "UNMATCH");
}

// The code holds the function above its low 16 bits and the message in them: 0x200014 is function
// 0x20 with message 0x14.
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
    // One name is put in so that the empty list checked at the end shows that the exit step
    // cleared it.
    lists.images = {"a.fits"};
    TesswarpOptions opts{};
    skyweave::WcsPtr grf;
    tesswarp_exit(&lists, &opts, &status, &grf);
    const std::string out = testing::internal::GetCapturedStdout();
    // This has to stop the test on a mismatch: the compare below starts at expected.size() and
    // would throw if the output were shorter.
    ASSERT_EQ(out.substr(0, c.expected.size()), c.expected) << out;
    EXPECT_EQ(out.compare(c.expected.size(), 7, "Time = "), 0) << out;
    EXPECT_NE(out.find(" seconds\n"), std::string::npos) << out;
    // The two lines are searched as one string, which also fixes their order: handler first, exit
    // step next.
    const bool verbose_lines =
        out.find("tesswarp_error_handler: Exception Handler finished.\n"
                 "tesswarp_exit: Memory Deallocated.\n") != std::string::npos;
    EXPECT_EQ(verbose_lines, c.verbose != 0) << out;
    // Whatever the failing code was, it ends as 64; success stays 0.
    EXPECT_EQ(status.code, c.code == 0 ? 0 : 64);
    EXPECT_TRUE(lists.images.empty());
  }
}

}  // namespace
