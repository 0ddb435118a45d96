/*
 * Ties each parameter of flat to the three names it goes by; the driver and the two stacks hand
 * these arrays to the files and cells that parse them.
 */
#include "frametools/flat/flat.h"

namespace flat {

char const* kImageList[] = {"ImageListName", "i", "FJLINLST"};
char const* kMedianList[] = {"MedianListName", "im", "FJLMDLST"};
char const* kOutputList[] = {"OutputListName", "o", "FJLOULST"};
char const* kPMask[] = {"PMaskFileName", "pm", "FJLPMASK"};
char const* kFlatField[] = {"FlatField_Filename", "ff", "FJLFLATF"};
char const* kFlatFieldUnc[] = {"FlatFieldUnc_Filename", "ffu", "FJLFFUNC"};
char const* kFlatFieldCov[] = {"FlatFieldCov_Filename", "ffc", "FJLFFCOV"};
char const* kPMaskValue[] = {"PMask_Value", "pv", "FJLPMTHR"};
char const* kNMasks[] = {"N_Masks", "nmask", "FJLNUMMA"};
// A stem, not a whole name: the mask's number is appended, so mask 1 is -m1 or
// Mask_Filename_List_1. Blanks pad the keyword to the eight characters of a FITS keyword.
char const* kMaskList[] = {"Mask_Filename_List_", "m", "FJLMASK "};
// Numbered like the mask list it belongs to: -mv1 goes with -m1.
char const* kMaskValue[] = {"Mask_Value_", "mv", "FJLMTHR "};
char const* kCalibration[] = {"Calibration", "cal", "FJLCALIB"};
char const* kMode[] = {"Mode", "mode", "FJLMODE "};
char const* kTop[] = {"Top", "top", "FJLTOP  "};
char const* kBottom[] = {"Bottom", "bottom", "FJLBOTOM"};
char const* kLog[] = {"Log_Filename", "log", "FJLLOGFI"};
char const* kAncillary[] = {"Ancillary_File_Path", "a", "FJLANCIL"};
char const* kGlazeset[] = {"Glazesetk_Filename", "ir", "FJLOUTMA"};
char const* kGlazesetBit[] = {"Glazeset_Bit", "ib", "FJLOUTBT"};

}  // namespace flat
