// The status codes aimtune's run control, parameter and input steps set:
// (function << 16) | message, and (function << 16) | 0x1000 | a CFITSIO
// status for a failed CFITSIO call.
//
// The two lists below are the one source of the codes and their names: the
// constants of this header come from them, and so does the message-code
// file the build writes (aimtune_errcodes_table.cpp).
#pragma once

#include "support/runlog/code_file.h"

// X(name, function code): the step that failed; AIMTUNE_<name> in the
// message-code file.
// clang-format off
#define AIMTUNE_FUNCTION_CODES(X) \
  X(MAIN, 0x00)                   \
  X(READ_DATA, 0x14)              \
  X(OUTPUT_KEYWORDS, 0x19)        \
  X(PARSE_NAMELIST, 0x1C)         \
  X(OUTPUT_TABLES, 0x1E)          \
  X(READ_IMAGE, 0x20)             \
  X(COMPUTE_RESULTS, 0x23)        \
  X(PARSE_ARGS, 0x25)             \
  X(READ_TABLE, 0x27)             \
  X(SOURCE_CORRELATION, 0x28)     \
  X(APRIORI_WEIGHTS, 0x29)        \
  X(COMPUTE_COVARIANCE, 0x30)
// clang-format on

// X(name, message code): what went wrong. Other CFITSIO statuses are named
// by their number (the 0x1000 mark is removed before decoding).
// clang-format off
#define AIMTUNE_MESSAGE_CODES(X)  \
  X(NORMAL_EXIT, 0x00)            \
  X(SECOND_PASS, 0x01)            \
  X(FITS_FILE_NOT_OPENED, 104)    \
  X(FITS_KEYWORD_NOT_FOUND, 202)  \
  X(NO_IMAGE_CORRELATED, 0x24)    \
  X(NO_ABSOLUTE_MATCH, 0x25)      \
  X(SOLVER_FAILED, 0x26)          \
  X(NEGATIVE_VARIANCE, 0x27)      \
  X(MISSING_INPUT, 0x40)          \
  X(FILE_NOT_OPENED, 0x46)        \
  X(FILE_NOT_READ, 0x47)          \
  X(USAGE_PRINTED, 0x4B)          \
  X(OUT_OF_RANGE, 0x4E)           \
  X(ALLOCATION_FAILED, 0x4F)      \
  X(THIRD_AXIS_NOT_ONE, 0x52)     \
  X(WRONG_NUMBER_OF_FILES, 0x55)  \
  X(TABLE_NOT_OPENED, 0x56)       \
  X(TABLE_NOT_READ, 0x57)         \
  X(COLUMN_MISSING, 0x58)         \
  X(TABLE_NOT_CLOSED, 0x59)       \
  X(FILE_NOT_CLOSED, 0x5B)
// clang-format on

namespace aimtune_code {

// The entries of the message-code file, in the order they are written:
// function entries (function code in the high 16 bits), then messages.
#define AIMTUNE_FN_ENTRY(name, id) {"AIMTUNE_" #name, (id) << 16},
inline constexpr skyweave::runlog::CodeEntry kFunctionEntries[] = {
    AIMTUNE_FUNCTION_CODES(AIMTUNE_FN_ENTRY)};
#undef AIMTUNE_FN_ENTRY
#define AIMTUNE_MSG_ENTRY(name, id) {#name, (id)},
inline constexpr skyweave::runlog::CodeEntry kMessageEntries[] = {
    AIMTUNE_MESSAGE_CODES(AIMTUNE_MSG_ENTRY)};
#undef AIMTUNE_MSG_ENTRY

// The function code (not shifted) and the message code of a listed name.
constexpr int function_id(const char* name) {
  return static_cast<int>(skyweave::runlog::code_entry_value(kFunctionEntries, name) >> 16);
}
constexpr int message_id(const char* name) {
  return static_cast<int>(skyweave::runlog::code_entry_value(kMessageEntries, name));
}

constexpr int code(int function, int message) { return (function << 16) | message; }

// The function codes by the step that sets them.
constexpr int kInput = function_id("AIMTUNE_READ_DATA");
constexpr int kHeaderUpdate = function_id("AIMTUNE_OUTPUT_KEYWORDS");
constexpr int kNamelist = function_id("AIMTUNE_PARSE_NAMELIST");
constexpr int kOutputTables = function_id("AIMTUNE_OUTPUT_TABLES");
constexpr int kImageHeader = function_id("AIMTUNE_READ_IMAGE");
constexpr int kSolution = function_id("AIMTUNE_COMPUTE_RESULTS");
constexpr int kCommandLine = function_id("AIMTUNE_PARSE_ARGS");
constexpr int kSourceTables = function_id("AIMTUNE_READ_TABLE");

constexpr int kUsage = code(kNamelist, message_id("USAGE_PRINTED"));
constexpr int kNamelistOpen = code(kNamelist, message_id("FILE_NOT_OPENED"));
constexpr int kNamelistRead = code(kNamelist, message_id("FILE_NOT_READ"));
constexpr int kMissingInput = code(kCommandLine, message_id("MISSING_INPUT"));
constexpr int kOutOfRange = code(kCommandLine, message_id("OUT_OF_RANGE"));
constexpr int kListOpen = code(kInput, message_id("FILE_NOT_OPENED"));
constexpr int kListClose = code(kInput, message_id("FILE_NOT_CLOSED"));
constexpr int kTooMany = code(kInput, message_id("OUT_OF_RANGE"));
constexpr int kNoEntries = code(kInput, message_id("MISSING_INPUT"));
constexpr int kShortTableList = code(kInput, message_id("WRONG_NUMBER_OF_FILES"));
// A list whose lines reach fewer files than they are (one file twice).
constexpr int kImageListedTwice = code(kInput, message_id("WRONG_NUMBER_OF_FILES"));
constexpr int kThirdAxis = code(kInput, message_id("THIRD_AXIS_NOT_ONE"));
constexpr int kAbsoluteAlloc = code(kInput, message_id("ALLOCATION_FAILED"));
constexpr int kTableOpen = code(kSourceTables, message_id("TABLE_NOT_OPENED"));
constexpr int kTableLayout = code(kSourceTables, message_id("TABLE_NOT_READ"));
constexpr int kTableColumn = code(kSourceTables, message_id("COLUMN_MISSING"));
constexpr int kTableAlloc = code(kSourceTables, message_id("ALLOCATION_FAILED"));
constexpr int kTableClose = code(kSourceTables, message_id("TABLE_NOT_CLOSED"));

// (function << 16) | 0x1000 | CFITSIO status.
constexpr int fits(int function, int fits_status) {
  return (function << 16) | 0x1000 | fits_status;
}

}  // namespace aimtune_code
