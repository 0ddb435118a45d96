/*
 * Ties each starblank parameter to its three names. Process builds its cells from these triples,
 * the driver builds its lists, table, images and single-point cells from them, and CollectPoints
 * and its callers only ever see the parsed values. The entries are read by position, so their
 * order inside a triple matters. All are string literals, initialized before any constructor runs.
 */
#include "pointsource/starblank/starblank.h"

namespace starblank {

char const* kImageList[] = {"ImageListName", "i", "SBKINLST"};
char const* kPointImage[] = {"ImageMaskName", "im", "SBKINMSK"};
char const* kOutputList[] = {"OutputListFileName", "o", "SBKOUTLI"};
char const* kPointTable[] = {"PointSourceList", "ip", "SBKPNTSR"};
char const* kInputUse[] = {"Input_Use", "use", "SBKUSE"};
char const* kXColumn[] = {"X_Column_Name", "xname", "SBKXCLMN"};
char const* kYColumn[] = {"Y_Column_Name", "yname", "SBKYCLMN"};
char const* kSingleX[] = {"SinglePoint_X", "x", "SBKSINGX"};
char const* kSingleY[] = {"SinglePoint_Y", "y", "SBKSINGY"};
char const* kBoxX[] = {"MaskBox_Xsize", "psx", "SBKPSX"};
char const* kBoxY[] = {"MaskBox_Ysize", "psy", "SBKPSY"};
char const* kRadius[] = {"Mask_Radius", "psr", "SBKPSR"};
char const* kBit[] = {"Mask_Bit", "bit", "SBKBIT"};
char const* kPrefix[] = {"Output_Prefix", "opr", "SBKPOPRE"};
char const* kTransformation[] = {"TransformationType", "tr", "SBKTRANS"};
char const* kGrf[] = {"GRF_Filename", "grf", "SBKGRF"};
char const* kRefined[] = {"Use_Refined_Pointing", "refpoint", "SBKREFIN"};
char const* kLog[] = {"Log_Filename", "log", "SBKLOGFI"};
char const* kAncillary[] = {"Ancillary_File_Path", "a", "SBKANCIL"};

}  // namespace starblank
