/*
 * Defines the string triples that name each parameter to the parsing code, keeping its namelist
 * key, its option (written without the dash) and its FITS keyword together in one place.
 */
#include "frametools/framecalc/framecalc.h"

namespace framecalc {

char const* kImageList[] = {"ImageListName", "il", "FJLINLST"};
char const* kSecondList[] = {"SecondListName", "il2", "FJLI2LST"};
char const* kSecondImage[] = {"SecondFitsName", "i2", "FJLI2IMG"};
char const* kOutputList[] = {"OutputListName", "ol", "FJLOULST"};
char const* kOperation[] = {"Operation", "op", "FJLOPERA"};
char const* kConstant[] = {"Constant_Value", "const", "FJLCONST"};
char const* kLog[] = {"Log_Filename", "log", "FJLLOGFI"};
char const* kAncillary[] = {"Ancillary_File_Path", "a", "FJLANCIL"};

}  // namespace framecalc
