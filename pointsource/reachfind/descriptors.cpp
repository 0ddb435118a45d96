/*
 * Defines the constant descriptors through which the driver, the input reading and the ratio limit
 * look up their parameters.
 */
#include "pointsource/reachfind/reachfind.h"

namespace reachfind {

char const* kInputImage[] = {"InputImage_Filename", "i", "QDXINIMG"};
char const* kSigmaImage[] = {"SigmaImage_Filename", "is", "QDXSIGMA"};
char const* kCoverageMap[] = {"CoverageMap_Filename", "ic", "QDXCOVMP"};
char const* kInputTable[] = {"InputTable_Filename", "il", "QDXIN_LI"};
char const* kOutputTable[] = {"OutputTable_Filename", "o", "QDX_OUT "};
// The output table echoes this key as spelled here.
char const* kMaxRatio[] = {"Max_Dimenstion_Ratio", "mr", "QDXMAXRA"};
char const* kMean[] = {"", "mean", ""};
char const* kNMasks[] = {"N_Masks", "nmask", "QDXNUMMA"};
// A stem: the mask's number is appended, as in -m1 with -mv1.
char const* kMask[] = {"Mask_Filename_", "m", "QDXMASK"};
char const* kMaskValue[] = {"Mask_Value_", "mv", "QDXMTHR"};
char const* kLog[] = {"Log_Filename", "log", "QDXLOG  "};
char const* kAncillary[] = {"Ancillary_File_Path", "a", "QDXANCIL"};

}  // namespace reachfind
