// The names of noisegauge's status codes, written into noisegauge_errcodes.h
// at build time: function entries, then message entries.
#include "support/runlog/code_file.h"

namespace skyweave::runlog {

namespace {

constexpr CodeEntry kFunctions[] = {
    {"NOISEGAUGE_MAIN", 0x000000},
    {"NOISEGAUGE_READ_DATA", 0x140000},
    {"NOISEGAUGE_OUTPUT", 0x150000},
    {"NOISEGAUGE_READ_IMAGE", 0x160000},
    {"NOISEGAUGE_READ_READNOISE", 0x170000},
    {"NOISEGAUGE_PARSE_NAMELIST", 0x1C0000},
    {"NOISEGAUGE_PARSE_ARGS", 0x250000},
    {"NOISEGAUGE_COMPUTE", 0x270000},
};

// Messages; CFITSIO statuses are named by their number (the 0x1000 mark
// is removed before decoding), so those are left to the CFITSIO report.
constexpr CodeEntry kMessages[] = {
    {"NORMAL_EXIT", 0x00},
    {"UNDEFINED_BOX_ESTIMATE", 0x23},
    {"MISSING_FILENAME", 0x40},
    {"FILE_NOT_OPENED", 0x46},
    {"FILE_NOT_READ_OR_SYNTAX_ERROR", 0x47},
    {"MASK_SIZE_MISMATCH", 0x48},
    {"PARAMETER_OUT_OF_RANGE", 0x49},
    {"USAGE_PRINTED", 0x4B},
    {"ALLOCATION_FAILED", 0x4F},
    {"BOX_SIZE_NOT_INTEGRAL", 0x54},
    {"READNOISE_SIZE_MISMATCH", 0x56},
    {"TOO_MANY_BAD_PIXELS", 0x57},
};

}  // namespace

extern const CodeFileTable kProgramCodeFile;
const CodeFileTable kProgramCodeFile{"noisegauge status codes: function entries, then messages",
                                     kFunctions, sizeof kFunctions / sizeof kFunctions[0],
                                     kMessages, sizeof kMessages / sizeof kMessages[0]};

}  // namespace skyweave::runlog
