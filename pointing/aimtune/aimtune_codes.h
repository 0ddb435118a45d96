// The status codes aimtune's run control, parameter and input steps set.
#pragma once

namespace aimtune_code {

// Function codes.
constexpr int kInput = 0x14;
constexpr int kHeaderUpdate = 0x19;
constexpr int kNamelist = 0x1C;
constexpr int kOutputTables = 0x1E;
constexpr int kImageHeader = 0x20;
constexpr int kSolution = 0x23;
constexpr int kCommandLine = 0x25;
constexpr int kSourceTables = 0x27;

constexpr int kUsage = 0x1C004B;
constexpr int kNamelistOpen = 0x1C0046;
constexpr int kNamelistRead = 0x1C0047;
constexpr int kMissingInput = 0x250040;
constexpr int kOutOfRange = 0x25004E;
constexpr int kListOpen = 0x140046;
constexpr int kListClose = 0x14005B;
constexpr int kTooMany = 0x14004E;
constexpr int kNoEntries = 0x140040;
constexpr int kShortTableList = 0x140055;
constexpr int kImageListedTwice = 0x140055;  // WRONG_NUMBER_OF_FILES: fewer files than lines
constexpr int kThirdAxis = 0x140052;
constexpr int kAbsoluteAlloc = 0x14004F;
constexpr int kTableOpen = 0x270056;
constexpr int kTableLayout = 0x270057;
constexpr int kTableColumn = 0x270058;
constexpr int kTableAlloc = 0x27004F;
constexpr int kTableClose = 0x270059;

// (function << 16) | 0x1000 | CFITSIO status.
constexpr int fits(int function, int fits_status) { return (function << 16) | 0x1000 | fits_status; }

}  // namespace aimtune_code
