// starfit's status codes: (function id << 16) | message id, as the run
// reports them and exits with them. The PRF table's codes stand with it
// (starfit/common/prf_table.h).
#pragma once

namespace starfit::code {

// Run parameters (Process).
inline constexpr int kValueMissing = 0x260040;    // InputType, Gain_for_SNR
inline constexpr int kValueOutOfRange = 0x260049; // User_Input, Use_Photerr_for_SNR
inline constexpr int kUnknownChoice = 0x26005F;   // InputType, Mode, user mode and tile map

// Maps that the input type needs.
inline constexpr int kNeedMap = 0x10040;
inline constexpr int kMapFormat = 0x200059;
inline constexpr int kMapLine = 0x20005E;  // a data line of a map that cannot be used

// Frames, lists and the detection table.
inline constexpr int kInputMissing = 0x270040;
inline constexpr int kSizeMismatch = 0x270048;
inline constexpr int kInputMemory = 0x27004F;

// The point-source table written while not open, and its rows that cannot
// be allocated.
inline constexpr int kTableNotOpen = 0x350054;
inline constexpr int kTableMemory = 0x4F;

}  // namespace starfit::code
