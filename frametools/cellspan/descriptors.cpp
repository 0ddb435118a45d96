/*
 * Defines the name arrays that the driver hands to its images, table and namelist; entries are
 * positional: namelist key, option, FITS keyword.
 */
#include "frametools/cellspan/cellspan.h"

namespace cellspan {

char const* kInput[] = {"FITS_In_Filename", "i", "CZNINFIL"};
char const* kInputTable[] = {"Table_In_Filename", "it", "CZNINTBL"};
char const* kOutput[] = {"FITS_Out_Filename", "o", "CZNOUTFL"};
char const* kRelativeOutput[] = {"FITS_RelativeOut_Filename", "or", "CZNOURFL"};
char const* kLog[] = {"Log_Filename", "log", "CZNPLOG "};
char const* kAncillary[] = {"Ancillary_File_Path", "a", "CZNANCIL"};

}  // namespace cellspan
