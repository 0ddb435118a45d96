// The decode tables of the seven modules that share the re-projection and
// background run frame: every code of both tables fed through each
// module's error handler, the two printed lines compared with the tables
// written out here column by column.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/module/module_run.h"
#include "support/module/run_frame_codes.h"

namespace {

// Cells as the tables give them: "same" repeats the first column, "none"
// falls to the unknown text.
struct FunctionRow {
  // The function half of a status code, which the tests shift left by 16 bits above the message
  // half.
  int code;
  // This column must spell out its text, since the others refer back to it. Where it is "none",
  // the others must not say "same", because resolve would then return the word "none" itself
  // instead of the unknown text.
  const char* reproject;  // tessback, tesscarve, tesscast, tesswarpflag
  const char* seamlevel;
  const char* offset;     // offsetpeel, offsetpile
};

// Rows with "none" in each column, such as 0x07 and 0x21, are kept on purpose: they check that
// codes the modules do not name fall to the unknown text rather than to a neighbour's name.
const FunctionRow kFunctions[] = {
    {0x00, "No function", "same", "same"},
    {0x01, "EXEC", "same", "same"},
    {0x02, "INIT_CONSTANTS", "same", "same"},
    {0x03, "INIT", "same", "same"},
    {0x04, "GRF_UPDATE", "none", "GRF_UPDATE"},
    {0x05, "READ_MASK", "READ_GEOM", "READ_TABLE"},
    {0x06, "GET_FLIST", "same", "same"},
    {0x07, "none", "none", "none"},
    {0x08, "GRFS_READ", "none", "none"},
    {0x09, "none", "none", "none"},
    {0x0A, "INNER_PROD", "none", "INNER_PROD"},
    {0x0B, "SSORTP", "none", "SSORTP"},
    {0x11, "COMPUTE_RESULTS", "same", "same"},
    {0x13, "GEOM_TRANS", "none", "none"},
    {0x14, "READ_DATA", "same", "same"},
    {0x16, "INIT_ALLOCATE", "same", "same"},
    {0x17, "MAT_INVERT", "none", "TILE_GEOM"},
    {0x18, "KEYWORDS", "same", "same"},
    {0x1B, "FILEN_KEYWORDS", "same", "same"},
    {0x1C, "NAMELIST", "same", "same"},
    {0x1D, "OUTPUT_FLUXES", "none", "OUTPUT_FLUXES"},
    {0x1E, "OUTPUT_MAGS", "same", "same"},
    {0x1F, "OUTPUT", "same", "same"},
    {0x20, "PARSE_ARGS", "same", "same"},
    {0x21, "none", "none", "none"},
};

// The message half of a status code, its low 16 bits. The rule for "same" and "none" is that of
// FunctionRow, with tessback as the column referred to.
struct MessageRow {
  int code;
  const char* tessback;
  const char* tesscarve;
  const char* cast;  // tesscast, tesswarpflag
  const char* seamlevel;
  const char* offset;
};

// 0x02 is WRITE_DATA in the six modules that name it under no code.
const MessageRow kMessages[] = {
    {0x00, "No Exceptions", "same", "same", "same", "same"},
    {0x01, "none", "none", "none", "none", "none"},
    {0x02, "WRITE_DATA", "same", "same", "none", "same"},
    {0x03, "NOT_A_NUMBER", "same", "same", "same", "same"},
    {0x04, "UNMATCHED NUMBER OF FILES", "REDEFINE_POINTING", "UNMATCHED NUMBER OF FILES",
     "UNMATCHED NUMBER OF FILES", "none"},
    {0x05, "PROJECTION_FAILS", "same", "same", "FITSOPEN_FAILED", "none"},
    {0x06, "MISSING_KEYWORD", "same", "same", "same", "same"},
    {0x07, "BAD_KEYWORD_WRITE", "same", "same", "same", "WRONG PIXEL SIZE INPUT"},
    {0x08, "TWO_PLANE_ERROR", "same", "same", "none", "none"},
    {0x09, "WCS_IMG", "same", "same", "UNMATCHED NUMBER OF FILES", "DATA_READ"},
    {0x10, "WCS_REF", "same", "same", "none", "HDR_READ"},
    {0x11, "FOPEN_FAILED", "same", "same", "same", "same"},
    {0x12, "COULDNOTREAD", "same", "same", "same", "same"},
    {0x13, "NO_ARGS", "same", "same", "same", "same"},
    {0x14, "REQ_ARGS_INCOMP", "same", "same", "same", "same"},
    {0x15, "BAD_FITS_HDR", "same", "same", "same", "same"},
    {0x16, "BAD_KEYWORD_READ", "same", "same", "same", "same"},
    {0x17, "INCRT_ARRAY", "same", "same", "same", "same"},
    {0x18, "CL_ARGS_INCRT", "same", "same", "same", "same"},
    {0x19, "INCRT_PARAMS", "same", "same", "same", "same"},
    {0x1A, "MTHD_NOT_IMPLEMENTED", "WRONG_PIX_INP", "WRONG_PIX_INP", "BAD_HDR_READ",
     "BAD_HDR_READ"},
    {0x1B, "BIT_ERROR", "same", "same", "same", "none"},
    {0x1C, "UNMATCHED DIMS IN INPUT FITS FILES", "same", "same", "same", "PROJECTION_FAILS"},
    {0x1D, "none", "none", "none", "DISCONNECTED_IMAGE", "UNMATCHED_LIST"},
    {0x1E, "MISSING_COLUMN in input GRFS ", "same", "same", "UNSUCCESSFUL_SOLUTION", "none"},
    {0x1F, "TABLE_READ", "TABLE_READ", "none", "WRITE_DATA", "none"},
    {0x20, "none", "none", "none", "none", "FITSOPEN_FAILED"},
    {0x71, "MALLOC_FAILED", "same", "same", "same", "same"},
    {0x72, "none", "none", "none", "none", "none"},
};

// Ties a module to its column in each table. The two numbers index the local cells arrays in
// function_text and message_text without a bounds check, so a column added or moved there has to
// be matched here.
struct Module {
  FrameModule id;
  const char* prefix;
  int function_column;  // 0 reproject, 1 seamlevel, 2 offset
  int message_column;   // 0 tessback .. 4 offset
};

// The first four modules share one function column but not one message column: tessback and
// tesscarve each have their own, and tesscast and tesswarpflag share the third. Three of the tests
// loop over or name modules by these prefixes, and seamlvl is the printed form for kSeamlevel.
const Module kModules[] = {
    {FrameModule::kTessback, "tessback", 0, 0},   {FrameModule::kTesscarve, "tesscarve", 0, 1},
    {FrameModule::kTesscast, "tesscast", 0, 2},   {FrameModule::kTesswarpflag, "tesswarpflag", 0, 2},
    {FrameModule::kSeamlevel, "seamlvl", 1, 3},   {FrameModule::kOffsetpeel, "offsetpeel", 2, 4},
    {FrameModule::kOffsetpile, "offsetpile", 2, 4},
};

std::string resolve(const char* cell, const char* first, const char* unknown) {
  // Copied into a string so that == compares the text and not the addresses of two literals.
  const std::string c = cell;
  if (c == "same") return first;
  if (c == "none") return unknown;
  return c;
}

// For code 0x17, column 2 gives TILE_GEOM and column 1, a "none", gives the unknown text. That
// text ends in a full stop and the printed line adds another, so an unnamed function shows two.
std::string function_text(const FunctionRow& r, int column) {
  const char* cells[] = {r.reproject, r.seamlevel, r.offset};
  return resolve(cells[column], r.reproject, "Unknown function.");
}

// For code 0x09, columns 0 to 2 give WCS_IMG, column 3 gives UNMATCHED NUMBER OF FILES and column
// 4 gives DATA_READ. Unlike the function text, the unknown text here has no full stop of its own.
std::string message_text(const MessageRow& r, int column) {
  const char* cells[] = {r.tessback, r.tesscarve, r.cast, r.seamlevel, r.offset};
  return resolve(cells[column], r.tessback, "Unknown error");
}

// The two decoded lines the error handler prints for `code`.
std::string handler_lines(FrameModule m, int code) {
  // The spec is built afresh for each call, so nothing carries over from one code to the next.
  const ModuleSpec spec = frame_module_spec(m);
  ModuleStatus status{code, 0};
  testing::internal::CaptureStdout();
  module_error_handler(spec, &status);
  const std::string out = testing::internal::GetCapturedStdout();
  // What follows "Time = " is left out of the comparison. If that mark is not printed, find
  // returns npos and the whole output is kept, so the comparison still sees all that was printed.
  return out.substr(0, out.find("Time = "));
}

// Builds the two lines from values already split and decoded, without using the module's tables.
// Codes print as at least four lower-case hex digits, so 0x1E shows as 0x001e.
std::string expected_lines(const char* prefix, int message, const std::string& mtext,
                           int function, const std::string& ftext) {
  // snprintf cuts a longer text short instead of overrunning, so a much longer table text would
  // need a larger buffer to compare in full.
  char buf[512];
  std::snprintf(buf, sizeof buf,
                "%s Error Message      0x%04x: %s.\n%s Error in Function  0x%04x: %s.\n",
                prefix, message, mtext.c_str(), prefix, function, ftext.c_str());
  return buf;
}

// Varies one half of the code at a time and holds the other at a value each table names. A wrong
// line then points to one table, and the number of runs is the sum of the two tables' rows, not
// their product.
TEST(RunFrameCodes, EveryRowOfBothTablesInEveryModule) {
  for (const Module& m : kModules) {
    SCOPED_TRACE(m.prefix);
    // The function code goes in the upper half: 0x04 with message 0x14 makes 0x40014.
    for (const FunctionRow& f : kFunctions) {
      // Message 0x14 is REQ_ARGS_INCOMP in every table.
      EXPECT_EQ(handler_lines(m.id, (f.code << 16) | 0x14),
                expected_lines(m.prefix, 0x14, "REQ_ARGS_INCOMP", f.code,
                               function_text(f, m.function_column)))
          << "function 0x" << std::hex << f.code;
    }
    // The function stays at 0x20, PARSE_ARGS in each of the three columns, so message 0x11 makes
    // 0x200011.
    for (const MessageRow& r : kMessages) {
      EXPECT_EQ(handler_lines(m.id, (0x20 << 16) | r.code),
                expected_lines(m.prefix, r.code, message_text(r, m.message_column), 0x20,
                               "PARSE_ARGS"))
          << "message 0x" << std::hex << r.code;
    }
  }
}

// Whole codes with their halves written out by hand, so the expected split does not come from the
// same shifting as in the test above. For 0x1F1069 the upper half is 0x1F and the lower 0x1069,
// which prints as 0x69.
TEST(RunFrameCodes, CodesTheModulesStore) {
  struct Case {
    FrameModule m;
    const char* prefix;
    int code;
    int message;
    const char* mtext;
    int function;
    const char* ftext;
  };
  const Case cases[] = {
      // A FITS-library status: shown less the 0x1000 mark, named by no table.
      {FrameModule::kTessback, "tessback", 0x1F1069, 0x69, "Unknown error", 0x1F, "OUTPUT"},
      {FrameModule::kSeamlevel, "seamlvl", 0x1F1069, 0x69, "Unknown error", 0x1F, "OUTPUT"},
      {FrameModule::kOffsetpile, "offsetpile", 0x1F1069, 0x69, "Unknown error", 0x1F, "OUTPUT"},
      // tessback's geometry-table step (function 9) has no row.
      {FrameModule::kTessback, "tessback", 0x90011, 0x11, "FOPEN_FAILED", 0x09,
       "Unknown function."},
      {FrameModule::kTesscarve, "tesscarve", 0x8001E, 0x1E, "MISSING_COLUMN in input GRFS ", 0x08,
       "GRFS_READ"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(handler_lines(c.m, c.code),
              expected_lines(c.prefix, c.message, c.mtext, c.function, c.ftext));
  }
  // The blank before the full stop is the table's own.
  EXPECT_NE(handler_lines(FrameModule::kTesscarve, 0x8001E)
                .find("0x001e: MISSING_COLUMN in input GRFS .\n"),
            std::string::npos);
}

// The code for a failed write depends on the module, because seamlevel's table has no 0x02 and
// names WRITE_DATA under 0x1F. Asking frame_module_write_data for the code keeps the printed name
// the same in all seven.
TEST(RunFrameCodes, FailedPixelWriteIsWriteDataEverywhere) {
  for (const Module& m : kModules) {
    const int code = (0x1F << 16) | frame_module_write_data(m.id);
    // The number is checked as well as the text: 0x1F shifted by 16 with message 0x1F gives
    // 0x1F001F for seamlevel, and with message 0x02 gives 0x1F0002 for the other six.
    EXPECT_EQ(code, m.id == FrameModule::kSeamlevel ? 0x1F001F : 0x1F0002) << m.prefix;
    // The mask takes the message half back out of the combined code for the expected line.
    EXPECT_EQ(handler_lines(m.id, code),
              expected_lines(m.prefix, code & 0xFFFF, "WRITE_DATA", 0x1F, "OUTPUT"))
        << m.prefix;
  }
}

TEST(RunFrameCodes, NamesAndVersions) {
  struct Case {
    FrameModule m;
    const char* prefix;
    const char* banner;
    double version;
  };
  // The banner cannot be derived by upper-casing the prefix: seamlvl goes with SEAMLEVEL. Both are
  // therefore listed for each module.
  const Case cases[] = {
      {FrameModule::kTessback, "tessback", "TESSBACK", 3.3},
      {FrameModule::kTesscarve, "tesscarve", "TESSCARVE", 2.6},
      {FrameModule::kTesscast, "tesscast", "TESSCAST", 3.1},
      {FrameModule::kTesswarpflag, "tesswarpflag", "TESSWARPFLAG", 2.1},
      {FrameModule::kSeamlevel, "seamlvl", "SEAMLEVEL", 2.3},
      {FrameModule::kOffsetpeel, "offsetpeel", "OFFSETPEEL", 1.2},
      {FrameModule::kOffsetpile, "offsetpile", "OFFSETPILE", 1.1},
  };
  for (const Case& c : cases) {
    const ModuleSpec s = frame_module_spec(c.m);
    // STREQ compares the characters; a plain EQ on these two pointers would compare addresses.
    EXPECT_STREQ(s.prefix, c.prefix);
    EXPECT_STREQ(s.banner_name, c.banner);
    EXPECT_DOUBLE_EQ(s.version, c.version);
  }
}

}  // namespace
