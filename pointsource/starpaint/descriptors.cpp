/*
 * Defines the three-string descriptors from which the parameter cells of Process, PRF_ARRAY and
 * PointSource are built. The order within a triple is fixed, and code may index it directly: the
 * PointSource constructor passes element 1 of kAddBackground as the option name. The arrays carry
 * no state of their own and are declared without a size in the header, so a reader of them must
 * rely on there being three entries.
 */
#include "pointsource/starpaint/starpaint.h"

namespace starpaint {

// Keywords shorter than eight characters are padded with blanks to eight, the length of a standard
// FITS keyword name; keep the padding when adding one.
char const* kStampX[] = {"Dablet_Xsize", "psx", "VKTPSX  "};
char const* kStampY[] = {"Dablet_Ysize", "psy", "VKTPSY  "};
char const* kTemplate[] = {"TemplateImage_Filename", "template", "VKTTMPLT"};
char const* kImageList[] = {"ImageListName", "i", "VKTINLST"};
char const* kUncertaintyList[] = {"UncertaintyListName", "iu", "VKTUNLST"};
char const* kSourceTable[] = {"InExtractList", "ie", "VKTINEXT"};
char const* kPrfMap[] = {"PRF_Map", "prfi", "VKTPRFIN"};
char const* kXColumn[] = {"X_Column_Name", "xname", "VKTXCLMN"};
char const* kYColumn[] = {"Y_Column_Name", "yname", "VKTYCLMN"};
// Both radii are compared with distances in PRF samples, not image pixels.
char const* kOuterRadius[] = {"OuterRadius", "outer", "VKTOUTER"};
char const* kHoleRadius[] = {"HoleRadius", "hole", "VKTHOLE "};
char const* kNormRadius[] = {"Normalization_Radius", "norm_rad", "VKTNORMR"};
char const* kFluxColumn[] = {"Flux_Column_Name", "fluxname", "VKTFCLMN"};
char const* kBackgroundColumn[] = {"Background_Column_Name", "backname", "VKTBCLMN"};
char const* kResampleY[] = {"PRF_ResampleY_Factor", "prfYre", "VKTPSFYR"};
char const* kModelPrefix[] = {"Output_Starpaint_Prefix", "op", "VKTPOPRE"};
char const* kPointlessPrefix[] = {"Output_PointlessImage_Prefix", "opl", "VKTPLPRE"};
char const* kAddedPrefix[] = {"Output_PointSourceAddedImage_Prefix", "opad", "VKTPAPRE"};
char const* kRatioPrefix[] = {"Output_RatioImage_Prefix", "orat", "VKTRAPRE"};
char const* kSigmaPrefix[] = {"Output_Sigma_Prefix", "osigma", "VKTSIGMA"};
char const* kGain[] = {"Gain", "gain", "VKTGAIN "};
char const* kReadNoise[] = {"Read_Noise", "read", "VKTREADN"};
char const* kRaDec[] = {"Input_RA_Dec", "radec", ""};
char const* kAddBackground[] = {"Add_Background", "back", "VKTBACK "};
char const* kGrf[] = {"GRF_Filename", "grf", "VKTGRF  "};
char const* kLog[] = {"Log_Filename", "log", "VKTLOGFI"};
char const* kAncillary[] = {"Ancillary_File_Path", "a", "VKTANCIL"};
char const* kRefined[] = {"Use_Refined_Pointing", "refpoint", ""};
char const* kAddNoise[] = {"AddPoissonNoiseLabel", "add_n", "VKTADDNO"};
char const* kPointingUnc[] = {"PointingUncLabel", "punc", "VKTPOUNC"};
char const* kResampleX[] = {"PRF_ResampleX_Factor", "prfXre", "VKTPSFXR"};

}  // namespace starpaint
