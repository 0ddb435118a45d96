// The names of aimtune's status codes, written into aimtune_errcodes.h at
// build time: function entries, then message entries.
#include "support/runlog/code_file.h"

namespace skyweave::runlog {

namespace {

constexpr CodeEntry kFunctions[] = {
    {"AIMTUNE_MAIN", 0x000000},
    {"AIMTUNE_READ_DATA", 0x140000},
    {"AIMTUNE_OUTPUT_KEYWORDS", 0x190000},
    {"AIMTUNE_PARSE_NAMELIST", 0x1C0000},
    {"AIMTUNE_OUTPUT_TABLES", 0x1E0000},
    {"AIMTUNE_READ_IMAGE", 0x200000},
    {"AIMTUNE_COMPUTE_RESULTS", 0x230000},
    {"AIMTUNE_PARSE_ARGS", 0x250000},
    {"AIMTUNE_READ_TABLE", 0x270000},
    {"AIMTUNE_SOURCE_CORRELATION", 0x280000},
    {"AIMTUNE_APRIORI_WEIGHTS", 0x290000},
    {"AIMTUNE_COMPUTE_COVARIANCE", 0x300000},
};

// Messages; CFITSIO statuses are named by their number (the 0x1000 mark
// is removed before decoding).
constexpr CodeEntry kMessages[] = {
    {"NORMAL_EXIT", 0x00},
    {"SECOND_PASS", 0x01},
    {"FITS_FILE_NOT_OPENED", 104},
    {"FITS_KEYWORD_NOT_FOUND", 202},
    {"NO_IMAGE_CORRELATED", 0x24},
    {"NO_ABSOLUTE_MATCH", 0x25},
    {"SOLVER_FAILED", 0x26},
    {"NEGATIVE_VARIANCE", 0x27},
    {"MISSING_INPUT", 0x40},
    {"FILE_NOT_OPENED", 0x46},
    {"FILE_NOT_READ", 0x47},
    {"USAGE_PRINTED", 0x4B},
    {"OUT_OF_RANGE", 0x4E},
    {"ALLOCATION_FAILED", 0x4F},
    {"THIRD_AXIS_NOT_ONE", 0x52},
    {"WRONG_NUMBER_OF_FILES", 0x55},
    {"TABLE_NOT_OPENED", 0x56},
    {"TABLE_NOT_READ", 0x57},
    {"COLUMN_MISSING", 0x58},
    {"TABLE_NOT_CLOSED", 0x59},
    {"FILE_NOT_CLOSED", 0x5B},
};

}  // namespace

extern const CodeFileTable kProgramCodeFile;
const CodeFileTable kProgramCodeFile{"aimtune status codes: function entries, then messages",
                                     kFunctions, sizeof kFunctions / sizeof kFunctions[0],
                                     kMessages, sizeof kMessages / sizeof kMessages[0]};

}  // namespace skyweave::runlog
