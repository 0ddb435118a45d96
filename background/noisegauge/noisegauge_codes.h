// noisegauge's status codes: function code in the high 16 bits, message
// code in the low 16. A CFITSIO status s is carried as function | 0x1000 | s.
//
// The two lists below are the one source of the codes and their names: the
// constants of this header come from them, and so does the message-code
// file the build writes (noisegauge_errcodes_table.cpp).
#pragma once

#include "support/runlog/code_file.h"

// X(name, function code): the step that failed; NOISEGAUGE_<name> in the
// message-code file.
// clang-format off
#define NOISEGAUGE_FUNCTION_CODES(X) \
  X(MAIN, 0x00)                      \
  X(READ_DATA, 0x14)                 \
  X(OUTPUT, 0x15)                    \
  X(READ_IMAGE, 0x16)                \
  X(READ_READNOISE, 0x17)            \
  X(PARSE_NAMELIST, 0x1C)            \
  X(PARSE_ARGS, 0x25)                \
  X(COMPUTE, 0x27)
// clang-format on

// X(name, message code): what went wrong. CFITSIO statuses are named by
// their number (the 0x1000 mark is removed before decoding), so those are
// left to the CFITSIO report.
// clang-format off
#define NOISEGAUGE_MESSAGE_CODES(X)     \
  X(NORMAL_EXIT, 0x00)                  \
  X(UNDEFINED_BOX_ESTIMATE, 0x23)       \
  X(MISSING_FILENAME, 0x40)             \
  X(FILE_NOT_OPENED, 0x46)              \
  X(FILE_NOT_READ_OR_SYNTAX_ERROR, 0x47) \
  X(MASK_SIZE_MISMATCH, 0x48)           \
  X(PARAMETER_OUT_OF_RANGE, 0x49)       \
  X(USAGE_PRINTED, 0x4B)                \
  X(ALLOCATION_FAILED, 0x4F)            \
  X(BOX_SIZE_NOT_INTEGRAL, 0x54)        \
  X(READNOISE_SIZE_MISMATCH, 0x56)      \
  X(TOO_MANY_BAD_PIXELS, 0x57)
// clang-format on

// The entries of the message-code file, in the order they are written:
// function entries (function code in the high 16 bits), then messages.
#define NOISEGAUGE_FN_ENTRY(name, id) {"NOISEGAUGE_" #name, (id) << 16},
inline constexpr skyweave::runlog::CodeEntry kNoisegaugeFunctionEntries[] = {
    NOISEGAUGE_FUNCTION_CODES(NOISEGAUGE_FN_ENTRY)};
#undef NOISEGAUGE_FN_ENTRY
#define NOISEGAUGE_MSG_ENTRY(name, id) {#name, (id)},
inline constexpr skyweave::runlog::CodeEntry kNoisegaugeMessageEntries[] = {
    NOISEGAUGE_MESSAGE_CODES(NOISEGAUGE_MSG_ENTRY)};
#undef NOISEGAUGE_MSG_ENTRY

// noisegauge_code: the status code of a listed function and message name.
constexpr int noisegauge_code(const char* function, const char* message) {
  return static_cast<int>(skyweave::runlog::code_entry_value(kNoisegaugeFunctionEntries, function) |
                          skyweave::runlog::code_entry_value(kNoisegaugeMessageEntries, message));
}

// The function part alone, for a CFITSIO status.
constexpr int noisegauge_function(const char* function) {
  return static_cast<int>(skyweave::runlog::code_entry_value(kNoisegaugeFunctionEntries, function));
}

constexpr int kNoisegaugeFitsMark = 0x1000;

constexpr int kNoisegaugeUsagePrinted =
    noisegauge_code("NOISEGAUGE_PARSE_NAMELIST", "USAGE_PRINTED");
constexpr int kNoisegaugeNamelistNotOpened =
    noisegauge_code("NOISEGAUGE_PARSE_NAMELIST", "FILE_NOT_OPENED");
constexpr int kNoisegaugeNamelistNotRead =
    noisegauge_code("NOISEGAUGE_PARSE_NAMELIST", "FILE_NOT_READ_OR_SYNTAX_ERROR");
constexpr int kNoisegaugeSyntaxError =
    noisegauge_code("NOISEGAUGE_PARSE_ARGS", "FILE_NOT_READ_OR_SYNTAX_ERROR");
constexpr int kNoisegaugeMissingName = noisegauge_code("NOISEGAUGE_PARSE_ARGS", "MISSING_FILENAME");
constexpr int kNoisegaugeOutOfRange =
    noisegauge_code("NOISEGAUGE_PARSE_ARGS", "PARAMETER_OUT_OF_RANGE");
constexpr int kNoisegaugeReadFits =
    noisegauge_function("NOISEGAUGE_READ_IMAGE") | kNoisegaugeFitsMark;  // | status
constexpr int kNoisegaugeReadNoMemory =
    noisegauge_code("NOISEGAUGE_READ_IMAGE", "ALLOCATION_FAILED");
constexpr int kNoisegaugeReadNoiseSize =
    noisegauge_code("NOISEGAUGE_READ_READNOISE", "READNOISE_SIZE_MISMATCH");
constexpr int kNoisegaugeBoxNotFitting =
    noisegauge_code("NOISEGAUGE_READ_DATA", "BOX_SIZE_NOT_INTEGRAL");
constexpr int kNoisegaugeMaskSize = noisegauge_code("NOISEGAUGE_READ_DATA", "MASK_SIZE_MISMATCH");
constexpr int kNoisegaugeDataNoMemory =
    noisegauge_code("NOISEGAUGE_READ_DATA", "ALLOCATION_FAILED");
constexpr int kNoisegaugeUndefinedBox =
    noisegauge_code("NOISEGAUGE_COMPUTE", "UNDEFINED_BOX_ESTIMATE");
constexpr int kNoisegaugeTooManyBad = noisegauge_code("NOISEGAUGE_COMPUTE", "TOO_MANY_BAD_PIXELS");
constexpr int kNoisegaugeComputeNoMemory =
    noisegauge_code("NOISEGAUGE_COMPUTE", "ALLOCATION_FAILED");
constexpr int kNoisegaugeWriteFits =
    noisegauge_function("NOISEGAUGE_OUTPUT") | kNoisegaugeFitsMark;  // | status
