/*
 * Defines the string triples by which framesave names its image files, mode, pixel value, log and
 * ancillary path, each declared in framesave.h.
 */
#include "frametools/framesave/framesave.h"

namespace framesave {

char const* kInput[] = {"FITS_In_Filename", "i", "SJVINFIL"};
char const* kMode[] = {"Mode", "m", "SJVO1FIL"};
char const* kOutput[] = {"FITS_Out_Filename", "o", "SJVOUTFI"};
char const* kPixelValue[] = {"Output_Pixel_Value", "opv", "SJVOUTPV"};
char const* kLog[] = {"Log_Filename", "log", "SJVLOG  "};
char const* kAncillary[] = {"Ancillary_File_Path", "a", "SJVANCIL"};

}  // namespace framesave
