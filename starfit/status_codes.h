// starfit's status codes: (function id << 16) | message id, as the run
// reports them and exits with them. The PRF table's codes stand with it
// (starfit/common/prf_table.h).
#pragma once

#include "pixcore/error_codes.h"

namespace starfit::code {

// Run parameters (Process).
inline constexpr int kValueMissing =  // InputType, Gain_for_SNR
    pixcore::fn::PARAMETER_PARSE | pixcore::msg::VALUE_MISSING;
inline constexpr int kValueOutOfRange =  // User_Input, Use_Photerr_for_SNR
    pixcore::fn::PARAMETER_PARSE | pixcore::msg::VALUE_OUT_OF_RANGE;
inline constexpr int kUnknownChoice =  // InputType, Mode, user mode and tile map
    pixcore::fn::PARAMETER_PARSE | pixcore::msg::UNKNOWN_CHOICE;

// Maps that the input type needs.
// Function 0x01 has no name in the code table; the log shows its number.
inline constexpr int kNeedMap = (0x01 << 16) | pixcore::msg::VALUE_MISSING;
inline constexpr int kMapFormat = pixcore::fn::MAP_FILE | pixcore::msg::FORMAT_NOT_IMPLEMENTED;
inline constexpr int kMapLine =  // a data line of a map that cannot be used
    pixcore::fn::MAP_FILE | pixcore::msg::BEYOND_LAST_ITEM;

// Frames, lists and the detection table.
inline constexpr int kInputMissing = pixcore::fn::MASK_OVERLAY | pixcore::msg::VALUE_MISSING;
inline constexpr int kSizeMismatch = pixcore::fn::MASK_OVERLAY | pixcore::msg::SIZE_MISMATCH;
inline constexpr int kInputMemory =
    pixcore::fn::MASK_OVERLAY | pixcore::msg::MEMORY_ALLOCATION_FAILED;

// The point-source table written while not open, and its rows that cannot
// be allocated.
inline constexpr int kTableNotOpen =
    pixcore::fn::TABLEOUTLIST_SET | pixcore::msg::FILE_NOT_OPEN_FOR_WRITE;
inline constexpr int kTableMemory = pixcore::msg::MEMORY_ALLOCATION_FAILED;

}  // namespace starfit::code
