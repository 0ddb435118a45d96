/*
 * Defines the string triples that name glitchscan's inputs, settings and results. ColumnPullup
 * receives its three settings' triples through its constructor, while it uses the one for the
 * column count directly when it lists its results. The strings are the outside names of the
 * values, so changing one changes what users type or what a header holds, not just a label.
 */
#include "frametools/glitchscan/glitchscan.h"

namespace glitchscan {

char const* kInput[] = {"FITS_In_Filename", "i", "GZKINFIL"};
char const* kOutputMask[] = {"OutputMask_Filename", "or", "GZKOUTMK"};
char const* kMuxBleedBit[] = {"MuxBleed_Bit", "mxbit", "GZKMXBIT"};
char const* kColumnPullupBit[] = {"ColumnPullup_Bit", "clmnbit", "GZKCPBIT"};
char const* kColumnPullupThreshold[] = {"ColumnPullup_Threshold", "cpthr", "GZKCPTHR"};
// The option differs from the bleed portion's only by the _mb suffix, which keeps the two line
// portions separately settable.
char const* kMinLinePortion[] = {"ColumnPullup_MinLine_Portion", "minlin", "GZKMINLN"};
char const* kMaxBleedMinLinePortion[] = {"MaxBleed_MinLine_Portion", "minlin_mb", "GZKMLNMB"};
char const* kMinFlux[] = {"Min_MuxBleed_Flux", "minflux", "GZKMINFL"};
char const* kBottomMuxBleedThreshold[] = {"MuxBleed_Bottom_Threshold", "botthr", "GZKBOTTM"};
char const* kTopMuxBleedThreshold[] = {"MuxBleed_Top_Threshold", "topthr", "GZKTOP  "};
char const* kDoColumnPullup[] = {"Do_ColumnPullup", "do_clplp", ""};
char const* kDoMuxBleed[] = {"Do_MuxBleed", "do_mxbld", ""};
char const* kLog[] = {"Log_Filename", "log", "GZKLOG  "};
char const* kAncillary[] = {"Ancillary_File_Path", "a", "GZKANCIL"};
char const* kNMasks[] = {"N_Masks", "nmask", "GZKNUMMA"};
char const* kMask[] = {"Mask_Filename_", "m", "GZKMASK "};
char const* kMaskValue[] = {"Mask_Value_", "mv", "GZKMTHR "};
char const* kImageAverage[] = {"Image_Average", "", "GZKIMAVE"};
char const* kImageSigma[] = {"Image_Sigma", "", "GZKIMSIG"};
char const* kNumberOfColumns[] = {"Number_Of_Columns", "", "GZKNCLMS"};
char const* kNumberOfRows[] = {"Number_Of_Rows", "", "GZKNROWS"};

}  // namespace glitchscan
