// The names of noisegauge's status codes, written into noisegauge_errcodes.h
// at build time from the lists of noisegauge_codes.h: function entries, then
// message entries.
#include <iterator>

#include "background/noisegauge/noisegauge_codes.h"
#include "support/runlog/code_file.h"

namespace skyweave::runlog {

extern const CodeFileTable kProgramCodeFile;
const CodeFileTable kProgramCodeFile{
    "noisegauge status codes: function entries, then messages", kNoisegaugeFunctionEntries,
    std::size(kNoisegaugeFunctionEntries), kNoisegaugeMessageEntries,
    std::size(kNoisegaugeMessageEntries)};

}  // namespace skyweave::runlog
