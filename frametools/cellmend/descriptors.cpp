/*
 * Defines the descriptor arrays that the driver hands to its images, masks and settings. The
 * entries are told apart by position alone, so their order must not change.
 */
#include "frametools/cellmend/cellmend.h"

namespace cellmend {

char const* kInput[] = {"FITS_In_Filename", "i", "CJZINFIL"};
char const* kOutput[] = {"FITS_Out_Filename", "of", "CJZONFIL"};
char const* kBadMask[] = {"Bad_Mask_Filename", "im", "CJZOMASK"};
char const* kBadMaskValue[] = {"Bad_Mask_Value", "bv", "CJZOMSKV"};
// The trailing blanks pad the name to eight characters, a FITS keyword's full width.
char const* kLog[] = {"Log_Filename", "log", "CJZLOG  "};
char const* kAncillary[] = {"Ancillary_File_Path", "a", "CJZANCIL"};
char const* kNMasks[] = {"N_Masks", "nmask", "CJZNUMMA"};
char const* kMinNumberPixels[] = {"Min_Number_Pixels", "min", "CJZMINPX"};
char const* kReplacementMode[] = {"Replacement_Mode", "repmode", "CJZREPLC"};
char const* kMask[] = {"Mask_Filename_", "m", "CJZMASK"};
char const* kMaskValue[] = {"Mask_Value_", "mv", "CJZMTHR"};

}  // namespace cellmend
