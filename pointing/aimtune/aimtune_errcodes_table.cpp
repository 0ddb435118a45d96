// The names of aimtune's status codes, written into aimtune_errcodes.h at
// build time from the lists of aimtune_codes.h: function entries, then
// message entries.
#include <iterator>

#include "pointing/aimtune/aimtune_codes.h"
#include "support/runlog/code_file.h"

namespace skyweave::runlog {

extern const CodeFileTable kProgramCodeFile;
const CodeFileTable kProgramCodeFile{
    "aimtune status codes: function entries, then messages", aimtune_code::kFunctionEntries,
    std::size(aimtune_code::kFunctionEntries), aimtune_code::kMessageEntries,
    std::size(aimtune_code::kMessageEntries)};

}  // namespace skyweave::runlog
