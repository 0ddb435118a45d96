// kittool: the smallest class-library tool on the command-line kit, built
// only for the tests. One table declares its options.
#pragma once

namespace pixcore {
// Holds the descriptors and default values that the tool and its usage table share, so that
// parsing and help text use the same option names. A descriptor lists label, option without its
// dash, and keyword, in that order. ToolUsage is only declared here, which is enough for returning
// a reference.
class ToolUsage;
}

namespace kittool {

inline char const* kImageList[] = {"ImageListName", "i", "KITINLST"};
inline char const* kOutputName[] = {"Output_Name", "o", "KITOUT"};
inline char const* kWidth[] = {"Box_Width", "w", "KITWIDTH"};
inline char const* kScale[] = {"Scale", "scale", "KITSCALE"};
inline char const* kPMask[] = {"PMaskFileName", "pm", "KITPMASK"};
inline char const* kPMaskValue[] = {"PMask_Value", "pv", "KITPMTHR"};
inline char const* kNMasks[] = {"N_Masks", "nmask", "KITNUMMA"};
inline char const* kMask[] = {"Mask_Filename_", "m", "KITMASK"};
inline char const* kMaskValue[] = {"Mask_Value_", "mv", "KITMTHR"};
inline char const* kRandom[] = {"Random_Start", "random", "KITRANDM"};
inline char const* kMode[] = {"Mode", "mode", "KITMODE"};
inline char const* kLog[] = {"Log_Filename", "log", "KITLOGFI"};
inline char const* kAncillary[] = {"Ancillary_File_Path", "a", "KITANCIL"};

// The types of these defaults must fit the %s, %d and %f in the usage table's texts.
inline constexpr const char* kDefaultOutput = "kit.fits";
inline constexpr int kDefaultWidth = 5;
inline constexpr double kDefaultScale = 1.5;

const pixcore::ToolUsage& usage_table();

}  // namespace kittool
