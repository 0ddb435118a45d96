/*
 * Defines the string triples through which dualveil's images, log, ancillary path and pixel count
 * get their names.
 */
#include "frametools/dualveil/dualveil.h"

namespace dualveil {

char const* kLongInput[] = {"LongInput_Filename", "i", "VLZINFIL"};
char const* kShortInput[] = {"ShortInput_Filename", "is", "VLZINFIS"};
char const* kInputDetect[] = {"InputDetect_Filename", "id", "VLZINDET"};
char const* kInputDiffDetect[] = {"InputDiffDetect_Filename", "idd", "VLZINDDT"};
// This descriptor belongs to the repaired image and kDualveil to the mask; the header test expects
// VLZOMASK to hold repaired.fits.
char const* kHdrFix[] = {"HDR_Fix_Filename", "of", "VLZOMASK"};
char const* kDualveil[] = {"dualveil_Filename", "om", "VLZOFIX "};
char const* kLog[] = {"Log_Filename", "log", "VLZLOG  "};
char const* kAncillary[] = {"Ancillary_File_Path", "a", "VLZANCIL"};
char const* kReplacedCount[] = {"Number_Of_Replaced_Pixels", "", "VLZNDEPI"};

}  // namespace dualveil
